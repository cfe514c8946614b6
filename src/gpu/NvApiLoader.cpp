// Opening the driver library and looking its entries up, once each.
#include "gpu/NvApiLoader.h"

#include "platform/os/ModulePath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bare file names; DefaultLibraryPath places them beside the executable.
constexpr const char* kSimLibraryName = "libkorvax-simgpu.so";
constexpr const char* kNvmlLibraryName = "libkorvax-nvml.so";

// A variable set to the empty string counts as unset, so KORVAX_NVAPI= falls back to the usual
// choice.
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The library is opened first, without blocking, and must be a regular file; it is then loaded from
// that very descriptor, so a FIFO or device named there can neither hang the start nor be loaded.
// The descriptor stays open: the loader knows a loaded library by its name, and a reused descriptor
// number would name another library by the same name. A bare name is refused: the loader's search
// path would open whatever it finds by that name, a FIFO included, and hang in it. On failure
// `why` says what is wrong.
void* OpenLibrary(const std::string& path, std::string& why)
{
    // "libfoo.so" is refused with a hint to give "./libfoo.so"; "./libfoo.so" or an absolute path
    // goes on.
    if (path.find('/') == std::string::npos) {
        why = "the name has no folder; give the library's path, such as ./" + path;
        return nullptr;
    }
    // O_NONBLOCK makes opening a FIFO with no writer return at once instead of waiting; O_CLOEXEC
    // keeps the descriptor out of programs this process executes.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    void* handle = nullptr;
    // The type is checked on the open descriptor, not the path, so a file put under the same name
    // after the open is not the one checked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else {
        // dlopen gets the descriptor's /proc name, such as "/proc/self/fd/5" for descriptor 5, so
        // the file loaded is the one just checked. RTLD_NOW resolves every symbol now, so missing
        // ones fail here rather than at a later call; RTLD_LOCAL keeps its symbols from libraries
        // loaded after it.
        handle = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
        // The path is tried directly only when /proc is absent; where /proc exists, the first
        // failure stands and is reported.
        if (!handle && ::access("/proc/self/fd", F_OK) != 0) // no /proc: the checked path itself
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror can return null, so a fixed reason is used then.
            const char* error = ::dlerror();
            why = error ? error : "not a shared library";
        }
    }
    // The descriptor is closed only on failure; a loaded library keeps it for the rest of the
    // process.
    if (!handle)
        ::close(fd);
    return handle;
}

} // namespace

// KORVAX_NVAPI wins and is returned exactly as given. Otherwise only whether KORVAX_SIM_SCENARIO
// is set decides between the two bundled names.
std::string NvApiLoader::DefaultLibraryPath()
{
    if (IsSet("KORVAX_NVAPI"))
        return std::getenv("KORVAX_NVAPI");
    // A chosen simulated scenario means the simulated card; otherwise the real cards through NVML.
    const char* name = IsSet("KORVAX_SIM_SCENARIO") ? kSimLibraryName : kNvmlLibraryName;
    std::string exe = os::ExecutablePath();
    const char* sep = os::FindLastSeparator(exe.c_str());
    if (!sep)
        return name; // no folder known: let the loader's search path decide
    // Keeps the executable's path up to and including its last separator, then appends the name:
    // "/opt/korvax/bin/korvax" gives "/opt/korvax/bin/libkorvax-nvml.so" when no scenario is set.
    return exe.substr(0, static_cast<size_t>(sep - exe.c_str()) + 1) + name;
}

// Each slot indexes both kSlotIds and m_entries. The order here must match kSlotIds entry for
// entry, and the count must stay within kSlotCount.
enum NvApiLoader::Slot : int
{
    kInitialize,
    kGetErrorMessage,
    kEnumPhysicalGPUs,
    kEnumNvidiaDisplayHandle,
    kGetDisplayDriverVersion,
    kGetFullName,
    kGetPCIIdentifiers,
    kGetVbiosVersionString,
    kGetPhysicalFrameBufferSize,
    kGetRamType,
    kGetFBWidthAndLocation,
    kGetGpuCoreCount,
    kGetBusId,
    kGetBusSlotId,
    kGetAllClockFrequencies,
    kGetPerfClocks,
    kGetCurrentPstate,
    kGetPstatesInfo,
    kSetPstates,
    kGetPstates20,
    kSetPstates20,
    kGetThermalSettings,
    kGetCoolerSettings,
    kSetCoolerLevels,
    kPowerPoliciesGetInfo,
    kPowerPoliciesGetStatus,
    kPowerPoliciesSetStatus,
    kDrsCreateSession,
    kDrsLoadSettings,
    kDrsGetBaseProfile,
    kDrsSetSetting,
    kDrsSaveSettings,
    kDrsDestroySession,
};

