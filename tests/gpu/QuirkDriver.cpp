// A driver library with the quirks of real drivers that the GPU operations must take as they come:
// a pstates table that lists no voltage entries (the record's first entry still holds a value), and
// a settings session that saves but will not close. A private id hands the last table sent back.
#include "driver/api/NvApiRecords.h"

#include <cstring>

namespace {

char g_gpu, g_session, g_profile;
NV_GPU_PERF_PSTATES_INFO_V2 g_sent;
int g_sends;

NvAPI_Status Ok()
{
    return NVAPI_OK;
}
NvAPI_Status EnumGpus(NvPhysicalGpuHandle h[NVAPI_MAX_PHYSICAL_GPUS], NvU32* count)
{
    h[0] = reinterpret_cast<NvPhysicalGpuHandle>(&g_gpu);
    *count = 1;
    return NVAPI_OK;
}
NvAPI_Status Pstate(NvPhysicalGpuHandle, NvU32* p)
{
    *p = 0;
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
NvAPI_Status Session(NvDRSSessionHandle* s)
{
    *s = reinterpret_cast<NvDRSSessionHandle>(&g_session);
    return NVAPI_OK;
}
NvAPI_Status SessionOnly(NvDRSSessionHandle)
{
    return NVAPI_OK;
}
NvAPI_Status Destroy(NvDRSSessionHandle)
{
    return NVAPI_ERROR;
}
NvAPI_Status Profile(NvDRSSessionHandle, NvDRSProfileHandle* p)
{
    *p = reinterpret_cast<NvDRSProfileHandle>(&g_profile);
    return NVAPI_OK;
}
NvAPI_Status Setting(NvDRSSessionHandle, NvDRSProfileHandle, NVDRS_SETTING*)
{
    return NVAPI_OK;
}
const NV_GPU_PERF_PSTATES_INFO_V2* LastSent(int* sends)
{
    *sends = g_sends;
    return &g_sent;
}

template <typename F> void* E(F f)
{
    return reinterpret_cast<void*>(f);
}

} // namespace

constexpr unsigned kLastSentId = 0x7E570002;

extern "C" __attribute__((visibility("default"))) void* nvapi_QueryInterface(unsigned id)
{
    switch (id) {
    case nvid::Initialize:
        return E(&Ok);
    case nvid::EnumPhysicalGPUs:
        return E(&EnumGpus);
    case nvid::GPU_GetCurrentPstate:
        return E(&Pstate);
    case nvid::GPU_GetPstatesInfo:
        return E(&Pstates);
    case nvid::GPU_SetPstates:
        return E(&SetPstates);
    case nvid::DRS_CreateSession:
        return E(&Session);
    case nvid::DRS_LoadSettings:
    case nvid::DRS_SaveSettings:
        return E(&SessionOnly);
    case nvid::DRS_DestroySession:
        return E(&Destroy);
    case nvid::DRS_GetBaseProfile:
        return E(&Profile);
    case nvid::DRS_SetSetting:
        return E(&Setting);
    case kLastSentId:
        return E(&LastSent);
    default:
        return nullptr;
    }
}
