// Start with the desktop session: the program's own autostart entry "korvax-autostart.desktop" in
// the user's autostart folder ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart). It starts
// the program for the user who set it, and writing it needs no rights beyond that user's.
#pragma once

constexpr int kAutoRunPathSize = 256; // the caller's buffer for QueryAutoRun, NUL included

// Copies the executable path the entry starts into `buffer` (kAutoRunPathSize bytes). Returns 0
// when the entry exists, 1 when the autostart folder cannot be read, 2 when the entry is missing,
// hidden (Hidden=true), has no Exec= line or a path that does not fit the buffer.
int QueryAutoRun(char* buffer);

// Writes the entry (atomically, creating the autostart folder if needed) with Exec= the running
// executable's path. Returns 0 on success, else the reason (ERROR_ACCESS_DENIED for a read-only
// home, ERROR_FILE_NOT_FOUND when there is no home or a file stands where the folder should be).
int RegisterAutoRun();

// Deletes the entry. Returns 0 on success, ERROR_FILE_NOT_FOUND when there was none.
int UnregisterAutoRun();