namespace {
// Interface id of each slot, in slot order.
constexpr NvU32 kSlotIds[] = {
    nvid::Initialize,
    nvid::GetErrorMessage,
    nvid::EnumPhysicalGPUs,
    nvid::EnumNvidiaDisplayHandle,
    nvid::GetDisplayDriverVersion,
    nvid::GPU_GetFullName,
    nvid::GPU_GetPCIIdentifiers,
    nvid::GPU_GetVbiosVersionString,
    nvid::GPU_GetPhysicalFrameBufferSize,
    nvid::GPU_GetRamType,
    nvid::GPU_GetFBWidthAndLocation,
    nvid::GPU_GetGpuCoreCount,
    nvid::GPU_GetBusId,
    nvid::GPU_GetBusSlotId,
    nvid::GPU_GetAllClockFrequencies,
    nvid::GPU_GetPerfClocks,
    nvid::GPU_GetCurrentPstate,
    nvid::GPU_GetPstatesInfo,
    nvid::GPU_SetPstates,
    nvid::GPU_GetPstates20,
    nvid::GPU_SetPstates20,
    nvid::GPU_GetThermalSettings,
    nvid::GPU_GetCoolerSettings,
    nvid::GPU_SetCoolerLevels,
    nvid::GPU_ClientPowerPoliciesGetInfo,
    nvid::GPU_ClientPowerPoliciesGetStatus,
    nvid::GPU_ClientPowerPoliciesSetStatus,
    nvid::DRS_CreateSession,
    nvid::DRS_LoadSettings,
    nvid::DRS_GetBaseProfile,
    nvid::DRS_SetSetting,
    nvid::DRS_SaveSettings,
    nvid::DRS_DestroySession,
};
} // namespace

// The count is kept equal to the header's kSlotCount by hand. Adding an operation takes a new
// slot, a new id in the same position, and both numbers raised.
static_assert(sizeof(kSlotIds) / sizeof(kSlotIds[0]) == 33, "one interface id per slot");

// The function-local static is created once, on the first call, even when several threads make
// that call.
NvApiLoader& NvApiLoader::Default()
{
    // Never destroyed: the driver library stays loaded until the process ends.
    static NvApiLoader* loader = new NvApiLoader();
    return *loader;
}

// The path is not resolved here; Load fills an empty one, so the environment read is the one at
// first use.
NvApiLoader::NvApiLoader(std::string path) : m_strPath(std::move(path)) {}

// Only the library handle is released; the descriptor OpenLibrary kept open is not closed here.
NvApiLoader::~NvApiLoader()
{
    if (m_hLibrary)
        ::dlclose(m_hLibrary);
}

// Only the first call does work. Later calls, also after a failure, return the stored status, so a
// library mended or an environment changed afterwards is not seen by this loader. Resolve and
// QueryInterface call this before anything else.
NvAPI_Status NvApiLoader::Load()
{
    if (m_bTried)
        return m_nLoadStatus;
    m_bTried = true;
    if (m_strPath.empty())
        m_strPath = DefaultLibraryPath();

    std::string why;
    m_hLibrary = OpenLibrary(m_strPath, why);
    // m_strPath is already resolved here, so the message names the file actually tried. The suffix
    // blames KORVAX_NVAPI only when that variable chose the path.
    if (!m_hLibrary) {
        Report("cannot open the driver library " + m_strPath + ": " + why +
               (IsSet("KORVAX_NVAPI") ? " (named by KORVAX_NVAPI)" : "; reinstall korvax"));
        return m_nLoadStatus = NVAPI_LIBRARY_NOT_FOUND;
    }
    // Every further entry, the initialise entry included, is found through this one export by
    // interface id.
    m_pQueryInterface =
        reinterpret_cast<NvAPI_QueryInterface_t>(::dlsym(m_hLibrary, kNvApiQueryInterfaceExport));
    // A library without the export is released at once, so m_hLibrary is null whenever Load has
    // not succeeded.
    if (!m_pQueryInterface) {
        ::dlclose(m_hLibrary);
        m_hLibrary = nullptr;
        Report(m_strPath + " is not a driver library: it has no " + kNvApiQueryInterfaceExport);
        return m_nLoadStatus = NVAPI_LIBRARY_NOT_FOUND;
    }

    // The driver is initialised once when it is loaded; a driver that cannot start is let go, once
    // it has said why.
    auto init = reinterpret_cast<NvAPI_Initialize_t>(m_pQueryInterface(nvid::Initialize));
    // A library whose query gives no initialise entry counts as a failed start, with
    // NVAPI_NO_IMPLEMENTATION as the status shown.
    const NvAPI_Status started = init ? init() : NVAPI_NO_IMPLEMENTATION;
    if (started != NVAPI_OK) {
        // The driver's reason is asked for before m_pQueryInterface is cleared below, because
        // StartProblem needs it to find the reason entry.
        std::string problem = StartProblem();
        if (problem.empty())
            problem = "the driver " + m_strPath + " did not start (status " + std::to_string(started) + ")";
        Report(problem);
        m_pQueryInterface = nullptr;
        ::dlclose(m_hLibrary);
        m_hLibrary = nullptr;
        // The entry cache stays empty on this path, since Resolve returns before it touches
        // m_entries.
        return m_nLoadStatus = NVAPI_ERROR;
    }
    return m_nLoadStatus = NVAPI_OK;
}

