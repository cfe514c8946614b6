// Private-profile functions: file access, locking and the durable replacement around ProfileText.
#include "platform/os/PrivateProfile.h"
#include "platform/os/UniqueFd.h"

#include "platform/os/Clock.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/ProfileText.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using os::UniqueFd;

// Non-blocking: a FIFO or device at the name must not hang the caller; it is refused after fstat.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool Unchanged(const struct stat& a, const struct stat& b)
{
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool PastDeadline(std::uint64_t deadline)
{
    return os::Clock::NowMs() >= deadline;
}

void WakeUp(int) {}

// Sleeps in flock until the lock is had or the deadline passes, when a timer signal to this thread
// ends the wait. Sleeping in the kernel, not polling, lets a waiter in as soon as the holder lets
// go, however busy the holder keeps the lock.
bool LockBlocking(int fd, int op, std::uint64_t deadline)
{
    const int sig = SIGRTMIN + 4;
    struct sigaction wake = {}, old;
    wake.sa_handler = WakeUp; // no SA_RESTART: the flock returns EINTR
    sigemptyset(&wake.sa_mask);
    if (::sigaction(sig, &wake, &old) != 0)
        return false;
    sigset_t only, saved;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, &saved);
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = sig;
    event._sigev_un._tid = static_cast<pid_t>(::gettid());
    timer_t timer;
    bool locked = false;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0) {
        for (std::uint64_t now = os::Clock::NowMs(); now < deadline; now = os::Clock::NowMs()) {
            struct itimerspec due = {};
            due.it_value.tv_sec = static_cast<time_t>((deadline - now) / 1000);
            due.it_value.tv_nsec = static_cast<long>((deadline - now) % 1000 * 1000000);
            ::timer_settime(timer, 0, &due, nullptr);
            if (::flock(fd, op) == 0 || errno != EINTR) {
                locked = true;
                break;
            }
        }
        ::timer_delete(timer);
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::sigaction(sig, &old, nullptr);
    return locked;
}

