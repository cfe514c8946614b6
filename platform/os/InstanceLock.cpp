// The named mutex as a lock file. Every holder keeps a shared lock on it; a new holder first asks
// for the exclusive lock, which it gets only when no one else holds the file, and then turns it into
// a shared one in one step (open-file-description locks convert atomically), so there is no moment
// in which a running copy holds no lock and a newcomer could take itself for the first.
#include "platform/os/InstanceLock.h"

#include "platform/os/Clock.h"
#include "platform/os/ConfigLocation.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_fallbackBase;

struct MutexObject : os::KernelObject
{
    explicit MutexObject(int f) : fd(f) {}
    ~MutexObject() override { ::close(fd); }
    int fd;
};

// A folder only this user can use: a real folder (not a link), ours, written by no one else. Our
// own fallback folder is made private again should it have been opened up.
int OpenPrivateFolder(const std::string& path, bool makePrivate)
{
    if (path.empty() || path.front() != '/')
        return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        ((st.st_mode & 022) && !(makePrivate && ::fchmod(fd, 0700) == 0))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

namespace os {

// $XDG_RUNTIME_DIR; when unset or unusable, /tmp/korvax-UID, made 0700 and checked to be ours.
// Anyone can create that name in /tmp before us: when it is not ours, a folder under the user's
// own cache home ($XDG_CACHE_HOME/korvax, default ~/.cache/korvax), which no other account can make.
int OpenUserLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int fd = runtime ? OpenPrivateFolder(runtime, false) : -1;
    if (fd >= 0)
        return fd;
    const std::string own = (g_fallbackBase.empty() ? std::string("/tmp") : g_fallbackBase) + "/korvax-" +
                            std::to_string(::geteuid());
    ::mkdir(own.c_str(), 0700);
    fd = OpenPrivateFolder(own, true);
    if (fd >= 0)
        return fd;
    const std::string cache = UserCacheHome();
    if (cache.empty())
        return -1;
    EnsurePrivateFolder(cache);
    const std::string folder = cache + "/korvax";
    EnsurePrivateFolder(folder);
    return OpenPrivateFolder(folder, true);
}

} // namespace os

namespace {

bool SetLock(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

namespace os {
std::string OverrideLockFallbackBase(const std::string& base)
{
    std::string previous = g_fallbackBase;
    g_fallbackBase = base;
    return previous;
}
} // namespace os

HANDLE CreateMutexA(void*, BOOL, const char* name)
{
    int folder = os::OpenUserLockFolder();
    if (folder < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::string file = std::string(name ? name : "") + ".lock";
    int fd = ::openat(folder, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                      0600);
    ::close(folder);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
        errno = EACCES;
    }
    if (fd < 0) {
        SetLastError(errno == EACCES || errno == ELOOP ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto* mutex = new MutexObject(fd);
    if (SetLock(fd, F_WRLCK)) {
        SetLock(fd, F_RDLCK); // a downgrade: never refused, never a gap
        SetLastError(ERROR_SUCCESS);
    } else {
        // Held by another copy. A copy just starting holds it exclusively for a moment; wait for it
        // to share it, but a copy that never does (hung between the two steps) does not stop us.
        const std::uint64_t deadline = os::Clock::NowMs() + 1000;
        while (!SetLock(fd, F_RDLCK) && os::Clock::NowMs() < deadline)
            os::Sleep(1);
        SetLastError(ERROR_ALREADY_EXISTS);
    }
    return static_cast<os::KernelObject*>(mutex);
}
