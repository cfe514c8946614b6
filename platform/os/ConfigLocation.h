// Where the user's configuration lives: the XDG configuration home, and the folder that holds the
// program's configuration files for one run (beside the executable, or the user's own folder when
// the program is installed where the user cannot write).
#pragma once

#include <string>
#include <sys/types.h>

namespace os {

// $XDG_CONFIG_HOME when it is an absolute path (a relative one is ignored, as the XDG Base Directory
// rules say), else $HOME/.config, taking the home from the password database when HOME is unset or
// relative. Empty when no home is known. Never ends with '/', except for the root itself.
std::string UserConfigHome();
// The same for $XDG_DATA_HOME, else $HOME/.local/share: the user's own data (tools put there).
std::string UserDataHome();

// $XDG_CACHE_HOME when absolute, else $HOME/.cache (the same rules as UserConfigHome).
std::string UserCacheHome();

// Creates `folder` with mode 0700 when it is missing; its parent must exist (a missing home is
// never created). Returns 0 when `folder` is a folder afterwards, else the errno value of the
// failure (ENOTDIR when something else stands there, ENOENT for an empty path).
int EnsurePrivateFolder(const std::string& folder);

// The folder of the running executable ("/" for a program in the root); empty when unknown.
std::string ProgramFolder();

// Whether a program in `folder` (owned by `owner`, run by `user`) is an installed one: under a
// system prefix (/usr, /opt, /bin, /lib..., /snap, /app, /nix/store...) or in a folder that belongs
// to another account. Anything else (a build folder, a copy in the user's own folders) is portable.
bool IsInstalledFolder(const std::string& folder, uid_t owner, uid_t user);

// Chooses the folder of the configuration files, whose names match `filePattern` (fnmatch):
//  - an installed program (IsInstalledFolder; our own install layout under any prefix, PREFIX/lib/APP
//    with PREFIX/bin/APP beside it; or a program folder that cannot be examined):
//    UserConfigHome()/`appName`, never the program folder, even for root; empty when no home is known;
//  - a portable one:
//    1. `programFolder` when it already holds a writable file matching the pattern;
//    2. UserConfigHome()/`appName` when that already holds a matching file (settings kept there stay
//       in use even when the program folder becomes writable later);
//    3. `programFolder` when it can be written;
//    4. otherwise UserConfigHome()/`appName`, or `programFolder` when no home is known.
// Looks only; creates nothing.
std::string ChooseConfigFolder(const std::string& programFolder, const std::string& appName,
                               const std::string& filePattern);

// Decides the folder for this run once, from the executable's folder, and creates it (0700) when it
// is the user's own; returns it. Later calls return the first decision.
std::string DecideConfigFolder(const std::string& appName, const std::string& filePattern);

// The folder decided at start; before any decision (tests of single units), the executable's folder.
std::string ConfigFolder();

} // namespace os
