// The bridge's temperature, fan and power entries. Fan writes go to every fan of the card; power
// is shown in per-cent-mille of the card's default limit, and a target is clamped to its limits.
#include "driver/api/RecordFill.h"
#include "driver/nvml/HelperClient.h"
#include "driver/nvml/NvmlBridge.h"

#include <algorithm>

namespace nvml {
namespace {

// Accepts version 1 or 2 of the record and exposes one sensor, the GPU core temperature. A failed
// NVML read returns that read's status, and the record is left as the caller gave it.
NvAPI_Status BridgeGetThermalSettings(NvPhysicalGpuHandle gpu, NvU32 sensorIndex,
                                      NV_GPU_THERMAL_SETTINGS* settings)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_THERMAL_SETTINGS> r(
        c.status, settings, {NV_GPU_THERMAL_SETTINGS_VER_1, NV_GPU_THERMAL_SETTINGS_VER_2});
    if (r.Failed())
        return r.status;
    // Only sensor 0 or the all-sensors target is answered, because NVML is asked for a single
    // reading. Any other index is rejected before NVML is called.
    if (sensorIndex != 0 && sensorIndex != NVAPI_THERMAL_TARGET_ALL)
        return NVAPI_INVALID_ARGUMENT;
    unsigned int celsius = 0;
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetTemperature, c.device, NVML_TEMPERATURE_GPU, &celsius))
        return s;
    // Zeroing first leaves every field FillThermal does not set at 0. A reading above 255 is
    // reported as 255, so 260 gives 255.
    drv::FillThermal(r.Zero(), static_cast<NvS32>(std::min(celsius, 255u)));
    return NVAPI_OK;
}

// Reports the whole card as one cooler. The level is fan 0's speed and the policy is fan 0's
// policy; the fan range comes from the bridge's fan shape.
NvAPI_Status BridgeGetCoolerSettings(NvPhysicalGpuHandle gpu, NvU32 coolerIndex,
                                     NV_GPU_COOLER_SETTINGS* settings)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_COOLER_SETTINGS> r(
        c.status, settings,
        {NV_GPU_COOLER_SETTINGS_VER_3, NV_GPU_COOLER_SETTINGS_VER_1, NV_GPU_COOLER_SETTINGS_VER_1_BIG});
    if (r.Failed())
        return r.status;
    if (coolerIndex != 0 && coolerIndex != NVAPI_COOLER_TARGET_ALL)
        return NVAPI_INVALID_ARGUMENT;
    const Bridge::FanShape fans = c.b.ReadFanShape(c.index);
    // The fan count is checked before any speed is read, so a card with no fans never reaches the
    // fan calls.
    if (fans.count == 0)
        return NVAPI_NOT_SUPPORTED; // a passively cooled card
    unsigned int level = 0;
    // Only fan 0 is read. A failure here ends the call with the NVML status and leaves the record
    // unzeroed.
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetFanSpeed_v2, c.device, 0u, &level))
        return s;
    // The policy call's result is not checked. If it fails, the preset value stays and the answer
    // shows automatic.
    nvmlFanControlPolicy_t policy = NVML_FAN_POLICY_TEMPERATURE_CONTINOUS_SW;
    Call(c.nvml.nvmlDeviceGetFanControlPolicy_v2, c.device, 0u, &policy);
    r.Zero(r.Word() & 0xFFFF); // only the size the version word gives is written
    // A speed above 100 is shown as 100, so 105 gives 100. Only NVML's manual policy maps to
    // manual, and every other policy reads as automatic.
    drv::FillCooler(settings, fans.min, fans.max, std::min(level, 100u),
                    policy == NVML_FAN_POLICY_MANUAL ? NVAPI_COOLER_POLICY_MANUAL : NVAPI_COOLER_POLICY_AUTO);
    return NVAPI_OK;
}

