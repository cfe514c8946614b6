// Executable folder lookup for windows.
#include "app/AppDir.h"

#include "platform/os/ModulePath.h"
#include "platform/os/ProcessInfo.h"
#include "platform/wnd/Wnd.h"

#include <cerrno>
#include <unistd.h>

namespace {

// The path a process handle's module reports, grown until it fits: the Windows call cuts a path
// at its buffer, which must not decide how deep a program may live.
std::string ModulePathOf(HANDLE process)
{
    std::string buf(512, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameExA(process, nullptr, &buf[0], static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size() - 1) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string CurrentFolder()
{
    std::string buf(512, '\0');
    while (!::getcwd(&buf[0], buf.size())) {
        if (errno != ERANGE)
            return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.c_str();
}

} // namespace

std::string GetWindowAppDir(HWND hWnd)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(hWnd, &processId);
    std::string path;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId)) {
        path = ModulePathOf(process);
        CloseHandle(process);
    }
    if (path.empty()) // no such window or process: our own executable
        path = os::ExecutablePath();

    if (const char* last = os::FindLastSeparator(path.c_str())) {
        const std::size_t at = static_cast<std::size_t>(last - path.c_str());
        return at == 0 ? std::string("/") : path.substr(0, at); // a file in the root keeps the root
    }
    // No separator: the path is unusable; work from the current folder.
    return CurrentFolder();
}