// Looks the reason entry up on every call instead of through a slot. No query function, no entry,
// or a null text all give "".
std::string NvApiLoader::StartProblem()
{
    auto problem =
        m_pQueryInterface
            ? reinterpret_cast<Korvax_GetStartProblem_t>(m_pQueryInterface(nvid::Korvax_GetStartProblem))
            : nullptr;
    const char* text = problem ? problem() : nullptr;
    return text ? text : "";
}

// Only the first problem is kept and shown; any later one is dropped from both standard error and
// Problem().
void NvApiLoader::Report(const std::string& text)
{
    if (m_bReported)
        return;
    m_bReported = true;
    m_strProblem = text;
    if (m_bPrintProblem)
        std::fprintf(stderr, "korvax: %s\n", text.c_str());
}

// Bypasses the slot cache: each call asks the driver again, and the id need not belong to any
// slot.
void* NvApiLoader::QueryInterface(NvU32 id)
{
    if (Load() != NVAPI_OK)
        return nullptr;
    return m_pQueryInterface(id);
}

// An entry is looked up on its slot's first use and the result kept, a null one too. A missing
// operation then gives NVAPI_NO_IMPLEMENTATION every later time without asking the driver again.
// *fn is null whenever the status is not NVAPI_OK.
NvAPI_Status NvApiLoader::Resolve(Slot slot, void** fn)
{
    *fn = nullptr;
    NvAPI_Status status = Load();
    if (status != NVAPI_OK)
        return status;
    // slot is an enum value below kSlotCount, so it stays inside m_entries.
    Entry& entry = m_entries[slot];
    if (!entry.bLookedUp) {
        entry.pFn = m_pQueryInterface(kSlotIds[slot]);
        entry.bLookedUp = true;
    }
    *fn = entry.pFn;
    return entry.pFn ? NVAPI_OK : NVAPI_NO_IMPLEMENTATION;
}

// Each operation: resolve its entry, then call it with the caller's arguments.
#define KORVAX_NVAPI_CALL(slot, type, ...)                                                                   \
    type fn = nullptr;                                                                                       \
    NvAPI_Status status = Get(slot, &fn);                                                                    \
    return status != NVAPI_OK ? status : fn(__VA_ARGS__)

