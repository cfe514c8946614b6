// The simulated driver's control interface for tests and korvax-simctl: time, load, faults, the write
// log, card snapshots and session commands.
#include "driver/sim/SimEntries.h"

#include <cstring>
#include <string>

namespace sim {
namespace {

NvAPI_Status CtlReset()
{
    return Driver::Instance().Reset();
}
void CtlSetManualTime(int manual)
{
    // Any nonzero value turns manual time on.
    Driver::Instance().manualTime = manual != 0;
}
void CtlAdvanceMs(NvU32 ms)
{
    // Calls add up: advancing by 100 and then by 50 moves manual time forward 150 ms.
    Driver::Instance().manualMs += ms;
}
void CtlSetTimeSource(std::uint64_t (*nowMs)())
{
    Driver::Instance().timeSource = nowMs;
}

// A negative gpu drops every per-card override and stores the value under -1. Calling with gpu -1
// and value 50 leaves only {-1: 50}. The driver then reapplies the map, so a change takes effect
// without waiting for a tick.
void SetOverride(std::map<int, int>& overrides, int gpu, int value)
{
    if (gpu < 0)
        overrides.clear();
    overrides[gpu < 0 ? -1 : gpu] = value;
    Driver::Instance().ApplyOverrides();
}
void CtlSetLoad(int gpu, int percent)
{
    SetOverride(Driver::Instance().loadOverride, gpu, percent);
}
void CtlSetFanStuck(int gpu, int stuck)
{
    // Any nonzero stuck becomes 1, matching the card's 1 for ignoring commands.
    SetOverride(Driver::Instance().fanStuckOverride, gpu, stuck ? 1 : 0);
}

void CtlInjectFault(NvU32 interfaceId, int mode, NvU32 param, NvAPI_Status status)
{
    Fault f;
    f.interfaceId = interfaceId;
    f.mode = mode;
    f.param = param;
    // remaining starts at param and acts as the fault's own countdown, while param keeps the
    // original value.
    f.remaining = param;
    f.status = status;
    Driver::Instance().faults.push_back(f);
}
void CtlClearFaults()
{
    Driver::Instance().faults.clear();
}
size_t CtlWriteLogSize()
{
    return Driver::Instance().writeLog.size();
}
int CtlWriteLogEntry(size_t index, SimWriteEntry* out)
{
    auto& log = Driver::Instance().writeLog;
    // Returns 1 without writing for an index past the end or a null out, and 0 after copying the
    // entry.
    if (index >= log.size() || !out)
        return 1;
    *out = log[index];
    return 0;
}
void CtlClearWriteLog()
{
    Driver::Instance().writeLog.clear();
}
int CtlCardCount()
{
    return static_cast<int>(Driver::Instance().Cards().size());
}

int CtlCardSnapshot(int gpu, SimCardSnapshot* out)
{
    Driver& d = Driver::Instance();
    // Returns 1 for a negative or too-large index or a null out, and 0 once filled.
    if (gpu < 0 || static_cast<size_t>(gpu) >= d.Cards().size() || !out)
        return 1;
    SimCard& card = d.Cards()[static_cast<size_t>(gpu)];
    // Advancing the card first makes the snapshot show its state at the current time, not at its
    // last update.
    d.Tick(&card);
    // Zeroing first leaves the P0 fields at 0 when no table is stored.
    std::memset(out, 0, sizeof(*out));
    const CardModel& s = card.Model();
    const CardSettings& set = card.Settings();
    CopyText(out->name, s.name);
    out->deviceId = s.deviceId;
    out->offsetFamily = s.offsetFamily ? 1 : 0;
    // Rounds to the nearest percent: a load of 0.734 gives 73.9, which truncates to 73.
    out->loadPercent = static_cast<int>(card.Load() * 100 + 0.5);
    out->loadFixed = card.fixedLoad;
    ClockReading r = card.Current();
    out->pstate = r.pstate;
    out->gfxKHz = r.gfxKHz;
    out->memKHz = r.memKHz;
    out->procKHz = r.procKHz;
    out->temperatureC = card.TemperatureC();
    out->fanLevel = static_cast<int>(card.FanLevel());
    out->fanTarget = static_cast<int>(card.FanTarget());
    out->fanPolicy = static_cast<int>(set.fanPolicy);
    out->fanStuck = card.FanIgnoresCommands() ? 1 : 0;
    out->gfxDeltaKHz = set.gfxDelta;
    out->memDeltaKHz = set.memDelta;
    out->voltDeltaUV = set.voltDelta;
    out->powerTarget = set.powerTarget;
    if (!set.pstates.empty()) {
        out->p0GfxKHz = set.pstates[0].gfxKHz;
        out->p0MemKHz = set.pstates[0].memKHz;
        out->p0ProcKHz = set.pstates[0].procKHz;
        out->p0MilliVolt = set.pstates[0].milliVolt;
    }
    return 0;
}

int CtlSessionCommand(const char* line, char* error)
{
    std::string why;
    // A null line is passed on as an empty command.
    int result = Driver::Instance().SessionCommand(line ? line : "", why);
    if (result != 0 && error)
        std::snprintf(error, 256, "%s", why.c_str());
    return result;
}
const char* CtlSessionDir()
{
    return Driver::Instance().SessionDir().c_str();
}

// Aggregate initialization is positional, so these functions must stay in SimControlApi's field
// order.
const SimControlApi kControl = {
    kSimControlApiVersion, CtlReset,        CtlSetManualTime,  CtlAdvanceMs,
    CtlSetTimeSource,      CtlSetLoad,      CtlSetFanStuck,    CtlInjectFault,
    CtlClearFaults,        CtlWriteLogSize, CtlWriteLogEntry,  CtlClearWriteLog,
    CtlCardCount,          CtlCardSnapshot, CtlSessionCommand, CtlSessionDir,
};

} // namespace

const SimControlApi* ControlApi()
{
    return &kControl;
}

} // namespace sim
