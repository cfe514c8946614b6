// A driver library that answers every call with the most extreme counts a record can carry, so
// tests can show GpuControl never reads or writes outside a record nor trusts a count blindly.
#include "tests/gpu/StubDriver.h"

#include <cstring>

namespace {

// The largest value a 32-bit count can hold.
constexpr NvU32 kHuge = 0xFFFFFFFF;

NvAPI_Status ErrorMessage(NvAPI_Status, NvAPI_ShortString text)
{
    std::memset(text, 'x', NVAPI_SHORT_STRING_MAX); // no terminator: the caller must add one
    return NVAPI_OK;
}
// Fills every slot of the array but reports 1000 GPUs, more than the array has. A caller that
// believes the count would index past the array.
NvAPI_Status EnumGpus(NvPhysicalGpuHandle h[NVAPI_MAX_PHYSICAL_GPUS], NvU32* count)
{
    for (int i = 0; i < NVAPI_MAX_PHYSICAL_GPUS; ++i)
        h[i] = reinterpret_cast<NvPhysicalGpuHandle>(&stub::g_gpu);
    *count = 1000;
    return NVAPI_OK;
}
// Each call succeeds and gives a handle whatever the index. A loop over displays ends only at a
// bound the caller sets.
NvAPI_Status EnumDisplay(NvU32, NvDisplayHandle* h)
{
    *h = reinterpret_cast<NvDisplayHandle>(&stub::g_gpu); // never ends
    return NVAPI_OK;
}
// All four PCI identifiers are the maximum value at once.
NvAPI_Status Pci(NvPhysicalGpuHandle, NvU32* d, NvU32* s, NvU32* r, NvU32* e)
{
    *d = *s = *r = *e = kHuge;
    return NVAPI_OK;
}
NvAPI_Status Word(NvPhysicalGpuHandle, NvU32* v)
{
    *v = kHuge;
    return NVAPI_OK;
}
NvAPI_Status Clocks(NvPhysicalGpuHandle, NV_GPU_CLOCK_FREQUENCIES* c)
{
    // Only the domain array is cleared; the rest of the caller's record is left as it was passed
    // in.
    std::memset(&c->domain, 0, sizeof(c->domain)); // every clock 0
    return NVAPI_OK;
}
NvAPI_Status Perf(NvPhysicalGpuHandle, NvU32, NV_GPU_PERF_CLOCKS* p)
{
    // No levels, but a clock count far above any array the record can carry.
    p->numLevels = 0;
    p->numClocks = kHuge;
    return NVAPI_OK;
}
NvAPI_Status Pstates(NvPhysicalGpuHandle, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    // The version is kept because the memset wipes it. A VER1 request clears only the V1 size, so
    // a V1-sized buffer is not written past its end.
    NvU32 version = info->version;
    std::memset(info, 0,
                version == NV_GPU_PERF_PSTATES_INFO_VER1 ? sizeof(NV_GPU_PERF_PSTATES_INFO_V1)
                                                         : sizeof(*info));
    info->version = version;
    info->numPstates = info->numClocks = kHuge;
    // numVoltages is set only when VER2 was asked for.
    if (version == NV_GPU_PERF_PSTATES_INFO_VER2)
        info->numVoltages = kHuge;
    return NVAPI_OK;
}
NvAPI_Status SetPstates(NvPhysicalGpuHandle, NV_GPU_PERF_PSTATES_INFO_V2*)
{
    return NVAPI_OK;
}
NvAPI_Status Pstates20(NvPhysicalGpuHandle, NV_GPU_PERF_PSTATES20_INFO* info)
{
    std::memset(info, 0, sizeof(*info));
    // All three counts are set to the maximum on an otherwise zeroed record.
    info->numPstates = info->numClocks = info->numBaseVoltages = kHuge;
    return NVAPI_OK;
}
NvAPI_Status SetPstates20(NvPhysicalGpuHandle, NV_GPU_PERF_PSTATES20_INFO*)
{
    return NVAPI_OK;
}
NvAPI_Status Thermal(NvPhysicalGpuHandle, NvU32, NV_GPU_THERMAL_SETTINGS* t)
{
    // A maximum sensor count and a temperature at absolute zero.
    t->count = kHuge;
    t->sensor[0].currentTemp = -273;
    return NVAPI_OK;
}
NvAPI_Status Cooler(NvPhysicalGpuHandle, NvU32, NV_GPU_COOLER_SETTINGS* c)
{
    c->count = kHuge;
    // Both the cooler count and the current level are set to the maximum.
    c->cooler0.currentLevel = kHuge;
    return NVAPI_OK;
}
NvAPI_Status SetCooler(NvPhysicalGpuHandle, NvU32, NV_GPU_COOLER_LEVELS*)
{
    return NVAPI_OK;
}
NvAPI_Status PowerInfo(NvPhysicalGpuHandle, NV_GPU_POWER_POLICIES_INFO* p)
{
    // The record is marked valid with a count of 255.
    p->valid = 1;
    p->count = 255;
    return NVAPI_OK;
}
NvAPI_Status PowerStatus(NvPhysicalGpuHandle, NV_GPU_POWER_POLICIES_STATUS* s)
{
    s->count = 255;
    return NVAPI_OK;
}

} // namespace

