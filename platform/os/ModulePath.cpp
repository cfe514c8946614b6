// Executable path and separator search.
#include "platform/os/ModulePath.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace os {
namespace {
std::string g_override;
constexpr char kDeletedMark[] = " (deleted)";
} // namespace

std::string WithoutDeletedMark(const std::string& path)
{
    const std::size_t n = sizeof kDeletedMark - 1;
    if (path.size() > n && path.compare(path.size() - n, n, kDeletedMark) == 0)
        return path.substr(0, path.size() - n);
    return path;
}

std::string ExecutablePath()
{
    if (!g_override.empty())
        return g_override;
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    return WithoutDeletedMark(path);
}

void OverrideExecutablePath(const std::string& path)
{
    g_override = path;
}

const char* FindLastSeparator(const char* path)
{
    // No byte of a UTF-8 sequence other than '/' itself is 0x2F, so the last '/' byte is always
    // the last separator, whatever characters the folder names hold.
    return path ? std::strrchr(path, kPathSeparator) : nullptr;
}

DWORD CopyPathToBuffer(const std::string& path, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    const std::size_t n = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

} // namespace os

DWORD GetModuleFileNameA(void*, char* buffer, DWORD size)
{
    return os::CopyPathToBuffer(os::ExecutablePath(), buffer, size);
}
