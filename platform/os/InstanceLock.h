// The named single-instance marker: a lock file named after the mutex in the user's runtime folder,
// held for the life of the process.
#pragma once

#include "platform/os/KernelObject.h"

#include <string>

// Creates (opens) the named marker; the handle is never waited on and lives until CloseHandle
// or the end of the process. Returns nullptr when no lock file can be used; then GetLastError()
// tells why. When another process holds it, a valid handle is returned and GetLastError() is
// ERROR_ALREADY_EXISTS, as with a Windows named mutex.
HANDLE CreateMutexA(void* securityAttributes, BOOL initialOwner, const char* name);

namespace os {
// A folder only this user can open, for lock files: $XDG_RUNTIME_DIR, else /tmp/korvax-UID when
// this user owns it and no one else can write it, else $XDG_CACHE_HOME/korvax. Returns an open
// descriptor of it (O_DIRECTORY), or -1 when none can be used.
int OpenUserLockFolder();

// Tests: the folder in which the per-user fallback folder "korvax-UID" is made instead of /tmp.
// Returns the base it replaces; empty restores /tmp.
std::string OverrideLockFallbackBase(const std::string& base);
} // namespace os
