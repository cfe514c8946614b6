// The simulated driver's thermal, cooler and power-policy entries.
#include "driver/sim/SimEntries.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sim {
namespace {

NvAPI_Status SimGetThermalSettings(NvPhysicalGpuHandle gpu, NvU32 sensorIndex,
                                   NV_GPU_THERMAL_SETTINGS* settings)
{
    GpuCall c(nvid::GPU_GetThermalSettings, gpu, drv::VersionOf(settings));
    drv::ReadRecord<NV_GPU_THERMAL_SETTINGS> r(
        c.status, settings, {NV_GPU_THERMAL_SETTINGS_VER_1, NV_GPU_THERMAL_SETTINGS_VER_2});
    if (r.Failed())
        return r.status;
    if (sensorIndex != 0 && sensorIndex != NVAPI_THERMAL_TARGET_ALL)
        return NVAPI_INVALID_ARGUMENT;
    r.Zero();
    settings->count = 1;
    settings->sensor[0].controller = 1; // the GPU's internal sensor
    settings->sensor[0].defaultMinTemp = 0;
    settings->sensor[0].defaultMaxTemp = 127;
    settings->sensor[0].currentTemp = c.card->TemperatureC();
    settings->sensor[0].target = 1; // GPU
    return NVAPI_OK;
}

NvAPI_Status SimGetCoolerSettings(NvPhysicalGpuHandle gpu, NvU32 coolerIndex,
                                  NV_GPU_COOLER_SETTINGS* settings)
{
    GpuCall c(nvid::GPU_GetCoolerSettings, gpu, drv::VersionOf(settings));
    drv::ReadRecord<NV_GPU_COOLER_SETTINGS> r(
        c.status, settings,
        {NV_GPU_COOLER_SETTINGS_VER_3, NV_GPU_COOLER_SETTINGS_VER_1, NV_GPU_COOLER_SETTINGS_VER_1_BIG});
    if (r.Failed())
        return r.status;
    if (coolerIndex != 0 && coolerIndex != NVAPI_COOLER_TARGET_ALL)
        return NVAPI_INVALID_ARGUMENT;
    r.Zero(r.Word() & 0xFFFF); // only the size the version word gives is written
    const CardModel& s = c.card->Model();
    settings->count = 1;
    auto& f = settings->cooler0;
    f.type = 1;       // fan
    f.controller = 2; // internal
    f.defaultMinLevel = f.currentMinLevel = s.fanMin;
    f.defaultMaxLevel = f.currentMaxLevel = s.fanMax;
    f.currentLevel = c.card->FanLevel();
    f.defaultPolicy = NVAPI_COOLER_POLICY_AUTO;
    f.currentPolicy = c.card->Settings().fanPolicy;
    f.target = 1; // GPU
    f.controlType = 1;
    f.active = 1;
    return NVAPI_OK;
}

NvAPI_Status SimSetCoolerLevels(NvPhysicalGpuHandle gpu, NvU32 coolerIndex, NV_GPU_COOLER_LEVELS* levels)
{
    GpuCall c(nvid::GPU_SetCoolerLevels, gpu, drv::VersionOf(levels));
    Driver& d = c.d;
    drv::WriteCall w(c.status, "SetCoolerLevels gpu=" + std::to_string(c.index));
    w.Accept(levels, {NV_GPU_COOLER_LEVELS_VER_BIG, NV_GPU_COOLER_LEVELS_VER_SMALL});
    if (levels)
        w.text += " level=" + std::to_string(levels->cooler[0].level) +
                  " policy=" + std::to_string(levels->cooler[0].policy);
    NvAPI_Status& status = w.status; // the checks below narrow it
    if (w.Check(coolerIndex == 0 || coolerIndex == NVAPI_COOLER_TARGET_ALL, NVAPI_INVALID_ARGUMENT)) {
        NvU32 policy = levels->cooler[0].policy;
        NvU32 level = levels->cooler[0].level;
        const CardModel& s = c.card->Model();
        if (policy != NVAPI_COOLER_POLICY_MANUAL && policy != NVAPI_COOLER_POLICY_AUTO)
            status = NVAPI_INVALID_ARGUMENT;
        else if (policy == NVAPI_COOLER_POLICY_MANUAL && (level < s.fanMin || level > s.fanMax))
            status = NVAPI_INVALID_ARGUMENT;
        else if (!c.card->FanIgnoresCommands()) { // a broken fan takes the command and does nothing
            c.card->Settings().fanPolicy = policy;
            if (policy == NVAPI_COOLER_POLICY_MANUAL)
                c.card->Settings().fanManualLevel = level;
            d.SaveState(c.index);
        }
    }
    return FinishWrite(nvid::GPU_SetCoolerLevels, c.index, w);
}

// ---- Power policies ------------------------------------------------------------------------------

NvAPI_Status SimPowerGetInfo(NvPhysicalGpuHandle gpu, NV_GPU_POWER_POLICIES_INFO* info)
{
    GpuCall c(nvid::GPU_ClientPowerPoliciesGetInfo, gpu, drv::VersionOf(info));
    drv::ReadRecord<NV_GPU_POWER_POLICIES_INFO> r(c.status, info, {NV_GPU_POWER_POLICIES_INFO_VER});
    if (r.Failed())
        return r.status;
    const CardModel& s = c.card->Model();
    if (!s.offsetFamily)
        return NVAPI_NOT_SUPPORTED;
    r.Zero();
    info->valid = s.powerInfoValid ? 1 : 0;
    info->count = 1;
    info->entries[0].policyId = 0;
    info->entries[0].minPower = s.powerMin;
    info->entries[0].defaultPower = s.powerDefault;
    info->entries[0].maxPower = s.powerMax;
    return NVAPI_OK;
}

NvAPI_Status SimPowerGetStatus(NvPhysicalGpuHandle gpu, NV_GPU_POWER_POLICIES_STATUS* status)
{
    GpuCall c(nvid::GPU_ClientPowerPoliciesGetStatus, gpu, drv::VersionOf(status));
    drv::ReadRecord<NV_GPU_POWER_POLICIES_STATUS> r(c.status, status, {NV_GPU_POWER_POLICIES_STATUS_VER});
    if (r.Failed())
        return r.status;
    if (!c.card->Model().offsetFamily)
        return NVAPI_NOT_SUPPORTED;
    if (status->count > NV_POWER_POLICIES_MAX_ENTRIES)
        return NVAPI_INVALID_ARGUMENT;
    r.Zero();
    status->count = 1;
    status->entries[0].policyId = 0;
    status->entries[0].power = c.card->Settings().powerTarget;
    return NVAPI_OK;
}

NvAPI_Status SimPowerSetStatus(NvPhysicalGpuHandle gpu, NV_GPU_POWER_POLICIES_STATUS* st)
{
    GpuCall c(nvid::GPU_ClientPowerPoliciesSetStatus, gpu, drv::VersionOf(st));
    Driver& d = c.d;
    drv::WriteCall w(c.status, "ClientPowerPoliciesSetStatus gpu=" + std::to_string(c.index));
    w.Accept(st, {NV_GPU_POWER_POLICIES_STATUS_VER});
    NvAPI_Status& status = w.status; // the checks below narrow it
    if (st) {
        NvU32 n = Clamp(st->count, NV_POWER_POLICIES_MAX_ENTRIES);
        for (NvU32 i = 0; i < n; ++i)
            w.text += " policy=" + std::to_string(st->entries[i].policyId) +
                      " target=" + std::to_string(st->entries[i].power);
    }
    if (status == NVAPI_OK && !c.card->Model().offsetFamily)
        status = NVAPI_NOT_SUPPORTED;
    if (status == NVAPI_OK && (st->count == 0 || st->count > NV_POWER_POLICIES_MAX_ENTRIES))
        status = NVAPI_INVALID_ARGUMENT;
    if (status == NVAPI_OK) {
        const CardModel& s = c.card->Model();
        NvU32 target = c.card->Settings().powerTarget;
        for (NvU32 i = 0; i < st->count && status == NVAPI_OK; ++i) {
            NvU32 p = st->entries[i].power;
            if (st->entries[i].policyId != 0 || p < s.powerMin || p > s.powerMax)
                status = NVAPI_INVALID_ARGUMENT;
            else
                target = p;
        }
        if (status == NVAPI_OK) {
            c.card->Settings().powerTarget = target;
            d.SaveState(c.index);
        }
    }
    return FinishWrite(nvid::GPU_ClientPowerPoliciesSetStatus, c.index, w);
}

} // namespace

void* CoolingEntry(NvU32 id)
{
    switch (id) {
    case nvid::GPU_GetThermalSettings:
        return Entry(&SimGetThermalSettings);
    case nvid::GPU_GetCoolerSettings:
        return Entry(&SimGetCoolerSettings);
    case nvid::GPU_SetCoolerLevels:
        return Entry(&SimSetCoolerLevels);
    case nvid::GPU_ClientPowerPoliciesGetInfo:
        return Entry(&SimPowerGetInfo);
    case nvid::GPU_ClientPowerPoliciesGetStatus:
        return Entry(&SimPowerGetStatus);
    case nvid::GPU_ClientPowerPoliciesSetStatus:
        return Entry(&SimPowerSetStatus);
    default:
        return nullptr;
    }
}

} // namespace sim