// Waits for a lock until the deadline. A file system without flock gets no lock: the replacement
// is still atomic. With the tests' manual clock the wait passes in manual time.
bool LockUntil(int fd, int op, std::uint64_t deadline)
{
    for (;;) {
        if (::flock(fd, op | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        if (!os::Clock::IsManual())
            return LockBlocking(fd, op, deadline);
        if (PastDeadline(deadline))
            return false;
        os::Sleep(1);
    }
}

// Reads a regular file (its fstat in `st`). One larger than kMaxProfileFileBytes, or one that grows while it
// is read, is not read whole: `tooLarge` is set and the text left empty.
bool ReadText(int fd, os::profile::FileText& file, bool& tooLarge, struct stat& st)
{
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    file = {};
    tooLarge = st.st_size > os::kMaxProfileFileBytes;
    if (tooLarge)
        return true;
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) { // one byte more than fstat said, to see a file that grew
        ssize_t n = ::pread(fd, &bytes[got], bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    tooLarge = got > static_cast<std::size_t>(st.st_size);
    if (tooLarge)
        return true;
    bytes.resize(got);
    file = os::profile::DecodeFile(bytes);
    return true;
}

bool WriteAll(int fd, const std::string& bytes, off_t at)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The folder and name of a file, the folder opened for the *at calls and, when readable, for fsync.
struct Place
{
    UniqueFd dir;
    bool bReadable = false;
    std::string strName;

    bool Open(const char* file)
    {
        const char* slash = std::strrchr(file, '/');
        std::string folder = !slash ? "." : slash == file ? "/" : std::string(file, slash);
        strName = slash ? slash + 1 : file;
        if (strName.empty() || strName == "." || strName == "..")
            return false;
        dir.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        bReadable = dir.get() >= 0;
        if (!bReadable)
            dir.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return dir.get() >= 0;
    }

    void SyncFolder() const
    {
        if (bReadable)
            ::fsync(dir.get());
    }

    // ".NAME.XXXXXXXX.tmp", created exclusively (never an existing file or link) in the same folder.
    int CreateTemp(mode_t mode, std::string& temp) const
    {
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 16; ++attempt) {
            unsigned char random[kTempRandomChars];
            if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
                return -1;
            temp = "." + strName + ".";
            for (unsigned char r : random)
                temp += kChars[r % (sizeof kChars - 1)];
            temp += ".tmp";
            int fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        errno = EEXIST;
        return -1;
    }

    // Temporary files of writers killed before their rename. Called with the lock held, when no
    // other writer of this file is between creating its temporary file and renaming it; a writer
    // creating the file in the same moment sees its file gone and starts again.
    void RemoveStaleTemps() const
    {
        if (!bReadable)
            return;
        int copy = ::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!d) {
            if (copy >= 0)
                ::close(copy);
            return;
        }
        const std::string prefix = "." + strName + ".";
        const std::size_t length = prefix.size() + kTempRandomChars + 4;
        while (const dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n.size() == length && n.compare(0, prefix.size(), prefix) == 0 &&
                n.compare(n.size() - 4, 4, ".tmp") == 0)
                ::unlinkat(dir.get(), n.c_str(), 0);
        }
        ::closedir(d);
    }

    static constexpr std::size_t kTempRandomChars = 8;
};

// The lock of one configuration file: a lock file in a folder only this user can open, named after
// the file's path. Taking the lock on the file itself (or its folder) would let any account that
// can read it hold the lock and shut the user's writes out.
class ProfileLock
{
public:
    explicit ProfileLock(const char* file) : m_fd(os::OpenProfileLockFile(file)) {}
    // Waits for the lock until the deadline. Without a lock folder there is no lock to wait for:
    // the replacement is still atomic.
    bool Take(int op, std::uint64_t deadline) const
    {
        return m_fd.get() < 0 || LockUntil(m_fd.get(), op, deadline);
    }

private:
    UniqueFd m_fd;
};

struct EditOutcome
{
    bool bChanged = false;
    bool bAllStored = true;
};
using Editor = std::function<EditOutcome(std::string& text)>;

enum class Step
{
    Done,
    Failed,
    Again, // the file changed under us: read it again
};

// Why the last write of this thread failed (an errno value), for the callers that tell the user.
thread_local int g_lastErrno = 0;

Step Fail(int err)
{
    g_lastErrno = err;
    return Step::Failed;
}

// The mode of a rewritten file: the owner's bits of the old one, read and write for the owner
// only. A file once made readable (or writable) by others is made private again.
mode_t PrivateMode(mode_t mode)
{
    return (mode & 0700) | 0600;
}

// Writes the bytes to a new temporary file, private to the user whatever the umask, with the owner
// of `like` (root rewriting another user's file keeps it theirs), and flushes it. Returns 0, or -1
// with errno when the file could not be created, 1 when not written.
int WriteTemp(const Place& place, const std::string& bytes, const struct stat* like, std::string& temp)
{
    UniqueFd fd(place.CreateTemp(0600, temp));
    if (fd.get() < 0)
        return -1;
    bool ok = WriteAll(fd.get(), bytes, 0);
    if (ok)
        ok = ::fchmod(fd.get(), like ? PrivateMode(like->st_mode) : 0600) == 0;
    if (ok && like && (like->st_uid != ::geteuid() || like->st_gid != ::getegid()))
        (void)!::fchown(fd.get(), like->st_uid, like->st_gid); // only root can; others keep theirs
    if (ok && ::fsync(fd.get()) == 0)
        return 0;
    const int err = errno;
    ::unlinkat(place.dir.get(), temp.c_str(), 0);
    errno = err;
    return 1;
}

// No file (or a symbolic link) at the name: the new file is published only if nothing else has
// appeared there meanwhile, so a concurrent creator's keys are never overwritten.
Step Create(const Place& place, const Editor& edit, bool replaceLink)
{
    os::profile::FileText file;
    EditOutcome outcome = edit(file.text);
    if (!outcome.bChanged)
        return outcome.bAllStored ? Step::Done : Fail(EINVAL);
    std::string temp;
    if (WriteTemp(place, os::profile::EncodeFile(file), nullptr, temp) != 0)
        return Fail(errno ? errno : EIO);
    const int d = place.dir.get();
    int rc;
    if (replaceLink) {
        struct stat st;
        rc = ::fstatat(d, place.strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                 ? ::renameat(d, temp.c_str(), d, place.strName.c_str())
                 : (errno = EEXIST, -1);
    } else {
        rc = ::renameat2(d, temp.c_str(), d, place.strName.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) { // a file system without it
            rc = ::linkat(d, temp.c_str(), d, place.strName.c_str(), 0);
            if (rc == 0)
                ::unlinkat(d, temp.c_str(), 0);
        }
    }
    if (rc != 0) {
        const int err = errno;
        ::unlinkat(d, temp.c_str(), 0);
        return err == EEXIST || err == ENOENT ? Step::Again : Fail(err);
    }
    place.SyncFolder();
    return outcome.bAllStored ? Step::Done : Fail(EINVAL);
}

constexpr std::size_t kInPlaceMaxBytes = 4096;

// Rewrites the file in place, for a folder the user cannot write, so that at no moment does it
// hold old and new text mixed:
//  - the room for the new text is reserved first, so a full disk fails before a byte is changed;
//  - the new text goes out in one write of at most a page, padded with blanks to the old length
//    when shorter (blanks at the end of an INI file mean nothing), and only then is the file cut
//    to its new length; a kill between the two leaves the new text followed by blanks, never the
//    old text's tail;
//  - a write that fails half-way puts the old bytes back.
// Never through a second name of the same file. Returns false with errno when the file could not
// be rewritten (it then holds the old text, or the new one followed by blanks).
bool RewriteInPlace(int fd, const struct stat& st, const std::string& oldBytes, const std::string& bytes,
                    os::profile::Encoding encoding)
{
    if (st.st_nlink != 1) {
        errno = EMLINK;
        return false;
    }
    const std::size_t oldSize = static_cast<std::size_t>(st.st_size);
    // One write of up to a page is never cut short by a kill; a longer one can be, between pages,
    // and would leave a mix. A configuration file is far smaller; a larger one is not rewritten
    // in place at all.
    if (oldSize > kInPlaceMaxBytes || bytes.size() > kInPlaceMaxBytes) {
        errno = EFBIG;
        return false;
    }
    if (bytes.size() > oldSize) {
        const int rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
        if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
    }
    std::string padded = bytes;
    if (padded.size() < oldSize) {
        const std::size_t pad = oldSize - padded.size();
        if (encoding == os::profile::Encoding::Bytes) {
            padded.append(pad, ' ');
        } else {
            const char* unit = encoding == os::profile::Encoding::Utf16Le ? " \0" : "\0 ";
            for (std::size_t i = 0; i + 1 < pad; i += 2)
                padded.append(unit, 2);
            if (pad % 2)
                padded += ' ';
        }
    }
    if (!WriteAll(fd, padded, 0)) {
        const int err = errno ? errno : EIO;
        // The old bytes fit where they were: put them back, so the file says what it said.
        WriteAll(fd, oldBytes, 0);
        (void)!::ftruncate(fd, static_cast<off_t>(oldSize));
        ::fsync(fd);
        errno = err;
        return false;
    }
    if (padded.size() != bytes.size() && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return false; // the new text with blanks after it: complete, and read the same
    if (st.st_uid == ::geteuid() && (st.st_mode & 077))
        (void)!::fchmod(fd, PrivateMode(st.st_mode));
    return ::fsync(fd) == 0;
}

// The file exists (the lock is held): edit it and publish.
Step Update(const Place& place, int fd, const Editor& edit)
{
    const int d = place.dir.get();
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(EINVAL);
    if (st.st_size > os::kMaxProfileFileBytes)
        return Fail(EFBIG);
    // Read-only as Windows understands it: no write bit at all, whoever runs the program.
    if ((st.st_mode & 0222) == 0)
        return Fail(EACCES);
    struct stat named;
    if (::fstatat(d, place.strName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, st))
        return Step::Again;
    os::profile::FileText file;
    bool tooLarge = false;
    if (!ReadText(fd, file, tooLarge, st))
        return Fail(errno ? errno : EIO);
    if (tooLarge)
        return Fail(EFBIG);
    place.RemoveStaleTemps();
    const std::string oldBytes = os::profile::EncodeFile(file);
    EditOutcome outcome = edit(file.text);
    if (!outcome.bChanged)
        return outcome.bAllStored ? Step::Done : Fail(EINVAL);
    const std::string bytes = os::profile::EncodeFile(file);

    std::string temp;
    int rc = WriteTemp(place, bytes, &st, temp);
    if (rc < 0 && (errno == EACCES || errno == EPERM)) {
        if (!RewriteInPlace(fd, st, oldBytes, bytes, file.encoding))
            return Fail(errno);
        return outcome.bAllStored ? Step::Done : Fail(EINVAL);
    }
    if (rc != 0)
        return Fail(errno ? errno : EIO);
    // A process that does not lock may have replaced or rewritten the file since it was read:
    // read it again rather than lose its change.
    if (::fstatat(d, place.strName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !Unchanged(named, st)) {
        ::unlinkat(d, temp.c_str(), 0);
        return Step::Again;
    }
    if (::renameat(d, temp.c_str(), d, place.strName.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(d, temp.c_str(), 0);
        return Fail(err);
    }
    place.SyncFolder();
    return outcome.bAllStored ? Step::Done : Fail(EINVAL);
}

BOOL ReadModifyWrite(const char* file, const Editor& edit)
{
    g_lastErrno = 0;
    Place place;
    if (!file || !place.Open(file)) {
        g_lastErrno = errno ? errno : ENOENT;
        return FALSE;
    }
    const std::uint64_t deadline = os::Clock::NowMs() + os::kProfileLockWaitMs;
    // One lock for the whole read-modify-write, the new file included, so writers never lose each
    // other's keys. A file that does not exist yet is created under it too.
    const ProfileLock lock(file);
    if (!lock.Take(LOCK_EX, deadline)) {
        g_lastErrno = EWOULDBLOCK;
        return FALSE;
    }
    for (;;) {
        Step step;
        UniqueFd fd(::openat(place.dir.get(), place.strName.c_str(), O_RDWR | kOpenFlags));
        if (fd.get() >= 0) {
            step = Update(place, fd.get(), edit);
        } else if (errno == ENOENT) {
            step = Create(place, edit, false);
        } else if (errno == ELOOP) {
            step = Create(place, edit, true);
        } else {
            g_lastErrno = errno; // a read-only file, a folder, a socket, no rights
            return FALSE;
        }
        if (step != Step::Again)
            return step == Step::Done ? TRUE : FALSE;
        if (PastDeadline(deadline)) {
            g_lastErrno = EWOULDBLOCK;
            return FALSE;
        }
    }
}

DWORD CopyOut(const char* s, std::size_t n, LPSTR out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, s, n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

} // namespace

namespace os {

int OpenProfileLockFile(const char* file)
{
    const int folder = OpenUserLockFolder();
    if (folder < 0 || !file)
        return -1;
    // FNV-1a of the path: a fixed-length name for a path of any length.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char* p = file; *p; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "profile-%016llx.lock", static_cast<unsigned long long>(hash));
    int fd = ::openat(folder, name, O_RDWR | O_CREAT | kOpenFlags, 0600);
    ::close(folder);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

int LastProfileWriteError()
{
    return g_lastErrno;
}

SetAside SetAsideUnusableProfile(const std::string& file)
{
    SetAside result;
    struct stat st;
    if (file.empty() || ::lstat(file.c_str(), &st) != 0)
        return result;
    if (S_ISLNK(st.st_mode))
        result.strWhy = "it is a symbolic link";
    else if (!S_ISREG(st.st_mode))
        result.strWhy = "it is not a regular file";
    else if (st.st_size > kMaxProfileFileBytes)
        result.strWhy = "it is larger than 1 MB";
    else
        return result;
    // A free name beside it: the rename never replaces anything.
    for (int n = 1; n < 100; ++n) {
        const std::string aside = file + ".set-aside" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            result.strAside = aside;
            return result;
        }
        if (errno != EEXIST)
            break;
    }
    result.nError = errno;
    return result;
}

ProfileSnapshot::ProfileSnapshot(LPCSTR file)
{
    if (!file)
        return;
    UniqueFd fd(::open(file, O_RDONLY | kOpenFlags));
    if (fd.get() < 0)
        return;
    // Shared with other readers; waits for a writer rewriting the file in place. A lock that never
    // comes (a hung process) does not stop the read.
    ProfileLock(file).Take(LOCK_SH, Clock::NowMs() + kProfileLockWaitMs);
    profile::FileText text;
    bool tooLarge = false;
    struct stat st;
    m_bOpen = ReadText(fd.get(), text, tooLarge, st);
    m_strText = std::move(text.text);
}

DWORD ProfileSnapshot::GetString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size) const
{
    if (!section || !key)
        return CopyOut("", 0, out, size);
    std::string value;
    if (m_bOpen && profile::FindValue(m_strText, section, key, &value))
        return CopyOut(value.data(), value.size(), out, size);
    std::size_t n = def ? std::strlen(def) : 0;
    while (n > 0 && (def[n - 1] == ' ' || def[n - 1] == '\t'))
        --n;
    return CopyOut(def ? def : "", n, out, size);
}

void ProfileBatch::Set(LPCSTR section, LPCSTR key, LPCSTR value)
{
    m_ops.push_back({false, key != nullptr, value != nullptr, section ? section : "", key ? key : "",
                     value ? value : ""});
}

void ProfileBatch::AppendLineBreak()
{
    m_ops.push_back({true, false, false, {}, {}, {}});
}

BOOL ProfileBatch::Commit(LPCSTR file) const
{
    if (!file || !*file)
        return FALSE;
    return ReadModifyWrite(file, [this](std::string& text) {
        EditOutcome outcome;
        for (const Op& op : m_ops) {
            if (op.bLineBreak) {
                text += profile::LineBreakOf(text);
                outcome.bChanged = true;
                continue;
            }
            switch (profile::Edit(text, op.strSection.c_str(), op.bHasKey ? op.strKey.c_str() : nullptr,
                                  op.bHasValue ? op.strValue.c_str() : nullptr)) {
            case profile::EditResult::Changed:
                outcome.bChanged = true;
                break;
            case profile::EditResult::Refused:
                outcome.bAllStored = false;
                break;
            case profile::EditResult::Unchanged:
                break;
            }
        }
        return outcome;
    });
}

} // namespace os

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file)
{
    return os::ProfileSnapshot(file).GetString(section, key, def, out, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    if (!section)
        return FALSE;
    os::ProfileBatch batch;
    batch.Set(section, key, value);
    return batch.Commit(file);
}
