// The configuration home and the placement rule of the configuration files.
#include "platform/os/ConfigLocation.h"

#include "platform/os/ModulePath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os {
namespace {

bool g_decided = false;
std::string g_folder;

bool IsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string UserHome()
{
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return WithoutTrailingSlashes(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        IsAbsolute(found->pw_dir))
        return WithoutTrailingSlashes(found->pw_dir);
    return {};
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Whether `folder` holds a regular file (not a link) matching `pattern`; with `writable`, one that
// this user may write.
bool HoldsMatch(const std::string& folder, const std::string& pattern, bool writable)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        if (::fnmatch(pattern.c_str(), e->d_name, 0) != 0)
            continue;
        const std::string path = Join(folder, e->d_name);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (!writable || ::access(path.c_str(), W_OK) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The layout our own installation makes under any prefix: the program in PREFIX/lib/APP, and
// PREFIX/bin/APP beside it (the link to it). A prefix of the user's own (~/.local) is still an
// installation, and a staged one is told apart the same way.
bool HasInstallLayout(const std::string& folder, const std::string& appName)
{
    const std::string tail = "/lib/" + appName;
    if (folder.size() <= tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string link = folder.substr(0, folder.size() - tail.size()) + "/bin/" + appName;
    struct stat st;
    return ::lstat(link.c_str(), &st) == 0;
}

bool CanCreateFilesIn(const std::string& folder)
{
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// An XDG base folder: the variable when it holds an absolute path (a relative one is ignored, as
// the base-directory rules ask), else its default under the home folder.
std::string XdgHome(const char* variable, const char* underHome)
{
    const char* xdg = std::getenv(variable);
    if (IsAbsolute(xdg))
        return WithoutTrailingSlashes(xdg);
    const std::string home = UserHome();
    return home.empty() ? std::string() : Join(home, underHome);
}

} // namespace

std::string UserConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

std::string UserDataHome()
{
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

std::string UserCacheHome()
{
    return XdgHome("XDG_CACHE_HOME", ".cache");
}

int EnsurePrivateFolder(const std::string& folder)
{
    if (folder.empty())
        return ENOENT;
    if (::mkdir(folder.c_str(), 0700) == 0)
        return 0;
    const int err = errno;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return err == EEXIST ? ENOTDIR : err; // EEXIST with nothing to stat: a dangling link
}

std::string ProgramFolder()
{
    const std::string exe = ExecutablePath();
    const char* sep = FindLastSeparator(exe.c_str());
    if (!sep)
        return {};
    const std::size_t at = static_cast<std::size_t>(sep - exe.c_str());
    return at == 0 ? std::string("/") : exe.substr(0, at);
}

bool IsInstalledFolder(const std::string& folder, uid_t owner, uid_t user)
{
    // Where package managers and installers put programs; /usr/local and /opt included, since
    // `cmake --install` and unpacked vendor packages go there.
    static const char* const kSystemPrefixes[] = {"/usr/",  "/opt/",   "/bin/",       "/sbin/",
                                                  "/lib/",  "/lib32/", "/lib64/",     "/libx32/",
                                                  "/snap/", "/app/",   "/nix/store/", "/gnu/store/"};
    const std::string path = folder + "/";
    for (const char* prefix : kSystemPrefixes)
        if (path.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    return owner != user;
}

std::string ChooseConfigFolder(const std::string& programFolder, const std::string& appName,
                               const std::string& filePattern)
{
    const std::string home = UserConfigHome();
    const std::string own = home.empty() ? std::string() : Join(home, appName);
    // An installed program never writes into its own folder, whoever runs it (root included): the
    // package manager owns that folder, and it outlives neither an upgrade nor a purge cleanly.
    struct stat st;
    if (programFolder.empty() || ::stat(programFolder.c_str(), &st) != 0 ||
        IsInstalledFolder(programFolder, st.st_uid, ::geteuid()) || HasInstallLayout(programFolder, appName))
        return own;
    if (!programFolder.empty() && HoldsMatch(programFolder, filePattern, true))
        return programFolder;
    if (!own.empty() && HoldsMatch(own, filePattern, false))
        return own;
    if (CanCreateFilesIn(programFolder) || own.empty())
        return programFolder;
    return own;
}

std::string DecideConfigFolder(const std::string& appName, const std::string& filePattern)
{
    if (g_decided)
        return g_folder;
    const std::string program = ProgramFolder();
    g_folder = ChooseConfigFolder(program, appName, filePattern);
    g_decided = true;
    if (g_folder != program) {
        // A fresh account may have no configuration home yet; the files' own writes report any
        // failure here (a read-only or missing home) the way they report any other.
        EnsurePrivateFolder(UserConfigHome());
        EnsurePrivateFolder(g_folder);
    }
    return g_folder;
}

std::string ConfigFolder()
{
    return g_decided ? g_folder : ProgramFolder();
}

} // namespace os
