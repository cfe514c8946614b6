// File operations on the system calls, and the scratch folder.
#include "platform/os/FileOps.h"
#include "platform/os/UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using os::UniqueFd;

// Copies the rest of `from` into `to` in 64 KiB chunks and then flushes `to`; false on any failed
// read, write or flush, or a write that writes nothing. Short writes resume where they stopped.
bool CopyContents(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of input: success needs the fsync, so a file renamed or linked into place afterwards
        // already has its data on disk.
        if (n == 0)
            return ::fsync(to) == 0;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// "a/b" gives "a", "/b" gives "/", a bare "b" gives ".", so the temporary file is made in the
// target's folder, on its file system.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies into a new temporary file beside `target`, then puts it in place: renamed over the
// target, or linked to it when the target must not be replaced.
bool CopyThroughTemporary(const char* existing, const char* target, bool replace)
{
    UniqueFd in(::open(existing, O_RDONLY | O_CLOEXEC));
    struct stat st
    {
    };
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // mkostemp fills the six X's with a unique suffix and creates the file exclusively, mode 0600.
    std::string tmp = FolderOf(target) + "/.korvax-copy-XXXXXX";
    UniqueFd out(::mkostemp(tmp.data(), O_CLOEXEC));
    if (out.get() < 0)
        return false;
    bool ok = CopyContents(in.get(), out.get());
    ok = out.Close() && ok;
    if (ok) {
        ::chmod(tmp.c_str(), st.st_mode & 0666 & ~0022);
        // link fails on an existing name, so without `replace` an existing target is never
        // touched.
        ok = replace ? ::rename(tmp.c_str(), target) == 0 : ::link(tmp.c_str(), target) == 0;
    }
    ::unlink(tmp.c_str()); // gone after a rename; the spare name after a link or a failure
    return ok;
}

} // namespace

BOOL MoveFileExA(const char* existing, const char* target, DWORD flags)
{
    if (!existing || !target || !*existing || !*target)
        return FALSE;
    const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    // Without replace, the move is link then unlink, which fails when the target name is taken.
    if (replace) {
        if (::rename(existing, target) == 0)
            return TRUE;
    } else if (::link(existing, target) == 0) {
        ::unlink(existing);
        return TRUE;
    }
    // Only a cross-device error (EXDEV) with MOVEFILE_COPY_ALLOWED falls back to copying; any
    // other failure returns FALSE.
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED))
        return FALSE;
    if (!CopyThroughTemporary(existing, target, replace))
        return FALSE;
    ::unlink(existing);
    return TRUE;
}

BOOL CopyFileA(const char* existing, const char* target, BOOL failIfExists)
{
    if (!existing || !target || !*existing || !*target)
        return FALSE;
    return CopyThroughTemporary(existing, target, !failIfExists) ? TRUE : FALSE;
}

BOOL DeleteFileA(const char* path)
{
    return path && ::unlink(path) == 0 ? TRUE : FALSE;
}

namespace os {

ScratchDir::ScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp creates the folder with mode 0700.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvax-XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
}

ScratchDir::~ScratchDir()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

} // namespace os