// Maps each interface id to its entry. The getters give extreme values, the setters accept
// anything, and the settings session entries come from the plain stubs.
const drv::EntryRow kEntries[] = {
    {nvid::Initialize, drv::Entry(&stub::Ok)},
    {nvid::GetErrorMessage, drv::Entry(&ErrorMessage)},
    {nvid::EnumPhysicalGPUs, drv::Entry(&EnumGpus)},
    {nvid::EnumNvidiaDisplayHandle, drv::Entry(&EnumDisplay)},
    {nvid::GPU_GetPCIIdentifiers, drv::Entry(&Pci)},
    {nvid::GPU_GetRamType, drv::Entry(&Word)},
    {nvid::GPU_GetAllClockFrequencies, drv::Entry(&Clocks)},
    {nvid::GPU_GetPerfClocks, drv::Entry(&Perf)},
    {nvid::GPU_GetCurrentPstate, drv::Entry(&stub::Pstate)},
    {nvid::GPU_GetPstatesInfo, drv::Entry(&Pstates)},
    {nvid::GPU_SetPstates, drv::Entry(&SetPstates)},
    {nvid::GPU_GetPstates20, drv::Entry(&Pstates20)},
    {nvid::GPU_SetPstates20, drv::Entry(&SetPstates20)},
    {nvid::GPU_GetThermalSettings, drv::Entry(&Thermal)},
    {nvid::GPU_GetCoolerSettings, drv::Entry(&Cooler)},
    {nvid::GPU_SetCoolerLevels, drv::Entry(&SetCooler)},
    {nvid::GPU_ClientPowerPoliciesGetInfo, drv::Entry(&PowerInfo)},
    {nvid::GPU_ClientPowerPoliciesGetStatus, drv::Entry(&PowerStatus)},
    {nvid::GPU_ClientPowerPoliciesSetStatus, drv::Entry(&PowerStatus)},
    {nvid::DRS_CreateSession, drv::Entry(&stub::Session)},
    {nvid::DRS_LoadSettings, drv::Entry(&stub::SessionOnly)},
    {nvid::DRS_GetBaseProfile, drv::Entry(&stub::Profile)},
    {nvid::DRS_SetSetting, drv::Entry(&stub::Setting)},
    {nvid::DRS_SaveSettings, drv::Entry(&stub::SessionOnly)},
    {nvid::DRS_DestroySession, drv::Entry(&stub::SessionOnly)},
};

// The exported lookup hands the table search each id GpuControl asks for.
extern "C" __attribute__((visibility("default"))) void* nvapi_QueryInterface(unsigned id)
{
    return drv::FindEntry(kEntries, id);
}
