// A driver library with the quirks of real drivers that the GPU operations must take as they come:
// a pstates table that lists no voltage entries (the record's first entry still holds a value), and
// a settings session that saves but will not close. A private id hands the last table sent back.
#include "tests/gpu/StubDriver.h"

#include <cstring>

namespace {

NV_GPU_PERF_PSTATES_INFO_V2 g_sent;
int g_sends;

NvAPI_Status EnumGpus(NvPhysicalGpuHandle h[NVAPI_MAX_PHYSICAL_GPUS], NvU32* count)
{
    h[0] = reinterpret_cast<NvPhysicalGpuHandle>(&stub::g_gpu);
    *count = 1;
    return NVAPI_OK;
}
NvAPI_Status Pstates(NvPhysicalGpuHandle, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    if (info->version != NV_GPU_PERF_PSTATES_INFO_VER2)
        return NVAPI_INCOMPATIBLE_STRUCT_VERSION;
    std::memset(info, 0, sizeof(*info));
    info->version = NV_GPU_PERF_PSTATES_INFO_VER2;
    info->numPstates = 1;
    info->numClocks = 1;
    info->numVoltages = 0;
    info->pstates[0].pstateId = 0;
    info->pstates[0].clocks[0].domainId = NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS;
    info->pstates[0].clocks[0].freq = 500000;
    info->pstates[0].voltages[0].mvolt = 950;
    return NVAPI_OK;
}
NvAPI_Status SetPstates(NvPhysicalGpuHandle, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    g_sent = *info;
    ++g_sends;
    return NVAPI_OK;
}
NvAPI_Status Destroy(NvDRSSessionHandle)
{
    return NVAPI_ERROR;
}
const NV_GPU_PERF_PSTATES_INFO_V2* LastSent(int* sends)
{
    *sends = g_sends;
    return &g_sent;
}

} // namespace

constexpr unsigned kLastSentId = 0x7E570002;

const drv::EntryRow kEntries[] = {
    {nvid::Initialize, drv::Entry(&stub::Ok)},
    {nvid::EnumPhysicalGPUs, drv::Entry(&EnumGpus)},
    {nvid::GPU_GetCurrentPstate, drv::Entry(&stub::Pstate)},
    {nvid::GPU_GetPstatesInfo, drv::Entry(&Pstates)},
    {nvid::GPU_SetPstates, drv::Entry(&SetPstates)},
    {nvid::DRS_CreateSession, drv::Entry(&stub::Session)},
    {nvid::DRS_LoadSettings, drv::Entry(&stub::SessionOnly)},
    {nvid::DRS_SaveSettings, drv::Entry(&stub::SessionOnly)},
    {nvid::DRS_DestroySession, drv::Entry(&Destroy)},
    {nvid::DRS_GetBaseProfile, drv::Entry(&stub::Profile)},
    {nvid::DRS_SetSetting, drv::Entry(&stub::Setting)},
    {kLastSentId, drv::Entry(&LastSent)},
};

extern "C" __attribute__((visibility("default"))) void* nvapi_QueryInterface(unsigned id)
{
    return drv::FindEntry(kEntries, id);
}
