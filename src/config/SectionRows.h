// A value section of the configuration file ("Start_OC", "Default", "Profile1" to "Profile3") read
// into the rows and flags as Load and the start-up overclock take it, with the refusals of a value
// the family cannot do without.
#pragma once

#include "gpu/SendRows.h"

namespace config {

constexpr char kMsgClockZero[] = "clock can not be 0!";
constexpr char kMsgPowerZero[] = "Power target can not be 0!";

// Clock family: rows 1 to 5 = EngineClock, ShaderClock, MemoryClock, NVVDD, FanSpeed; the fan
// automatic when FanMode is 0; the lock on when EngineShaderLock is not 0. Returns nullptr, or
// kMsgClockZero (rows untouched) when one of the three clocks is 0 (a missing key reads as 0).
const char* ReadClockRows(const char* cfgFile, const char* section, SendRows& rows);
// Offset family: rows 1 to 5 = CoreOffset, MemOffset, Frame, Power, FanSpeed; the fan automatic
// when FanMode is 0; the lock is not stored and stays as it is. Returns nullptr, or kMsgPowerZero
// (rows untouched) when Power is 0.
const char* ReadOffsetRows(const char* cfgFile, const char* section, SendRows& rows);

} // namespace config
