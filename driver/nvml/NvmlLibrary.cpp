// Opening NVML and looking its functions up, each on its own.
#include "driver/nvml/NvmlLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace nvml {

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
