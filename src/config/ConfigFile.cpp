// Start-up routines of the per-card configuration file.
#include "config/ConfigFile.h"

#include "config/IniFile.h"
#include "platform/os/PrivateProfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace config {
namespace {

void Copy(char (&field)[kIniTextSize], const char* text)
{
    std::snprintf(field, sizeof field, "%s", text);
}

// The scratch key record, zeroed and named for one step.
IniKey& PrepareKey(IniFile& ini, const char* section, const char* key, int value = 0)
{
    std::memset(&ini.m_key, 0, sizeof ini.m_key);
    Copy(ini.m_key.szSection, section);
    Copy(ini.m_key.szKey, key);
    ini.m_key.nValue = value;
    return ini.m_key;
}

int ReadFlag(IniFile& ini, const char* key)
{
    ini.ReadKey(PrepareKey(ini, kSectionKorv, key));
    return ini.m_key.nValue == 1 ? 1 : 0;
}

// A value section still as the first start wrote it before the card was read: every key 0 (or
// missing). No card's own values are all 0 (its clocks, its power target), so such a section was
// never filled: a first start ended (killed, a power cut) between creating the file and storing
// the card's values.
bool NeverFilled(IniFile& ini, bool offsetFamily, const char* section)
{
    IniSection rec = offsetFamily ? OffsetSectionRecord(section) : ClockSectionRecord(section);
    if ((offsetFamily ? ini.ReadOffsetSection(rec) : ini.ReadClockSection(rec)) != 0)
        return false;
    for (int slot = 0; slot < kIniSlots; ++slot)
        if (rec.szKey[slot][0] && rec.nValue[slot] != 0)
            return false;
    return true;
}

// A configuration file that cannot be used (a link, a FIFO, one over 1 MB) is moved aside at start,
// and the user is told once, here and in a notice, which file and why.
void SetAsideUnusableFile(IniFile& ini, const StartupHooks& hooks)
{
    const std::string path = ini.FullPath();
    const os::SetAside aside = os::SetAsideUnusableProfile(path);
    if (aside.strWhy.empty())
        return;
    // Standard error gets the full paths; the notice, which has room for a few words, the names.
    const auto nameOf = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
    std::string line, notice;
    if (!aside.strAside.empty()) {
        line = "the configuration file " + path + " was set aside as " + aside.strAside + ": " +
               aside.strWhy + "; settings start afresh";
        notice = nameOf(path) + " was set aside as " + nameOf(aside.strAside) + ": " + aside.strWhy + ".";
    } else {
        line = "the configuration file " + path + " cannot be used: " + aside.strWhy +
               ", and it could not be moved aside (" + std::strerror(aside.nError) +
               "); settings are not saved";
        notice = nameOf(path) + " cannot be used: " + aside.strWhy + ". Settings are not saved.";
    }
    std::fprintf(stderr, "korvax: %s\n", line.c_str());
    if (hooks.showMessage)
        hooks.showMessage(notice.c_str());
}

void InitConfig(bool offsetFamily, const char* cfgFile, WORD deviceId, StartupOptions& options,
                const StartupHooks& hooks)
{
    IniFile ini(cfgFile);
    SetAsideUnusableFile(ini, hooks);
    // A missing file leaves the zeroed record, so its integer is 0: a first start.
    ini.ReadKey(PrepareKey(ini, kSectionKorv, "Initialized"));
    if (ini.m_key.nValue == 1) {
        options.bAutoOverClock = ReadFlag(ini, "AutoOverClock");
        options.bStartupMinimize = ReadFlag(ini, "StartupMinimize");
        options.bSynchronize = ReadFlag(ini, "Synchronize");
        // A first start that never stored the card's values is finished now: the caller stores
        // them again (SaveDefaults* fills only the sections never filled), before "Start_OC" is
        // applied at start.
        const bool unfinished = NeverFilled(ini, offsetFamily, kSectionDefault) ||
                                NeverFilled(ini, offsetFamily, kSectionStartOC);
        options.bCfgInitialized = unfinished ? 0 : 1;
        return;
    }

    options.bAutoOverClock = 0;
    options.bStartupMinimize = 0;
    options.bCfgInitialized = 0;
    // The whole file in one read-modify-write: the keys and line breaks of one write each, in their
    // order, but a killed or failing start leaves the old file or the new one, never a part of it.
    ini.BeginBatch();
    ini.WriteKey(PrepareKey(ini, kSectionKorv, "GPUDID", deviceId), 16, false);
    ini.WriteKey(PrepareKey(ini, kSectionKorv, "Initialized", 1), 10, false);
    ini.WriteKey(PrepareKey(ini, kSectionKorv, "Synchronize", 1), 10, false);
    ini.WriteKey(PrepareKey(ini, kSectionKorv, "AutoOverClock", 0), 10, false);
    ini.WriteKey(PrepareKey(ini, kSectionKorv, "StartupMinimize", 0), 10, false);
    ini.WriteKey(PrepareKey(ini, kSectionWindowsStartup, "AutoRun", 0), 10, true);

    const char* const sections[] = {kSectionDefault, kSectionStartOC, kProfileSections[0],
                                    kProfileSections[1], kProfileSections[2]};
    IniSection rec = offsetFamily ? OffsetSectionRecord("") : ClockSectionRecord("");
    const int count = static_cast<int>(sizeof sections / sizeof sections[0]);
    for (int i = 0; i < count; ++i) {
        Copy(rec.szSection, sections[i]);
        if (offsetFamily)
            ini.WriteOffsetSection(rec, true);
        else // the clock family's last profile gets no line break after it
            ini.WriteClockSection(rec, i != count - 1);
    }
    const bool created = ini.CommitBatch() == 0;

    int registered = hooks.registerAutoRun ? hooks.registerAutoRun() : 1;
    if (registered != 0 && hooks.showMessage)
        hooks.showMessage(kMsgAutoRunFail);
    // A file that could not be created gets no lone "AutoRun" key either: the user is told once that
    // the configuration was not saved, and the next start is a first start again.
    const bool saved =
        created && ini.WriteKey(PrepareKey(ini, kSectionWindowsStartup, "AutoRun", registered == 0 ? 1 : 0),
                                10, false) == 0;
    if (!saved) {
        // The notice's text is fixed; why, and that the file is as it was, goes to standard error.
        const int err = os::LastProfileWriteError();
        std::fprintf(stderr, "korvax: %s was not written (%s); it is as it was\n", ini.FullPath().c_str(),
                     err == EWOULDBLOCK ? "another copy of the program kept it locked"
                     : err              ? std::strerror(err)
                                        : "no configuration folder");
        if (hooks.showMessage)
            hooks.showMessage(kMsgSaveAutoRunFail);
    }
}

} // namespace