// A manual level goes to every fan; automatic hands every fan back to the driver's curve.
NvAPI_Status BridgeSetCoolerLevels(NvPhysicalGpuHandle gpu, NvU32 coolerIndex, NV_GPU_COOLER_LEVELS* levels)
{
    // Takes the policy and level from the first cooler entry only and applies them to every fan.
    // Each later step is guarded by w.Ok(), so once a check fails no fan is written.
    GpuCall c(gpu);
    drv::WriteCall w(c.status, "SetCoolerLevels");
    if (!w.Accept(levels, {NV_GPU_COOLER_LEVELS_VER_BIG, NV_GPU_COOLER_LEVELS_VER_SMALL}))
        return w.status;
    NvU32 policy = levels->cooler[0].policy;
    NvU32 level = levels->cooler[0].level;
    w.Check(coolerIndex == 0 || coolerIndex == NVAPI_COOLER_TARGET_ALL, NVAPI_INVALID_ARGUMENT);
    w.Check(policy == NVAPI_COOLER_POLICY_MANUAL || policy == NVAPI_COOLER_POLICY_AUTO,
            NVAPI_INVALID_ARGUMENT);
    // The fan shape is read only while the checks so far pass; after a failure an empty shape
    // stands in and no fan is written.
    const Bridge::FanShape shape = w.Ok() ? c.b.ReadFanShape(c.index) : Bridge::FanShape{};
    // A manual level must lie in the card's fan range, ends included. With min 30 and max 100, a
    // level of 20 gives NVAPI_INVALID_ARGUMENT; an automatic request ignores the level.
    if (w.Ok() && policy == NVAPI_COOLER_POLICY_MANUAL)
        w.Check(level >= shape.min && level <= shape.max, NVAPI_INVALID_ARGUMENT);
    unsigned int fans = w.Ok() ? shape.count : 0;
    // fans is forced to 0 after an earlier failure, so this check applies only when everything so
    // far succeeded. A card with no fans then gives NVAPI_NOT_SUPPORTED.
    w.Check(!w.Ok() || fans > 0, NVAPI_NOT_SUPPORTED);
    // The loop stops at the first fan whose write fails. Earlier fans keep the new setting and
    // later fans are not touched.
    for (unsigned int fan = 0; w.Ok() && fan < fans; ++fan) {
        const bool manual = policy == NVAPI_COOLER_POLICY_MANUAL;
        // The helper is tried first; when it returns a status, that status is taken. Only when it
        // returns nothing is NVML called directly for that fan.
        if (auto viaHelper = manual ? HelperClient::SetFanSpeed(c.nvml, c.device, fan, level)
                                    : HelperClient::SetFanAutomatic(c.nvml, c.device, fan))
            w.status = *viaHelper;
        else
            w.status = manual ? Call(c.nvml.nvmlDeviceSetFanSpeed_v2, c.device, fan,
                                     static_cast<unsigned int>(level))
                              : Call(c.nvml.nvmlDeviceSetDefaultFanSpeed_v2, c.device, fan);
    }
    return w.status;
}

// The power limits in milliwatts; 0 with all three, or the failure.
struct PowerLimits
{
    unsigned int min = 0, max = 0, def = 0;
};
// Reads the constraints and then the default limit. If the constraints fail, the default is not
// read and all three fields stay 0.
NvAPI_Status ReadPowerLimits(const GpuCall& c, PowerLimits* limits)
{
    if (NvAPI_Status s =
            Call(c.nvml.nvmlDeviceGetPowerManagementLimitConstraints, c.device, &limits->min, &limits->max))
        return s;
    return Call(c.nvml.nvmlDeviceGetPowerManagementDefaultLimit, c.device, &limits->def);
}

// Reports the lowest, default and highest limits in per-cent-mille of the default. The lower and
// upper constraints are ordered with min and max, so a pair that NVML gives reversed still shows
// low then high.
NvAPI_Status BridgePowerGetInfo(NvPhysicalGpuHandle gpu, NV_GPU_POWER_POLICIES_INFO* info)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_POWER_POLICIES_INFO> r(c.status, info, {NV_GPU_POWER_POLICIES_INFO_VER});
    if (r.Failed())
        return r.status;
    PowerLimits limits;
    if (NvAPI_Status s = ReadPowerLimits(c, &limits))
        return s;
    // Without a default limit there is no 100 %: the answer says it holds nothing valid.
    drv::FillPowerInfo(r.Zero(), limits.def != 0, PowerPcm(std::min(limits.min, limits.max), limits.def),
                       PowerPcm(limits.def, limits.def),
                       PowerPcm(std::max(limits.min, limits.max), limits.def));
    return NVAPI_OK;
}

