// Autostart entries: where they live, how their Exec= line is quoted, reading and writing them.
#include "platform/os/Autostart.h"
#include "platform/os/UniqueFd.h"

#include "platform/os/ConfigLocation.h"
#include "platform/os/WinTypes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

constexpr long long kMaxEntryBytes = 64 * 1024; // an entry is a few lines

int StatusOf(int err)
{
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return err;
    }
}

// Characters that the Exec= rules reserve: an argument holding any of them must be quoted.
bool NeedsQuoting(char c)
{
    return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr;
}

// The string escapes of desktop-entry values, applied to the whole value.
std::string EscapeString(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeString(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += c; // "\\" and anything unknown
        }
    }
    return out;
}

std::string Trimmed(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

struct EntryKeys
{
    bool bHaveExec = false;
    std::string strExec;
    bool bHidden = false;
};

// The keys of the [Desktop Entry] group that decide whether and what the session starts.
EntryKeys ParseEntry(const std::string& text)
{
    EntryKeys keys;
    bool inEntry = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inEntry || line.empty() || line.front() == '#' || eq == std::string::npos)
            continue;
        const std::string key = Trimmed(line.substr(0, eq));
        const std::string value = Trimmed(line.substr(eq + 1));
        if (key == "Exec" && !keys.bHaveExec) {
            keys.strExec = value;
            keys.bHaveExec = true;
        } else if (key == "Hidden") {
            keys.bHidden = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled" && value == "false") {
            keys.bHidden = true; // how GNOME's start-up settings turn an entry off
        }
    }
    return keys;
}

// Reads a regular file whole. Opened without blocking and checked before reading, so a FIFO or
// device standing at the name is refused instead of hanging the window.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxEntryBytes;
    text.clear();
    char buf[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
        ok = text.size() <= static_cast<std::size_t>(kMaxEntryBytes);
    }
    ::close(fd);
    return ok;
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF): every
// value of a desktop entry must be, or desktops reject the whole entry.
bool IsUtf8(const std::string& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        int more;
        unsigned min;
        unsigned cp;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

// The autostart folder itself, never through a link: a link there could send an entry (root's,
// when root runs with a user's XDG_CONFIG_HOME) wherever it points. Created 0700 when missing.
int OpenAutostartFolder(const std::string& folder, bool create, int& err)
{
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        err = errno;
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW on a link gives ELOOP, or ENOTDIR together with O_DIRECTORY.
        const int openErr = errno;
        struct stat st;
        err = ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? ELOOP : openErr;
    }
    return fd;
}

// Creates ".NAME.XXXXXXXX" exclusively in the folder, with a random part: nothing that stands at
// a name chosen in advance (a FIFO, a link) is ever opened.
int CreateTemp(int dir, const std::string& fileName, std::string& temp)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        temp = "." + fileName + ".";
        for (unsigned char r : random)
            temp += kChars[r % (sizeof kChars - 1)];
        const int fd =
            ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string EntryPath(const std::string& folder, const std::string& fileName)
{
    return folder + "/" + fileName;
}

} // namespace

std::string AutostartFolder()
{
    const std::string home = UserConfigHome();
    return home.empty() ? std::string() : (home == "/" ? "/autostart" : home + "/autostart");
}

std::string DesktopExecValue(const std::string& program)
{
    bool quote = false;
    for (char c : program)
        quote = quote || NeedsQuoting(c);
    std::string arg;
    if (quote)
        arg += '"';
    for (char c : program) {
        if (c == '%')
            arg += "%%"; // a lone % would start a field code
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            arg += std::string("\\") + c;
        else
            arg += c;
    }
    if (quote)
        arg += '"';
    return EscapeString(arg);
}

std::string ProgramOfDesktopExec(const std::string& value)
{
    const std::string exec = UnescapeString(value);
    std::size_t i = exec.find_first_not_of(' ');
    if (i == std::string::npos)
        return {};
    std::string arg;
    if (exec[i] == '"') {
        bool closed = false;
        for (++i; i < exec.size(); ++i) {
            const char c = exec[i];
            if (c == '\\' && i + 1 < exec.size()) {
                arg += exec[++i];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                arg += c;
            }
        }
        if (!closed)
            return {};
    } else {
        const std::size_t end = exec.find(' ', i);
        arg = exec.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    std::string out;
    for (std::size_t k = 0; k < arg.size(); ++k) {
        out += arg[k];
        if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%')
            ++k;
    }
    return out;
}

int ReadAutostartEntry(const std::string& fileName, std::string& program)
{
    const std::string folder = AutostartFolder();
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(folder.c_str(), R_OK | X_OK) != 0)
        return 1;
    std::string text;
    if (!ReadWholeFile(EntryPath(folder, fileName), text))
        return 2;
    const EntryKeys keys = ParseEntry(text);
    if (!keys.bHaveExec || keys.bHidden)
        return 2;
    program = ProgramOfDesktopExec(keys.strExec);
    return program.empty() ? 2 : 0;
}

int WriteAutostartEntry(const std::string& fileName, const std::string& displayName,
                        const std::string& program)
{
    const std::string folder = AutostartFolder();
    if (folder.empty() || program.empty())
        return ERROR_FILE_NOT_FOUND;
    // Desktop entries are UTF-8 throughout; a path in another encoding has no spelling there that
    // a desktop would accept, so the entry is not written at all.
    if (!IsUtf8(program) || !IsUtf8(displayName))
        return kAutostartNotUtf8;
    // The configuration home of a fresh account may be missing; the home itself never is created.
    int err = EnsurePrivateFolder(UserConfigHome());
    if (err != 0)
        return StatusOf(err);
    UniqueFd dir(OpenAutostartFolder(folder, true, err));
    if (dir.get() < 0)
        return err == ELOOP ? kAutostartFolderIsLink : StatusOf(err);

    // Replaced whole: the entry is ours, and a kept Hidden= or disabling key of an older hand-edited
    // copy could silently stop the session from starting the program. TryExec= lets a desktop skip
    // the entry once the program has been removed.
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + EscapeString(displayName) +
                             "\nExec=" + DesktopExecValue(program) + "\nTryExec=" + EscapeString(program) +
                             "\n";
    std::string temp;
    UniqueFd fd(CreateTemp(dir.get(), fileName, temp));
    if (fd.get() < 0)
        return StatusOf(errno);
    // The same mode whatever the umask; flushed before the rename and the folder after it, like the
    // configuration file, so a power loss leaves the old entry or the new one.
    bool ok = WriteAll(fd.get(), text) && ::fchmod(fd.get(), 0644) == 0 && ::fsync(fd.get()) == 0;
    err = ok ? 0 : (errno ? errno : EIO);
    if (!fd.Close() && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::renameat(dir.get(), temp.c_str(), dir.get(), fileName.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return StatusOf(err);
    }
    ::fsync(dir.get());
    return ERROR_SUCCESS;
}

int RemoveAutostartEntry(const std::string& fileName)
{
    const std::string folder = AutostartFolder();
    if (folder.empty())
        return ERROR_FILE_NOT_FOUND;
    int err = 0;
    UniqueFd dir(OpenAutostartFolder(folder, false, err));
    if (dir.get() < 0)
        return err == ELOOP ? kAutostartFolderIsLink : StatusOf(err);
    if (::unlinkat(dir.get(), fileName.c_str(), 0) != 0)
        return StatusOf(errno);
    ::fsync(dir.get());
    return ERROR_SUCCESS;
}

} // namespace os
