// Where the running executable lives, and the path cutting its callers use.
#pragma once

#include "platform/os/WinTypes.h"

#include <string>

namespace os {

// Full path of the running executable (from /proc/self/exe, without the " (deleted)" the kernel
// adds once the file was replaced or removed while it runs); empty if it cannot be read.
// Tests may override it to run the program's code as if it lived elsewhere.
std::string ExecutablePath();
void OverrideExecutablePath(const std::string& path); // empty restores the real one

// The target of a symbolic link, whatever its length; empty when it cannot be read.
std::string ReadLink(const std::string& link);

// The path the program was started by, from argv[0]: made absolute, or looked up in $PATH for a bare
// name, and its last link left as it is (/usr/bin/korvax, not the file it links to), so that what
// is kept of it (the autostart entry) outlives a reinstall into another folder. Used only when it
// leads to this very program; otherwise, and before SetInvocationName, the executable's path.
void SetInvocationName(const char* argv0);
std::string InvocationPath();

// The last path separator ('/') of a path, or nullptr.
const char* FindLastSeparator(const char* path);

// A link target read from /proc without the kernel's " (deleted)" suffix.
std::string WithoutDeletedMark(const std::string& path);

// Copies a path into a caller's buffer as the Windows path functions do: NUL-terminated, cut to
// the buffer; the number of characters copied, 0 for an empty path.
DWORD CopyPathToBuffer(const std::string& path, char* buffer, DWORD size);

} // namespace os

// Windows spelling: copies the executable's path into the buffer (NUL-terminated, cut to size);
// returns the number of characters copied, 0 on failure. The module argument is ignored: the
// program has a single module.
DWORD GetModuleFileNameA(void* hModule, char* buffer, DWORD size);

constexpr char kPathSeparator = '/';
