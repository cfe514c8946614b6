// The simulated driver's thermal, cooler and power-policy entries.
#include "driver/sim/SimEntries.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sim {
namespace {

// Accepts versions 1 and 2 and answers only for sensor 0 or the all-sensors target, filling the
// card's current temperature.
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
    drv::FillThermal(r.Zero(), c.card->TemperatureC());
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
    // Only cooler 0 or the all-coolers target is answered; the card is modeled with one cooler.
    if (coolerIndex != 0 && coolerIndex != NVAPI_COOLER_TARGET_ALL)
        return NVAPI_INVALID_ARGUMENT;
    r.Zero(r.Word() & 0xFFFF); // only the size the version word gives is written
    const CardModel& s = c.card->Model();
    // Reports the model's fan limits with the fan's current level and the stored policy.
    drv::FillCooler(settings, s.fanMin, s.fanMax, c.card->FanLevel(), c.card->Settings().fanPolicy);
    return NVAPI_OK;
}

// Sets the fan policy and, for manual, its level for the single cooler. The log text is built even
// when the call then fails, and when the card ignores fan commands the call still succeeds with
// nothing stored.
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
        // Only manual and auto policies are accepted; other values fail the call.
        if (policy != NVAPI_COOLER_POLICY_MANUAL && policy != NVAPI_COOLER_POLICY_AUTO)
            status = NVAPI_INVALID_ARGUMENT;
        else if (policy == NVAPI_COOLER_POLICY_MANUAL && (level < s.fanMin || level > s.fanMax))
            status = NVAPI_INVALID_ARGUMENT;
        else if (!c.card->FanIgnoresCommands()) { // a broken fan takes the command and does nothing
            c.card->Settings().fanPolicy = policy;
            // Switching to auto keeps the last manual level in the settings.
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
    // Offset-family cards only; fills the model's valid flag and its minimum, default and maximum
    // power.
    GpuCall c(nvid::GPU_ClientPowerPoliciesGetInfo, gpu, drv::VersionOf(info));
    drv::ReadRecord<NV_GPU_POWER_POLICIES_INFO> r(c.status, info, {NV_GPU_POWER_POLICIES_INFO_VER});
    if (r.Failed())
        return r.status;
    const CardModel& s = c.card->Model();
    if (!s.offsetFamily)
        return NVAPI_NOT_SUPPORTED;
    drv::FillPowerInfo(r.Zero(), s.powerInfoValid, s.powerMin, s.powerDefault, s.powerMax);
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
    // A count above the array size fails the call before anything is written.
    if (status->count > NV_POWER_POLICIES_MAX_ENTRIES)
        return NVAPI_INVALID_ARGUMENT;
    // Reports the power target as applied to the card.
    drv::FillPowerStatus(r.Zero(), c.card->Settings().powerTarget);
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
        // Logged entries use the clamped count, so an out-of-range count is still logged without
        // reading past the array.
        for (NvU32 i = 0; i < n; ++i)
            w.text += " policy=" + std::to_string(st->entries[i].policyId) +
                      " target=" + std::to_string(st->entries[i].power);
    }
    if (status == NVAPI_OK && !c.card->Model().offsetFamily)
        status = NVAPI_NOT_SUPPORTED;
    // An empty list and a count above the array size both fail the call.
    if (status == NVAPI_OK && (st->count == 0 || st->count > NV_POWER_POLICIES_MAX_ENTRIES))
        status = NVAPI_INVALID_ARGUMENT;
    if (status == NVAPI_OK) {
        const CardModel& s = c.card->Model();
        NvU32 target = c.card->Settings().powerTarget;
        // Each entry must be policy 0 and lie within the model's inclusive power range, otherwise
        // the whole call fails. When several entries are valid, the last one sets the target:
        // entries of 90000 then 110000 store 110000.
        for (NvU32 i = 0; i < st->count && status == NVAPI_OK; ++i) {
            NvU32 p = st->entries[i].power;
            if (st->entries[i].policyId != 0 || p < s.powerMin || p > s.powerMax)
                status = NVAPI_INVALID_ARGUMENT;
            else
                target = p;
        }
        // The target is stored and saved only when every entry passes, so a bad entry leaves the
        // earlier target in place.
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
    // The table is a static local, built on the first lookup; each interface id names one entry of
    // this file.
    static const drv::EntryRow rows[] = {
        {nvid::GPU_GetThermalSettings, drv::Entry(&SimGetThermalSettings)},
        {nvid::GPU_GetCoolerSettings, drv::Entry(&SimGetCoolerSettings)},
        {nvid::GPU_SetCoolerLevels, drv::Entry(&SimSetCoolerLevels)},
        {nvid::GPU_ClientPowerPoliciesGetInfo, drv::Entry(&SimPowerGetInfo)},
        {nvid::GPU_ClientPowerPoliciesGetStatus, drv::Entry(&SimPowerGetStatus)},
        {nvid::GPU_ClientPowerPoliciesSetStatus, drv::Entry(&SimPowerSetStatus)},
    };
    return drv::FindEntry(rows, id);
}

} // namespace sim
