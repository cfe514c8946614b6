// The three start-with-the-session functions, on the per-user autostart entry.
#include "app/AutoRun.h"

#include "platform/os/Autostart.h"
#include "platform/os/ModulePath.h"
#include "platform/os/WinTypes.h"

#include <cstring>
#include <string>

namespace {
constexpr char kEntryName[] = "korvax-autostart.desktop";
constexpr char kEntryTitle[] = "Korvax";
} // namespace

int QueryAutoRun(char* buffer)
{
    std::string program;
    const int result = os::ReadAutostartEntry(kEntryName, program);
    if (result != 0)
        return result;
    if (program.size() >= static_cast<std::size_t>(kAutoRunPathSize))
        return 2;
    if (buffer)
        std::memcpy(buffer, program.c_str(), program.size() + 1);
    return 0;
}

int RegisterAutoRun()
{
    const std::string program = os::ExecutablePath();
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    return os::WriteAutostartEntry(kEntryName, kEntryTitle, program);
}

int UnregisterAutoRun()
{
    return os::RemoveAutostartEntry(kEntryName);
}
