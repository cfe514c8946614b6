// Executable path and separator search.
#include "platform/os/ModulePath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {
std::string g_override;
std::string g_invocation;
constexpr char kDeletedMark[] = " (deleted)";

std::string CurrentFolder()
{
    std::string buf(256, '\0');
    while (!::getcwd(&buf[0], buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// An absolute form of `path` without "." segments or doubled separators. ".." is kept: removing it
// by hand would be wrong where the folder before it is a link.
std::string Absolute(const std::string& path)
{
    const std::string full = path.empty() || path[0] == '/' ? path : CurrentFolder() + "/" + path;
    std::string out;
    std::size_t i = 0;
    while (i < full.size()) {
        std::size_t end = full.find('/', i);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr(i, end - i);
        if (!part.empty() && part != ".")
            out += "/" + part;
        i = end + 1;
    }
    return out.empty() ? "/" : out;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The file a shell would run for a bare command name: the first executable regular file of that
// name in $PATH (an empty entry is the current folder).
std::string SearchPath(const std::string& name)
{
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t i = 0;
    for (;;) {
        const std::size_t end = path.find(':', i);
        std::string folder = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return Absolute(candidate);
        if (end == std::string::npos)
            return {};
        i = end + 1;
    }
}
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
    return WithoutDeletedMark(ReadLink("/proc/self/exe"));
}

std::string ReadLink(const std::string& link)
{
    // No fixed limit: a folder may be nested deeper than any buffer chosen here.
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), &buf[0], buf.size());
        if (n <= 0)
            return {};
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

void SetInvocationName(const char* argv0)
{
    g_invocation.clear();
    if (!argv0 || !*argv0)
        return;
    const std::string name = argv0;
    const std::string candidate = name.find('/') != std::string::npos ? Absolute(name) : SearchPath(name);
    // Only a name that leads to this very program counts; a caller may pass any argv[0].
    if (!candidate.empty() && SameFile(candidate, ExecutablePath()))
        g_invocation = candidate;
}

std::string InvocationPath()
{
    return g_invocation.empty() ? ExecutablePath() : g_invocation;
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
