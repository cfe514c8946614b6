// Opening NVML and looking its functions up, each on its own.
#include "driver/nvml/NvmlLibrary.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace nvml {
namespace {

// Whether the dynamic loader, searching for a bare name, would meet something other than a regular
// file of that name in a folder of LD_LIBRARY_PATH (the one search path a user sets): a FIFO there
// would block the start inside dlopen.
bool SearchMeetsANonRegularFile(const std::string& name)
{
    const char* path = std::getenv("LD_LIBRARY_PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find_first_of(":;", start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        struct stat st = {};
        if (::stat(((folder.empty() ? "." : folder) + "/" + name).c_str(), &st) == 0)
            return !S_ISREG(st.st_mode); // the first one found is the one the loader would take
        start = end + 1;
    }
    return false;
}

} // namespace

Library::~Library()
{
    Close();
}

bool Library::Open(const std::string& path)
{
    if (m_handle && path == m_path)
        return true;
    Close();
    // A path (not a bare name for the loader's search) must be a regular file: opening a pipe or
    // a device named by mistake could block or read from it.
    struct stat st = {};
    if (path.find('/') != std::string::npos && (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
        return false;
    if (path.find('/') == std::string::npos && SearchMeetsANonRegularFile(path))
        return false;
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return false;
    m_path = path;
#define KORVAX_NVML_LOOKUP(name, type) name = reinterpret_cast<type>(::dlsym(m_handle, #name));
    KORVAX_NVML_FUNCTIONS(KORVAX_NVML_LOOKUP)
#undef KORVAX_NVML_LOOKUP
    if (!nvmlInit_v2) {
        Close();
        return false;
    }
    return true;
}

void Library::Close()
{
#define KORVAX_NVML_CLEAR(name, type) name = nullptr;
    KORVAX_NVML_FUNCTIONS(KORVAX_NVML_CLEAR)
#undef KORVAX_NVML_CLEAR
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

} // namespace nvml
