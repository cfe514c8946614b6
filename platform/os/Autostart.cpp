// Autostart entries: where they live, how their Exec= line is quoted, reading and writing them.
#include "platform/os/Autostart.h"

#include "platform/os/ConfigLocation.h"
#include "platform/os/WinTypes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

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

bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return !in.bad();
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
    // The configuration home of a fresh account may be missing; the home itself never is created.
    int err = EnsurePrivateFolder(UserConfigHome());
    if (err == 0)
        err = EnsurePrivateFolder(folder);
    if (err != 0)
        return StatusOf(err);

    // Replaced whole: the entry is ours, and a kept Hidden=, TryExec= or disabling key of an older
    // hand-edited copy could silently stop the session from starting the program.
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + EscapeString(displayName) +
                             "\nExec=" + DesktopExecValue(program) + "\n";
    const std::string temp = folder + "/." + fileName + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return StatusOf(errno);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fchmod(fd, 0644) == 0 && ok; // the same mode whatever the umask
    err = ok ? 0 : (errno ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), EntryPath(folder, fileName).c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return StatusOf(err);
    }
    return ERROR_SUCCESS;
}

int RemoveAutostartEntry(const std::string& fileName)
{
    const std::string folder = AutostartFolder();
    if (folder.empty())
        return ERROR_FILE_NOT_FOUND;
    if (::unlink(EntryPath(folder, fileName).c_str()) != 0)
        return StatusOf(errno);
    return ERROR_SUCCESS;
}

} // namespace os
