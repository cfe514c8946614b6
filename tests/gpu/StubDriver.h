// What the small test driver libraries share: one GPU, one settings session and its profile, and the
// entries that answer them plainly, and the lookup of an entry table by interface id.
#pragma once

#include "driver/api/DriverEntry.h"

namespace stub {

inline char g_gpu, g_session, g_profile;

inline NvAPI_Status Ok()
{
    return NVAPI_OK;
}
inline NvAPI_Status Pstate(NvPhysicalGpuHandle, NvU32* p)
{
    *p = 0;
    return NVAPI_OK;
}
inline NvAPI_Status Session(NvDRSSessionHandle* s)
{
    *s = reinterpret_cast<NvDRSSessionHandle>(&g_session);
    return NVAPI_OK;
}
inline NvAPI_Status SessionOnly(NvDRSSessionHandle)
{
    return NVAPI_OK;
}
inline NvAPI_Status Profile(NvDRSSessionHandle, NvDRSProfileHandle* p)
{
    *p = reinterpret_cast<NvDRSProfileHandle>(&g_profile);
    return NVAPI_OK;
}
inline NvAPI_Status Setting(NvDRSSessionHandle, NvDRSProfileHandle, NVDRS_SETTING*)
{
    return NVAPI_OK;
}

} // namespace stub