// Load has already called the initialise entry once; this calls it again through its own slot.
NvAPI_Status NvApiLoader::NvAPI_Initialize()
{
    KORVAX_NVAPI_CALL(kInitialize, NvAPI_Initialize_t);
}
NvAPI_Status NvApiLoader::NvAPI_GetErrorMessage(NvAPI_Status s, NvAPI_ShortString text)
{
    KORVAX_NVAPI_CALL(kGetErrorMessage, NvAPI_GetErrorMessage_t, s, text);
}
// Written out instead of through the macro so that a failed enumeration can be reported.
NvAPI_Status NvApiLoader::NvAPI_EnumPhysicalGPUs(NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS],
                                                 NvU32* count)
{
    NvAPI_EnumPhysicalGPUs_t fn = nullptr;
    NvAPI_Status status = Get(kEnumPhysicalGPUs, &fn);
    if (status != NVAPI_OK)
        return status;
    status = fn(handles, count);
    // A driver that started but finds no card: the user learns why (when the driver knows) once.
    if (status != NVAPI_OK) {
        std::string problem = StartProblem();
        // Report writes only when nothing was reported before, so this line appears at most once
        // per loader, and not at all after an earlier problem.
        Report(problem.empty() ? "the driver " + m_strPath + " found no NVIDIA card" : problem);
    }
    return status;
}
NvAPI_Status NvApiLoader::NvAPI_EnumNvidiaDisplayHandle(NvU32 index, NvDisplayHandle* handle)
{
    KORVAX_NVAPI_CALL(kEnumNvidiaDisplayHandle, NvAPI_EnumNvidiaDisplayHandle_t, index, handle);
}
NvAPI_Status NvApiLoader::NvAPI_GetDisplayDriverVersion(NvDisplayHandle display,
                                                        NV_DISPLAY_DRIVER_VERSION* version)
{
    KORVAX_NVAPI_CALL(kGetDisplayDriverVersion, NvAPI_GetDisplayDriverVersion_t, display, version);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetFullName(NvPhysicalGpuHandle gpu, NvAPI_ShortString name)
{
    KORVAX_NVAPI_CALL(kGetFullName, NvAPI_GPU_GetFullName_t, gpu, name);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetPCIIdentifiers(NvPhysicalGpuHandle gpu, NvU32* deviceId,
                                                      NvU32* subSystemId, NvU32* revisionId,
                                                      NvU32* extDeviceId)
{
    KORVAX_NVAPI_CALL(kGetPCIIdentifiers, NvAPI_GPU_GetPCIIdentifiers_t, gpu, deviceId, subSystemId,
                      revisionId, extDeviceId);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetVbiosVersionString(NvPhysicalGpuHandle gpu, NvAPI_ShortString text)
{
    KORVAX_NVAPI_CALL(kGetVbiosVersionString, NvAPI_GPU_GetVbiosVersionString_t, gpu, text);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetPhysicalFrameBufferSize(NvPhysicalGpuHandle gpu, NvU32* sizeKb)
{
    KORVAX_NVAPI_CALL(kGetPhysicalFrameBufferSize, NvAPI_GPU_GetPhysicalFrameBufferSize_t, gpu, sizeKb);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetRamType(NvPhysicalGpuHandle gpu, NvU32* type)
{
    KORVAX_NVAPI_CALL(kGetRamType, NvAPI_GPU_GetRamType_t, gpu, type);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetFBWidthAndLocation(NvPhysicalGpuHandle gpu, NvU32* width,
                                                          NvU32* location)
{
    KORVAX_NVAPI_CALL(kGetFBWidthAndLocation, NvAPI_GPU_GetFBWidthAndLocation_t, gpu, width, location);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetGpuCoreCount(NvPhysicalGpuHandle gpu, NvU32* count)
{
    KORVAX_NVAPI_CALL(kGetGpuCoreCount, NvAPI_GPU_GetGpuCoreCount_t, gpu, count);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetBusId(NvPhysicalGpuHandle gpu, NvU32* busId)
{
    KORVAX_NVAPI_CALL(kGetBusId, NvAPI_GPU_GetBusId_t, gpu, busId);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetBusSlotId(NvPhysicalGpuHandle gpu, NvU32* slotId)
{
    KORVAX_NVAPI_CALL(kGetBusSlotId, NvAPI_GPU_GetBusSlotId_t, gpu, slotId);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetAllClockFrequencies(NvPhysicalGpuHandle gpu,
                                                           NV_GPU_CLOCK_FREQUENCIES* clocks)
{
    KORVAX_NVAPI_CALL(kGetAllClockFrequencies, NvAPI_GPU_GetAllClockFrequencies_t, gpu, clocks);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetPerfClocks(NvPhysicalGpuHandle gpu, NvU32 level,
                                                  NV_GPU_PERF_CLOCKS* clocks)
{
    KORVAX_NVAPI_CALL(kGetPerfClocks, NvAPI_GPU_GetPerfClocks_t, gpu, level, clocks);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetCurrentPstate(NvPhysicalGpuHandle gpu, NvU32* pstate)
{
    KORVAX_NVAPI_CALL(kGetCurrentPstate, NvAPI_GPU_GetCurrentPstate_t, gpu, pstate);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetPstatesInfo(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    KORVAX_NVAPI_CALL(kGetPstatesInfo, NvAPI_GPU_GetPstatesInfo_t, gpu, info);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_SetPstates(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    KORVAX_NVAPI_CALL(kSetPstates, NvAPI_GPU_SetPstates_t, gpu, info);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetPstates20(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES20_INFO* info)
{
    KORVAX_NVAPI_CALL(kGetPstates20, NvAPI_GPU_GetPstates20_t, gpu, info);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_SetPstates20(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES20_INFO* info)
{
    KORVAX_NVAPI_CALL(kSetPstates20, NvAPI_GPU_SetPstates20_t, gpu, info);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetThermalSettings(NvPhysicalGpuHandle gpu, NvU32 sensorIndex,
                                                       NV_GPU_THERMAL_SETTINGS* settings)
{
    KORVAX_NVAPI_CALL(kGetThermalSettings, NvAPI_GPU_GetThermalSettings_t, gpu, sensorIndex, settings);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_GetCoolerSettings(NvPhysicalGpuHandle gpu, NvU32 coolerIndex,
                                                      NV_GPU_COOLER_SETTINGS* settings)
{
    KORVAX_NVAPI_CALL(kGetCoolerSettings, NvAPI_GPU_GetCoolerSettings_t, gpu, coolerIndex, settings);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_SetCoolerLevels(NvPhysicalGpuHandle gpu, NvU32 coolerIndex,
                                                    NV_GPU_COOLER_LEVELS* levels)
{
    KORVAX_NVAPI_CALL(kSetCoolerLevels, NvAPI_GPU_SetCoolerLevels_t, gpu, coolerIndex, levels);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_ClientPowerPoliciesGetInfo(NvPhysicalGpuHandle gpu,
                                                               NV_GPU_POWER_POLICIES_INFO* info)
{
    KORVAX_NVAPI_CALL(kPowerPoliciesGetInfo, NvAPI_GPU_ClientPowerPoliciesGetInfo_t, gpu, info);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_ClientPowerPoliciesGetStatus(NvPhysicalGpuHandle gpu,
                                                                 NV_GPU_POWER_POLICIES_STATUS* st)
{
    KORVAX_NVAPI_CALL(kPowerPoliciesGetStatus, NvAPI_GPU_ClientPowerPoliciesGetStatus_t, gpu, st);
}
NvAPI_Status NvApiLoader::NvAPI_GPU_ClientPowerPoliciesSetStatus(NvPhysicalGpuHandle gpu,
                                                                 NV_GPU_POWER_POLICIES_STATUS* st)
{
    KORVAX_NVAPI_CALL(kPowerPoliciesSetStatus, NvAPI_GPU_ClientPowerPoliciesSetStatus_t, gpu, st);
}
// The DRS operations below are used by SetFrameRateTarget in this order: create, load, base
// profile, set, save, destroy.
NvAPI_Status NvApiLoader::NvAPI_DRS_CreateSession(NvDRSSessionHandle* session)
{
    KORVAX_NVAPI_CALL(kDrsCreateSession, NvAPI_DRS_CreateSession_t, session);
}
NvAPI_Status NvApiLoader::NvAPI_DRS_LoadSettings(NvDRSSessionHandle session)
{
    KORVAX_NVAPI_CALL(kDrsLoadSettings, NvAPI_DRS_LoadSettings_t, session);
}
NvAPI_Status NvApiLoader::NvAPI_DRS_GetBaseProfile(NvDRSSessionHandle session, NvDRSProfileHandle* profile)
{
    KORVAX_NVAPI_CALL(kDrsGetBaseProfile, NvAPI_DRS_GetBaseProfile_t, session, profile);
}
NvAPI_Status NvApiLoader::NvAPI_DRS_SetSetting(NvDRSSessionHandle session, NvDRSProfileHandle profile,
                                               NVDRS_SETTING* setting)
{
    KORVAX_NVAPI_CALL(kDrsSetSetting, NvAPI_DRS_SetSetting_t, session, profile, setting);
}
NvAPI_Status NvApiLoader::NvAPI_DRS_SaveSettings(NvDRSSessionHandle session)
{
    KORVAX_NVAPI_CALL(kDrsSaveSettings, NvAPI_DRS_SaveSettings_t, session);
}
NvAPI_Status NvApiLoader::NvAPI_DRS_DestroySession(NvDRSSessionHandle session)
{
    KORVAX_NVAPI_CALL(kDrsDestroySession, NvAPI_DRS_DestroySession_t, session);
}

#undef KORVAX_NVAPI_CALL
