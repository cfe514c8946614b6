// GpuControl: temperature, fan, power target and the driver-wide frame-rate target.
#include "gpu/GpuControl.h"
#include "gpu/GpuTrace.h"

#include <cstdio>
#include <cstring>
#include <memory>

// Tries the newer thermal record first, then the older one, building a fresh record for each try
// so nothing from a failed call carries over. On success the first sensor's current temperature
// goes to both the caller and m_nTemperature, and 0 is returned. Each failure zeroes both and
// writes a trace line; 1 means no version was accepted.
int GpuControl::GetTemperature(int& temperature, int gpu)
{
    const NvU32 versions[] = {NV_GPU_THERMAL_SETTINGS_VER_2, NV_GPU_THERMAL_SETTINGS_VER_1};
    for (NvU32 version : versions) {
        NV_GPU_THERMAL_SETTINGS settings = {};
        settings.version = version;
        RecordWithText(
            m_pDriver->NvAPI_GPU_GetThermalSettings(Handle(gpu), NVAPI_THERMAL_TARGET_ALL, &settings));
        if (m_nStatus == NVAPI_OK) {
            temperature = m_nTemperature = settings.sensor[0].currentTemp;
            return 0;
        }
        temperature = m_nTemperature = 0;
        GpuTrace("Get current state  %s\n", m_szError);
    }
    return 1;
}

// Fills the caller's record, trying versions in the listed order and stopping at the first the
// driver accepts. The record is not cleared between tries: only its version and the three cooler0
// levels are rewritten, so after a return of 1 the other fields hold whatever the last call left.
int GpuControl::GetCoolerSettings(NV_GPU_COOLER_SETTINGS* settings, int gpu)
{
    const NvU32 versions[] = {NV_GPU_COOLER_SETTINGS_VER_3, NV_GPU_COOLER_SETTINGS_VER_1,
                              NV_GPU_COOLER_SETTINGS_VER_1_BIG};
    for (NvU32 version : versions) {
        settings->version = version;
        RecordWithText(
            m_pDriver->NvAPI_GPU_GetCoolerSettings(Handle(gpu), NVAPI_COOLER_TARGET_ALL, settings));
        if (m_nStatus == NVAPI_OK)
            return 0;
        // What the panel shows for an unreadable fan: level 0 within 0-100 %.
        settings->cooler0.currentLevel = 0;
        settings->cooler0.defaultMinLevel = 0;
        settings->cooler0.defaultMaxLevel = 100;
        GpuTrace("Get current state  %s\n", m_szError);
    }
    return 1;
}

// A failed read returns 0, the same as a fan really at level 0, and leaves m_nFanLevel as it was.
int GpuControl::GetFanLevel()
{
    if (GetCoolerSettings(&m_coolerSettings, static_cast<int>(m_nCurGpu)) != 0)
        return 0;
    m_nFanLevel = static_cast<NvS32>(m_coolerSettings.cooler0.currentLevel);
    return m_nFanLevel;
}

// Only the first cooler's level and policy are filled, sent with NVAPI_COOLER_TARGET_ALL.
// m_nFanLevel follows only a write the driver accepts; 1 means every version was refused.
int GpuControl::SetFanLevel(int policy, int level, int gpu)
{
    // Drivers differ in the record size they take; the small record is tried twice.
    const NvU32 versions[] = {NV_GPU_COOLER_LEVELS_VER_BIG, NV_GPU_COOLER_LEVELS_VER_SMALL,
                              NV_GPU_COOLER_LEVELS_VER_SMALL};
    for (NvU32 version : versions) {
        NV_GPU_COOLER_LEVELS levels = {};
        levels.version = version;
        levels.cooler[0].level = static_cast<NvU32>(level);
        levels.cooler[0].policy = static_cast<NvU32>(policy);
        RecordWithText(
            Written(m_pDriver->NvAPI_GPU_SetCoolerLevels(Handle(gpu), NVAPI_COOLER_TARGET_ALL, &levels)));
        if (m_nStatus == NVAPI_OK) {
            m_nFanLevel = level;
            return 0;
        }
    }
    return 1;
}

