// Per-user autostart entries: desktop entries in $XDG_CONFIG_HOME/autostart, which every desktop
// following the XDG Autostart rules starts when that user logs in. No rights beyond the user's own.
#pragma once

#include <string>

namespace os {

// The user's autostart folder; empty when no home is known.
std::string AutostartFolder();

// Failures of WriteAutostartEntry of our own, beyond the errno values.
constexpr int kAutostartNotUtf8 = -2;      // the program's path (or the name) is not UTF-8
constexpr int kAutostartFolderIsLink = -3; // the autostart folder is a symbolic link

// Reads the entry `fileName` of the autostart folder. Returns 0 with the program its Exec= line
// starts in `program`; 1 when the folder cannot be read (missing, not a folder, no rights, no home);
// 2 when the entry is missing, unreadable, not a regular file (never waited on), hidden (Hidden=true, or
// turned off with X-GNOME-Autostart-enabled=false) or has no usable Exec= line.
int ReadAutostartEntry(const std::string& fileName, std::string& program);

// Writes the entry `fileName` (creating the autostart folder, 0700, if needed; the home itself is
// never created) so that it starts `program` with no arguments under the name `displayName`, with
// TryExec= the same program. An existing entry of that name is replaced whole, atomically and
// durably (an exclusively created temporary file with a random name, flushed, renamed, the folder
// flushed). Returns ERROR_SUCCESS, or ERROR_ACCESS_DENIED (no rights, read-only home),
// ERROR_FILE_NOT_FOUND (no home, missing parent, a file where the folder should be),
// kAutostartNotUtf8, kAutostartFolderIsLink (never followed) or another errno value.
int WriteAutostartEntry(const std::string& fileName, const std::string& displayName,
                        const std::string& program);

// Deletes the entry. Returns ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when there was none,
// ERROR_ACCESS_DENIED or kAutostartFolderIsLink.
int RemoveAutostartEntry(const std::string& fileName);

// The Exec= value that starts `program` with no arguments, quoted and escaped as desktop entries
// require; and the program such a value starts (empty when it cannot be parsed).
std::string DesktopExecValue(const std::string& program);
std::string ProgramOfDesktopExec(const std::string& value);

} // namespace os
