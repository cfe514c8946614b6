// Start with the desktop session: the program's own autostart entry "korvax-autostart.desktop" in
// the user's autostart folder ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart). It starts
// the program for the user who set it, and writing it needs no rights beyond that user's.
#pragma once

#include <string>

// Returns 0 when the entry exists (the program it starts in `program`, when given, whatever its
// length), 1 when the autostart folder cannot be read, 2 when the entry is missing, not a regular
// file, hidden (Hidden=true) or has no Exec= line.
int QueryAutoRun(std::string* program = nullptr);

// Writes the entry (atomically and durably, creating the autostart folder if needed) with Exec= and
// TryExec= the path the program was started by (/usr/bin/korvax through its link, so the entry
// follows a reinstall and a desktop skips it once the program is gone). Returns 0 on success, else
// the reason (ERROR_ACCESS_DENIED for a read-only home, ERROR_FILE_NOT_FOUND when there is no home
// or a file stands where the folder should be, or one of Autostart.h's own failures: a path that
// is not UTF-8, an autostart folder that is a link); a reason of our own is also written to
// standard error, since the notice the caller shows cannot say it.
int RegisterAutoRun();

// Deletes the entry. Returns 0 on success, ERROR_FILE_NOT_FOUND when there was none.
int UnregisterAutoRun();
