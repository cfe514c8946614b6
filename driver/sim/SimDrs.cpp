// The simulated driver's driver-settings entries: sessions on the base profile, kept in its file.
#include "driver/sim/SimEntries.h"

#include <string>

namespace sim {
namespace {

// Maps a handle back to its slot by its address in g_sessionTokens. A handle outside the array, or
// one whose slot is closed, gives nullptr, so a destroyed session's handle stops working.
Driver::DrsSession* Session(NvDRSSessionHandle handle, int* slot = nullptr)
{
    int i = TokenIndex(handle, g_sessionTokens);
    if (i < 0 || !Driver::Instance().drs[i].open)
        return nullptr;
    if (slot)
        *slot = i;
    return &Driver::Instance().drs[i];
}

// Common opening of every driver-settings call: a missing initialise comes first, then any
// injected fault for the interface. versionWord only matters to version-mode faults.
NvAPI_Status DrsStart(NvU32 id, NvU32 versionWord = 0)
{
    Driver& d = Driver::Instance();
    if (!d.Initialized())
        return NVAPI_API_NOT_INITIALIZED;
    return d.Fault(id, versionWord);
}

NvAPI_Status SimDrsCreateSession(NvDRSSessionHandle* session)
{
    if (NvAPI_Status s = DrsStart(nvid::DRS_CreateSession))
        return s;
    if (!session)
        return NVAPI_INVALID_ARGUMENT;
    Driver& d = Driver::Instance();
    // Takes the first closed slot and clears it, so no values or loaded flag carry over from a
    // session destroyed earlier. With all 16 slots open the call fails.
    for (int i = 0; i < Driver::kMaxDrsSessions; ++i) {
        if (!d.drs[i].open) {
            d.drs[i] = Driver::DrsSession{};
            d.drs[i].open = true;
            *session = reinterpret_cast<NvDRSSessionHandle>(&g_sessionTokens[i]);
            return NVAPI_OK;
        }
    }
    return NVAPI_ERROR; // too many open sessions
}

NvAPI_Status SimDrsLoadSettings(NvDRSSessionHandle session)
{
    if (NvAPI_Status s = DrsStart(nvid::DRS_LoadSettings))
        return s;
    Driver::DrsSession* s = Session(session);
    if (!s)
        return NVAPI_INVALID_HANDLE;
    // LoadBaseProfile clears the map before reading, so loading again drops any unsaved changes
    // made in this session.
    Driver::Instance().LoadBaseProfile(s->values);
    s->loaded = true;
    return NVAPI_OK;
}

NvAPI_Status SimDrsGetBaseProfile(NvDRSSessionHandle session, NvDRSProfileHandle* profile)
{
    if (NvAPI_Status s = DrsStart(nvid::DRS_GetBaseProfile))
        return s;
    int slot = -1;
    Driver::DrsSession* s = Session(session, &slot);
    if (!s)
        return NVAPI_INVALID_HANDLE;
    if (!profile)
        return NVAPI_INVALID_ARGUMENT;
    // The profile handle uses the same slot index as its session, which lets SimDrsSetSetting
    // check that the two belong together.
    if (!s->loaded)
        return NVAPI_ERROR; // settings not loaded into this session
    *profile = reinterpret_cast<NvDRSProfileHandle>(&g_profileTokens[slot]);
    return NVAPI_OK;
}

NvAPI_Status SimDrsSetSetting(NvDRSSessionHandle session, NvDRSProfileHandle profile, NVDRS_SETTING* setting)
{
    Driver& d = Driver::Instance();
    // The setting's version word goes to the fault check, and 0 is used when setting is null.
    NvAPI_Status status = DrsStart(nvid::DRS_SetSetting, setting ? setting->version : 0);
    std::string text = "DRS_SetSetting";
    if (setting)
        text += " ver=" + drv::Hex(setting->version) + " setting=" + drv::Hex(setting->settingId) +
                " type=" + std::to_string(setting->settingType) +
                " value=" + drv::Hex(setting->currentValue.u32Value);
    // Each check below runs only while the status is still OK, so the first failure is the one
    // returned and logged. The log line is written on every path once the driver is initialised,
    // failures included.
    int slot = -1;
    Driver::DrsSession* s = Session(session, &slot);
    if (status == NVAPI_OK && (!s || TokenIndex(profile, g_profileTokens) != slot))
        status = NVAPI_INVALID_HANDLE;
    if (status == NVAPI_OK && !setting)
        status = NVAPI_INVALID_ARGUMENT;
    if (status == NVAPI_OK && setting->version != NVDRS_SETTING_VER)
        status = NVAPI_INCOMPATIBLE_STRUCT_VERSION;
    if (status == NVAPI_OK && setting->settingType != NVDRS_DWORD_TYPE)
        status = NVAPI_NOT_SUPPORTED; // only DWORD settings are simulated
    // The value lives only in this session's map until SimDrsSaveSettings writes it out.
    if (status == NVAPI_OK)
        s->values[setting->settingId] = setting->currentValue.u32Value;
    if (d.Initialized())
        d.LogWrite(nvid::DRS_SetSetting, -1, status, text);
    return status;
}

NvAPI_Status SimDrsSaveSettings(NvDRSSessionHandle session)
{
    Driver& d = Driver::Instance();
    NvAPI_Status status = DrsStart(nvid::DRS_SaveSettings);
    Driver::DrsSession* s = Session(session);
    if (status == NVAPI_OK && !s)
        status = NVAPI_INVALID_HANDLE;
    // Only a loaded session may save. Saving writes the whole map over the file, and an unloaded
    // session's map holds only its own settings, not those already in the file.
    if (status == NVAPI_OK && !s->loaded)
        status = NVAPI_ERROR;
    if (status == NVAPI_OK && !d.SaveBaseProfile(s->values))
        status = NVAPI_ERROR;
    if (d.Initialized())
        d.LogWrite(nvid::DRS_SaveSettings, -1, status, "DRS_SaveSettings");
    return status;
}

NvAPI_Status SimDrsDestroySession(NvDRSSessionHandle session)
{
    if (NvAPI_Status s = DrsStart(nvid::DRS_DestroySession))
        return s;
    // Resetting the slot closes it, so afterwards both this session handle and the profile handle
    // of the same slot fail their checks.
    Driver::DrsSession* s = Session(session);
    if (!s)
        return NVAPI_INVALID_HANDLE;
    *s = Driver::DrsSession{};
    return NVAPI_OK;
}

} // namespace

// Answers the driver-settings interface ids with their entries; any other id gives nullptr.
void* DrsEntry(NvU32 id)
{
    static const drv::EntryRow rows[] = {
        {nvid::DRS_CreateSession, drv::Entry(&SimDrsCreateSession)},
        {nvid::DRS_LoadSettings, drv::Entry(&SimDrsLoadSettings)},
        {nvid::DRS_GetBaseProfile, drv::Entry(&SimDrsGetBaseProfile)},
        {nvid::DRS_SetSetting, drv::Entry(&SimDrsSetSetting)},
        {nvid::DRS_SaveSettings, drv::Entry(&SimDrsSaveSettings)},
        {nvid::DRS_DestroySession, drv::Entry(&SimDrsDestroySession)},
    };
    return drv::FindEntry(rows, id);
}

} // namespace sim