std::string CfgFileName(WORD deviceId)
{
    char name[32];
    std::snprintf(name, sizeof name, "Korv_DID%04X.cfg", static_cast<unsigned>(deviceId));
    return name;
}

IniSection OffsetSectionRecord(const char* section)
{
    IniSection rec;
    std::memset(&rec, 0, sizeof rec);
    Copy(rec.szSection, section);
    Copy(rec.szKey[kSlotCoreOffset], "CoreOffset");
    Copy(rec.szKey[kSlotMemOffset], "MemOffset");
    Copy(rec.szKey[kSlotPower], "Power");
    Copy(rec.szKey[kSlotFanSpeed], "FanSpeed");
    Copy(rec.szKey[kSlotFanMode], "FanMode");
    Copy(rec.szKey[kSlotFrame], "Frame");
    return rec;
}

IniSection ClockSectionRecord(const char* section)
{
    IniSection rec;
    std::memset(&rec, 0, sizeof rec);
    Copy(rec.szSection, section);
    Copy(rec.szKey[kSlotShaderClock], "ShaderClock");
    Copy(rec.szKey[kSlotEngineClock], "EngineClock");
    Copy(rec.szKey[kSlotMemoryClock], "MemoryClock");
    Copy(rec.szKey[kSlotFanSpeed], "FanSpeed");
    Copy(rec.szKey[kSlotFanMode], "FanMode");
    Copy(rec.szKey[kSlotEngineShaderLock], "EngineShaderLock");
    Copy(rec.szKey[kSlotNVVDD], "NVVDD");
    return rec;
}

void InitConfigOffset(const char* cfgFile, WORD deviceId, StartupOptions& options, const StartupHooks& hooks)
{
    InitConfig(true, cfgFile, deviceId, options, hooks);
}

void InitConfigClock(const char* cfgFile, WORD deviceId, StartupOptions& options, const StartupHooks& hooks)
{
    InitConfig(false, cfgFile, deviceId, options, hooks);
}

namespace {

// "Default" with a line break after it, then "Start_OC": those of the two never filled (both, on a
// first start; one, when an earlier first start was cut short and the user has since stored a
// start-up record).
int SaveDefaults(bool offsetFamily, const char* cfgFile, IniSection rec)
{
    IniFile ini(cfgFile);
    const bool fillDefault = NeverFilled(ini, offsetFamily, kSectionDefault);
    const bool fillStartOC = NeverFilled(ini, offsetFamily, kSectionStartOC);
    ini.BeginBatch();
    if (fillDefault) {
        Copy(rec.szSection, kSectionDefault);
        offsetFamily ? ini.WriteOffsetSection(rec, true) : ini.WriteClockSection(rec, true);
    }
    if (fillStartOC) {
        Copy(rec.szSection, kSectionStartOC);
        offsetFamily ? ini.WriteOffsetSection(rec, false) : ini.WriteClockSection(rec, false);
    }
    return ini.CommitBatch();
}

} // namespace

int SaveDefaultsOffset(const char* cfgFile, const DefaultRows& rows)
{
    IniSection rec = OffsetSectionRecord(kSectionDefault);
    rec.nValue[kSlotCoreOffset] = rows.nRow1;
    rec.nValue[kSlotMemOffset] = rows.nRow2;
    rec.nValue[kSlotPower] = rows.nRow4;
    rec.nValue[kSlotFanSpeed] = rows.nRow5;
    rec.nValue[kSlotFanMode] = rows.bFanAuto != 1 ? 1 : 0;
    rec.nValue[kSlotFrame] = 0; // the frame target is not part of the card's own values
    return SaveDefaults(true, cfgFile, rec);
}

int SaveDefaultsClock(const char* cfgFile, const DefaultRows& rows)
{
    IniSection rec = ClockSectionRecord(kSectionDefault);
    rec.nValue[kSlotEngineClock] = rows.nRow1;
    rec.nValue[kSlotShaderClock] = rows.nRow2;
    rec.nValue[kSlotMemoryClock] = rows.nRow3;
    rec.nValue[kSlotNVVDD] = rows.nRow4;
    rec.nValue[kSlotFanSpeed] = rows.nRow5;
    rec.nValue[kSlotFanMode] = rows.bFanAuto != 1 ? 1 : 0;
    rec.nValue[kSlotEngineShaderLock] = 1;
    return SaveDefaults(false, cfgFile, rec);
}

} // namespace config