NvAPI_Status BridgePowerGetStatus(NvPhysicalGpuHandle gpu, NV_GPU_POWER_POLICIES_STATUS* status)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_POWER_POLICIES_STATUS> r(c.status, status, {NV_GPU_POWER_POLICIES_STATUS_VER});
    if (r.Failed())
        return r.status;
    // The caller's count is checked against the record's capacity before the record is zeroed.
    if (status->count > NV_POWER_POLICIES_MAX_ENTRIES)
        return NVAPI_INVALID_ARGUMENT;
    unsigned int def = 0, limit = 0;
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetPowerManagementDefaultLimit, c.device, &def))
        return s;
    // A default of 0 gives no base for a percentage, so the call ends before the current limit is
    // read.
    if (def == 0)
        return NVAPI_NOT_SUPPORTED;
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetPowerManagementLimit, c.device, &limit))
        return s;
    // The status reports the limit in force, not the power being drawn.
    drv::FillPowerStatus(r.Zero(), PowerPcm(limit, def));
    return NVAPI_OK;
}

// Sets the power limit from the last entry the caller lists, converted from per-cent-mille of the
// default to milliwatts within the card's constraints. The first entry must be policy 0, and there
// must be one to the maximum number of entries.
NvAPI_Status BridgePowerSetStatus(NvPhysicalGpuHandle gpu, NV_GPU_POWER_POLICIES_STATUS* st)
{
    GpuCall c(gpu);
    drv::WriteCall w(c.status, "ClientPowerPoliciesSetStatus");
    if (!w.Accept(st, {NV_GPU_POWER_POLICIES_STATUS_VER}))
        return w.status;
    w.Check(st->count >= 1 && st->count <= NV_POWER_POLICIES_MAX_ENTRIES && st->entries[0].policyId == 0,
            NVAPI_INVALID_ARGUMENT);
    PowerLimits limits;
    if (w.Ok())
        w.status = ReadPowerLimits(c, &limits);
    // The write runs only when the limits were read and the default is non-zero.
    if (w.Check(limits.def != 0, NVAPI_NOT_SUPPORTED)) {
        // With count 2, entries[1] is the power applied. The helper is tried first, and NVML is
        // called only when the helper returns nothing.
        const unsigned int mw =
            PowerMilliWatt(st->entries[st->count - 1].power, limits.def, limits.min, limits.max);
        const auto viaHelper = HelperClient::SetPowerLimit(c.nvml, c.device, mw);
        w.status = viaHelper ? *viaHelper : Call(c.nvml.nvmlDeviceSetPowerManagementLimit, c.device, mw);
    }
    return w.status;
}

} // namespace

// Maps a driver function id to the bridge function that answers it. The table is built once, on
// the first call.
void* CoolingEntry(NvU32 id)
{
    static const drv::EntryRow rows[] = {
        {nvid::GPU_GetThermalSettings, drv::Entry(&BridgeGetThermalSettings)},
        {nvid::GPU_GetCoolerSettings, drv::Entry(&BridgeGetCoolerSettings)},
        {nvid::GPU_SetCoolerLevels, drv::Entry(&BridgeSetCoolerLevels)},
        {nvid::GPU_ClientPowerPoliciesGetInfo, drv::Entry(&BridgePowerGetInfo)},
        {nvid::GPU_ClientPowerPoliciesGetStatus, drv::Entry(&BridgePowerGetStatus)},
        {nvid::GPU_ClientPowerPoliciesSetStatus, drv::Entry(&BridgePowerSetStatus)},
    };
    return drv::FindEntry(rows, id);
}

} // namespace nvml
