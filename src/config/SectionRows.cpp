// Reading a value section into the rows.
#include "config/SectionRows.h"

#include "config/ConfigFile.h"
#include "config/IniFile.h"

namespace config {

// A file that cannot be read leaves the record as ClockSectionRecord zeroed it, and a missing key
// reads as "0", so either case ends in the kMsgClockZero refusal below with the rows untouched.
const char* ReadClockRows(const char* cfgFile, const char* section, SendRows& rows)
{
    IniFile ini(cfgFile);
    IniSection rec = ClockSectionRecord(section);
    ini.ReadClockSection(rec);
    if (rec.nValue[kSlotEngineClock] == 0 || rec.nValue[kSlotShaderClock] == 0 ||
        rec.nValue[kSlotMemoryClock] == 0)
        return kMsgClockZero;
    rows.nRow1 = rec.nValue[kSlotEngineClock];
    rows.nRow2 = rec.nValue[kSlotShaderClock];
    rows.nRow3 = rec.nValue[kSlotMemoryClock];
    rows.nRow4 = rec.nValue[kSlotNVVDD];
    rows.nRow5 = rec.nValue[kSlotFanSpeed];
    // FanMode 0 means automatic. This is the inverse of SaveDefaultsClock, which stores 1 when
    // bFanAuto is not 1, so bFanAuto 1 goes out as FanMode 0 and comes back as 1.
    rows.bFanAuto = rec.nValue[kSlotFanMode] == 0 ? 1 : 0;
    rows.bLock = rec.nValue[kSlotEngineShaderLock] != 0 ? 1 : 0;
    return nullptr;
}

const char* ReadOffsetRows(const char* cfgFile, const char* section, SendRows& rows)
{
    IniFile ini(cfgFile);
    IniSection rec = OffsetSectionRecord(section);
    // As with clocks, an unreadable file or a missing "Power" key leaves Power at 0, and the
    // section is refused.
    ini.ReadOffsetSection(rec);
    if (rec.nValue[kSlotPower] == 0)
        return kMsgPowerZero;
    rows.nRow1 = rec.nValue[kSlotCoreOffset];
    rows.nRow2 = rec.nValue[kSlotMemOffset];
    rows.nRow3 = rec.nValue[kSlotFrame];
    rows.nRow4 = rec.nValue[kSlotPower];
    rows.nRow5 = rec.nValue[kSlotFanSpeed];
    rows.bFanAuto = rec.nValue[kSlotFanMode] == 0 ? 1 : 0;
    return nullptr;
}

} // namespace config
