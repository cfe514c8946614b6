// Process handles over /proc.
#include "platform/os/ProcessInfo.h"

#include "platform/os/ModulePath.h"

#include <string>
#include <unistd.h>

namespace {
// The handle OpenProcess hands out: it holds only the process id, which GetModuleFileNameExA reads
// back after casting the handle.
struct ProcessObject : os::KernelObject
{
    explicit ProcessObject(DWORD p) : pid(p) {}
    DWORD pid;
};
} // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    // Id 0 is refused, and a process counts as existing only while its /proc entry does; the
    // access and inheritance arguments are ignored.
    if (processId == 0 || ::access(("/proc/" + std::to_string(processId)).c_str(), F_OK) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return static_cast<os::KernelObject*>(new ProcessObject(processId));
}

DWORD GetModuleFileNameExA(HANDLE process, void*, char* buffer, DWORD size)
{
    auto* p = static_cast<ProcessObject*>(static_cast<os::KernelObject*>(process));
    if (!p || !buffer || size == 0)
        return 0;
    std::string path;
    if (p->pid == static_cast<DWORD>(::getpid())) {
        path = os::ExecutablePath(); // honours a test's override
    } else {
        // For another process the path is where /proc/<pid>/exe points, passed through
        // WithoutDeletedMark.
        path = os::WithoutDeletedMark(os::ReadLink("/proc/" + std::to_string(p->pid) + "/exe"));
    }
    return os::CopyPathToBuffer(path, buffer, size);
}