// Reads through Handle(-1), whatever gpu is current. Returns 1 when either driver call fails or
// the info is not valid; a failed status call still leaves min, default and max written.
int GpuControl::GetPowerTarget(GpuPerfInfo* info)
{
    NvPhysicalGpuHandle h = Handle(-1);
    NV_GPU_POWER_POLICIES_INFO policies = {};
    policies.version = NV_GPU_POWER_POLICIES_INFO_VER;
    if (m_pDriver->NvAPI_GPU_ClientPowerPoliciesGetInfo(h, &policies) != NVAPI_OK || !policies.valid)
        return 1;
    // The driver's count is clamped to the record's room: with room for 4 and a reported 6,
    // entries 0 to 3 are read. With no entries the three limits are left untouched.
    NvU32 count =
        policies.count > NV_POWER_POLICIES_MAX_ENTRIES ? NV_POWER_POLICIES_MAX_ENTRIES : policies.count;
    if (count > 0) {
        const auto& last = policies.entries[count - 1];
        info->nPowerMin = last.minPower;
        info->nPowerDefault = last.defaultPower;
        info->nPowerMax = last.maxPower;
    }

    NV_GPU_POWER_POLICIES_STATUS status = {};
    status.version = NV_GPU_POWER_POLICIES_STATUS_VER;
    status.count = static_cast<NvU8>(count);
    for (NvU32 i = 0; i < count; ++i)
        status.entries[i].policyId = policies.entries[i].policyId;
    if (m_pDriver->NvAPI_GPU_ClientPowerPoliciesGetStatus(h, &status) != NVAPI_OK)
        return 1;
    NvU32 answered =
        status.count > NV_POWER_POLICIES_MAX_ENTRIES ? NV_POWER_POLICIES_MAX_ENTRIES : status.count;
    // The target comes from the last answered entry, matching the limits taken from the last info
    // entry. With none answered, nPowerTarget keeps its old value and 0 is still returned.
    if (answered > 0)
        info->nPowerTarget = status.entries[answered - 1].power;
    return 0;
}

// The info call only checks that the card reports valid policies. A single entry, policy id 0 with
// no flags, then carries info.nPowerTarget, the only field of info read.
int GpuControl::SetPowerTarget(GpuPerfInfo info, int gpu)
{
    NvPhysicalGpuHandle h = Handle(gpu);
    NV_GPU_POWER_POLICIES_INFO policies = {};
    policies.version = NV_GPU_POWER_POLICIES_INFO_VER;
    if (m_pDriver->NvAPI_GPU_ClientPowerPoliciesGetInfo(h, &policies) != NVAPI_OK || !policies.valid)
        return 1;

    NV_GPU_POWER_POLICIES_STATUS status = {};
    status.version = NV_GPU_POWER_POLICIES_STATUS_VER;
    status.count = 1;
    status.entries[0].policyId = 0;
    status.entries[0].flags = 0;
    status.entries[0].power = info.nPowerTarget;
    return Written(m_pDriver->NvAPI_GPU_ClientPowerPoliciesSetStatus(h, &status)) == NVAPI_OK ? 0 : 1;
}

// Writes the limit into the base profile, so it applies driver-wide, and saves it. Every failure
// after the session opens goes through fail, which closes the session and returns 1.
int GpuControl::SetFrameRateTarget(unsigned int frameRate)
{
    NvDRSSessionHandle session = nullptr;
    if (m_pDriver->NvAPI_DRS_CreateSession(&session) != NVAPI_OK)
        return 1;
    // A session once opened is always closed again, also when a later step fails.
    auto fail = [&] {
        m_pDriver->NvAPI_DRS_DestroySession(session);
        return 1;
    };
    if (m_pDriver->NvAPI_DRS_LoadSettings(session) != NVAPI_OK)
        return fail();
    NvDRSProfileHandle profile = nullptr;
    if (m_pDriver->NvAPI_DRS_GetBaseProfile(session, &profile) != NVAPI_OK)
        return fail();

    auto setting = std::make_unique<NVDRS_SETTING>();
    std::memset(setting.get(), 0, sizeof(*setting));
    setting->version = NVDRS_SETTING_VER;
    setting->settingId = NVDRS_FRAME_RATE_LIMIT_ID;
    setting->settingType = NVDRS_DWORD_TYPE;
    // The stored value is frameRate plus NVDRS_FRAME_RATE_LIMIT_ENABLE: 60 becomes 60 + that
    // constant, and a frameRate near the top of the unsigned range wraps.
    setting->currentValue.u32Value =
        static_cast<NvU32>(frameRate + NVDRS_FRAME_RATE_LIMIT_ENABLE); // mod 2^32
    if (Written(m_pDriver->NvAPI_DRS_SetSetting(session, profile, setting.get())) != NVAPI_OK)
        return fail();
    if (Written(m_pDriver->NvAPI_DRS_SaveSettings(session)) != NVAPI_OK)
        return fail();
    // The setting is saved: a session that will not close does not undo that.
    m_pDriver->NvAPI_DRS_DestroySession(session);
    return 0;
}
