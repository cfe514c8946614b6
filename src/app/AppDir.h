// The folder of the executable that owns a window.
#pragma once

#include "platform/os/WinTypes.h"

#include <string>

// The folder of the executable owning hWnd, without a trailing separator ("/" for a program in the
// root). When that path cannot be read, the running executable's folder is used; when it holds no
// separator at all, the current folder. Returned whole: a folder may be nested to any depth.
std::string GetWindowAppDir(HWND hWnd);
