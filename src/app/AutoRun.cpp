// The three start-with-the-session functions, on the per-user autostart entry.
#include "app/AutoRun.h"

#include "platform/os/Autostart.h"
#include "platform/os/ModulePath.h"
#include "platform/os/WinTypes.h"

#include <cstdio>

namespace {
// The file name of the entry in the autostart folder; querying, registering and unregistering all
// use this one name.
constexpr char kEntryName[] = "korvax-autostart.desktop";
// The title written into the entry alongside the program path.
constexpr char kEntryTitle[] = "Korvax";
} // namespace

int QueryAutoRun(std::string* program)
{
    std::string exec;
    const int result = os::ReadAutostartEntry(kEntryName, exec);
    // program is written only on success, so it keeps its old value on any failure.
    if (result == 0 && program)
        *program = exec;
    return result;
}

int RegisterAutoRun()
{
    const std::string program = os::InvocationPath();
    // Without a path to start, nothing is written and the failure reads as a missing file.
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    const int result = os::WriteAutostartEntry(kEntryName, kEntryTitle, program);
    // The folder is looked up only to name it in the message below.
    const std::string folder = os::AutostartFolder();
    // Only these two failures are explained on standard error; every other result goes back to the
    // caller unreported.
    if (result == os::kAutostartNotUtf8)
        std::fprintf(stderr,
                     "korvax: the start with the session was not set: the program's path %s is not UTF-8, "
                     "which a desktop entry cannot hold; move the program to a folder with a UTF-8 name\n",
                     program.c_str());
    else if (result == os::kAutostartFolderIsLink)
        std::fprintf(stderr,
                     "korvax: the start with the session was not set: %s is a symbolic link, which is never "
                     "followed\n",
                     folder.c_str());
    return result;
}

int UnregisterAutoRun()
{
    return os::RemoveAutostartEntry(kEntryName);
}
