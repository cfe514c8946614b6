// The helper's activation file, found from the program's folder.
#include "platform/os/PrivilegedHelper.h"

#include <sys/stat.h>

namespace os {

bool PrivilegedHelperInstalled(const std::string& programFolder)
{
    if (programFolder.empty())
        return false;
    const std::string file = programFolder + "/../../share/dbus-1/system-services/org.korvax.Helper1.service";
    struct stat st = {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace os
