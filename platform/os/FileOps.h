// Moving, copying and deleting files directly (never through a command interpreter, so a path is
// only ever a path), and a private scratch folder.
#pragma once

#include "platform/os/WinTypes.h"

#include <string>

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2; // across file systems: copy, then delete the source

// Moves a file. Replacing an existing target is all or nothing: a copy across file systems is
// written beside the target and renamed over it. TRUE on success.
BOOL MoveFileExA(const char* existing, const char* target, DWORD flags);
// Copies a file; with failIfExists an existing target is left alone and the copy fails. TRUE on
// success; a failed copy leaves no partial target behind.
BOOL CopyFileA(const char* existing, const char* target, BOOL failIfExists);
BOOL DeleteFileA(const char* path);

namespace os {

// A new folder only this user can enter (under $TMPDIR, else /tmp), removed with everything in it
// when the object goes. path() is empty when it could not be made.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace os
