// The Windows private-profile functions on plain INI files. A read takes one snapshot of the file; a
// write is one read-modify-write under a lock that only the user can take (a lock file in the user's
// private runtime folder), published by renaming a flushed temporary file over it (in place when
// only the file, not its folder, is writable), so a killed writer or a power loss leaves the old or
// the new file and two processes keep each other's keys.
// Only regular files are used: a FIFO, device, socket, folder or symbolic link at the name is never
// opened as the file (a link is replaced by a write, never written through), and nothing blocks.
#pragma once

#include "platform/os/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Copies the value of `key` in `section` of `file` into `out` (at most size - 1 bytes, always
// NUL-terminated) or, when the key or the file is missing, `def` without its trailing blanks.
// Returns the number of bytes copied. Listing sections or keys (a null section or key) is not
// offered: it gives an empty string.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file);

// Sets `key` of `section` to `value`, creating the file, section or key as needed; a null value
// deletes the key, a null key the whole section. Returns FALSE when nothing could be written
// (no rights, a full disk, a file that is not a regular one or is too large, the lock not had
// within kProfileLockWaitMs, or a name or value that cannot be stored on one line); the file is
// then as it was. A new file is private to the user (0600) whatever the umask, and a rewritten one
// is made private again.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

namespace os {

// Files larger than this (a real one is under 1 KB) read as if every key were missing, without
// being read whole, and are never rewritten.
constexpr long long kMaxProfileFileBytes = 1024 * 1024;
// How long a write waits for another writer's lock before it fails.
constexpr std::uint64_t kProfileLockWaitMs = 3000;

// The lock file of the configuration file `file` (in OpenUserLockFolder's folder, named after the
// path, 0600), opened; -1 when there is no such folder. Writers hold it exclusively, readers shared.
int OpenProfileLockFile(const char* file);

// Why the last WritePrivateProfileStringA or ProfileBatch::Commit of this thread failed, as an
// errno value (ENOSPC: no room, and the file was left as it was; EWOULDBLOCK: the lock was not had;
// EFBIG: the file is too large; EMLINK: a file with a second name is not rewritten in place); 0
// after a success.
int LastProfileWriteError();

// A configuration file that cannot be used as one (a symbolic link, which is never followed, a FIFO
// or another file that is not regular, or one larger than kMaxProfileFileBytes) is moved aside to a
// free name "NAME.set-aside", "NAME.set-aside.2", ..., so that a fresh file can take its place and
// nothing of it is lost. strWhy is empty when the file is usable or missing; otherwise it says why
// ("it is a symbolic link"), and strAside names where it went, or is empty with nError the errno
// value of the failed move.
struct SetAside
{
    std::string strWhy;
    std::string strAside;
    int nError = 0;
};
SetAside SetAsideUnusableProfile(const std::string& file);

// One read of a file for several lookups: every GetString sees the same version of the file.
class ProfileSnapshot
{
public:
    explicit ProfileSnapshot(LPCSTR file);
    // False when the file cannot be opened: missing, not a regular file, or no rights.
    bool IsOpen() const { return m_bOpen; }
    // As GetPrivateProfileStringA on the file as it was read.
    DWORD GetString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size) const;

private:
    bool m_bOpen = false;
    std::string m_strText;
};

// Several profile writes applied as one read-modify-write: the same text as making them one by one,
// in order, but the file is replaced once, so a killed writer leaves all of them or none.
class ProfileBatch
{
public:
    // As WritePrivateProfileStringA.
    void Set(LPCSTR section, LPCSTR key, LPCSTR value);
    // One line break (the file's own kind) at the end of the text as it stands at this point.
    void AppendLineBreak();
    bool IsEmpty() const { return m_ops.empty(); }
    // Returns FALSE when the file could not be written, or when any write could not be stored (the
    // others still are).
    BOOL Commit(LPCSTR file) const;

private:
    struct Op
    {
        bool bLineBreak;
        bool bHasKey, bHasValue;
        std::string strSection, strKey, strValue;
    };
    std::vector<Op> m_ops;
};

} // namespace os
