// The simulated driver's clock entries: current, base and boost clocks, perf-clock levels, the clock
// family's pstates table and the offset family's pstates 2.0.
#include "driver/sim/SimEntries.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace sim {
namespace {

// Callers use this to choose between three clock entries (graphics, memory, processor) and two,
// depending on whether any row has a nonzero processor clock.
bool HasProcessorClock(const std::vector<PstateModel>& table)
{
    return std::any_of(table.begin(), table.end(), [](const PstateModel& p) { return p.procKHz != 0; });
}

// A pstates table as the write line tells it: " P<id>:" with its clocks "domain=value", then
// ",v<domain>=value" for each voltage. `clock(p, j)` and `volt(p, j)` give {domain, value}.
template <typename Pstate, typename Clock, typename Volt>
std::string PstatesText(const Pstate* pstates, NvU32 np, NvU32 nc, NvU32 nv, Clock clock, Volt volt)
{
    std::string text;
    for (NvU32 i = 0; i < np; ++i) {
        // Each pstate starts with a space, so the text appends directly after the call's prefix in
        // the write line.
        text += " P" + std::to_string(pstates[i].pstateId) + ":";
        for (NvU32 j = 0; j < nc; ++j) {
            auto [domain, value] = clock(pstates[i], j);
            // Only the first clock goes without a leading comma; voltages always carry ",v", so a
            // pstate with no clocks reads as " P0:,v<domain>=<value>".
            text += (j ? "," : "") + std::to_string(domain) + "=" + std::to_string(value);
        }
        for (NvU32 j = 0; j < nv; ++j) {
            auto [domain, value] = volt(pstates[i], j);
            text += ",v" + std::to_string(domain) + "=" + std::to_string(value);
        }
    }
    return text;
}

// Answers one of three views chosen by ClockType: the live reading, or for an offset-family card
// the stock base or boost clock moved by the applied offsets, or for a clock-family card the first
// row of the table as last written.
NvAPI_Status SimGetAllClockFrequencies(NvPhysicalGpuHandle gpu, NV_GPU_CLOCK_FREQUENCIES* clocks)
{
    GpuCall c(nvid::GPU_GetAllClockFrequencies, gpu, drv::VersionOf(clocks));
    drv::ReadRecord<NV_GPU_CLOCK_FREQUENCIES> r(c.status, clocks, {NV_GPU_CLOCK_FREQUENCIES_VER});
    if (r.Failed())
        return r.status;
    // Only the low two bits select the type, so other bits set in ClockType do not change the
    // answer.
    NvU32 type = clocks->ClockType & 3;
    if (type > NV_GPU_CLOCK_FREQUENCIES_BOOST_CLOCK)
        return NVAPI_INVALID_ARGUMENT;
    const CardModel& s = c.card->Model();
    const CardSettings& set = c.card->Settings();
    NvU32 gfx = 0, mem = 0, proc = 0;
    if (type == NV_GPU_CLOCK_FREQUENCIES_CURRENT_FREQ) {
        ClockReading r = c.card->Current();
        gfx = r.gfxKHz, mem = r.memKHz, proc = r.procKHz;
    } else if (s.offsetFamily) {
        long long g =
            (type == NV_GPU_CLOCK_FREQUENCIES_BASE_CLOCK ? s.baseKHz : s.boostKHz) + 0LL + set.gfxDelta;
        // A negative offset larger than the stock clock floors at 0 instead of wrapping in the
        // unsigned field.
        gfx = static_cast<NvU32>(std::max(0LL, g));
        mem = static_cast<NvU32>(std::max(0LL, static_cast<long long>(s.memKHz) + set.memDelta));
    } else if (!set.pstates.empty()) {
        gfx = set.pstates[0].gfxKHz, mem = set.pstates[0].memKHz, proc = set.pstates[0].procKHz;
    }
    drv::FillClockFrequencies(clocks, gfx, mem, proc);
    return NVAPI_OK;
}

// Levels exist only for clock-family cards. Each entry pairs the live clock with the level's
// default from the card's own table and the domain's min and max limits.
NvAPI_Status SimGetPerfClocks(NvPhysicalGpuHandle gpu, NvU32 level, NV_GPU_PERF_CLOCKS* clocks)
{
    GpuCall c(nvid::GPU_GetPerfClocks, gpu, drv::VersionOf(clocks));
    drv::ReadRecord<NV_GPU_PERF_CLOCKS> r(c.status, clocks, {NV_GPU_PERF_CLOCKS_VER});
    if (r.Failed())
        return r.status;
    const CardModel& s = c.card->Model();
    if (s.offsetFamily)
        return NVAPI_NOT_SUPPORTED;
    if (level >= s.perfLevels)
        return NVAPI_INVALID_ARGUMENT;
    // A level's default clocks are the card's own, whatever the program wrote since.
    const std::vector<PstateModel>& table = s.pstates;
    r.Zero();
    clocks->numLevels = s.perfLevels;
    ClockReading now = c.card->Current();
    // Memory, graphics, processor: the order the program's trace lines name them.
    const NvU32 domains[] = {NVAPI_GPU_PUBLIC_CLOCK_MEMORY, NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS,
                             NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR};
    const NvU32 current[] = {now.memKHz, now.gfxKHz, now.procKHz};
    // The count comes from the model's table, which is the same table the defaults are read from.
    NvU32 n = HasProcessorClock(s.pstates) ? 3 : 2;
    const PstateModel* p =
        table.empty() ? nullptr : &table[std::min(c.card->PstateForLevel(level), table.size() - 1)];
    for (NvU32 i = 0; i < n; ++i) {
        NV_GPU_PERF_CLOCKS_ENTRY& e = clocks->clocks[i];
        e.domainId = domains[i];
        e.currentFreq = current[i];
        e.defaultFreq = p ? c.card->PstateClock(*p, domains[i]) : 0;
        e.minFreq = c.card->DomainMin(domains[i]);
        e.maxFreq = c.card->DomainMax(domains[i]);
    }
    clocks->numClocks = n;
    return NVAPI_OK;
}

NvAPI_Status SimGetCurrentPstate(NvPhysicalGpuHandle gpu, NvU32* pstate)
{
    GpuCall c(nvid::GPU_GetCurrentPstate, gpu, 0);
    // A nonzero status from the output check is returned as is, before the pointer is written.
    if (NvAPI_Status s = drv::Outputs(c.status, {pstate}))
        return s;
    *pstate = c.card->Current().pstate;
    return NVAPI_OK;
}

// Unlike SimGetPerfClocks, this reads the table as last written by SimSetPstates, so a successful
// write shows up here.
NvAPI_Status SimGetPstatesInfo(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    GpuCall c(nvid::GPU_GetPstatesInfo, gpu, drv::VersionOf(info));
    drv::ReadRecord<NV_GPU_PERF_PSTATES_INFO_V2> r(
        c.status, info, {NV_GPU_PERF_PSTATES_INFO_VER2, NV_GPU_PERF_PSTATES_INFO_VER1});
    if (r.Failed())
        return r.status;
    if (c.card->Model().offsetFamily)
        return NVAPI_NOT_SUPPORTED;
    const std::vector<PstateModel>& table = c.card->Settings().pstates;
    NvU32 numClocks = HasProcessorClock(table) ? 3 : 2;
    // At most NVAPI_MAX_GPU_PERF_PSTATES rows are reported even when the stored table is longer.
    NvU32 n = Clamp(static_cast<NvU32>(table.size()), NVAPI_MAX_GPU_PERF_PSTATES);
    drv::FillPstatesInfo(r, n, numClocks, 1, [&](NvU32 i) {
        const PstateModel& p = table[i];
        drv::PstateRow row;
        row.id = p.id;
        row.flags = p.id == 0 ? 1 : 0; // only P0 is editable
        row.clocks[0] = {NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS, 0, p.gfxKHz};
        row.clocks[1] = {NVAPI_GPU_PUBLIC_CLOCK_MEMORY, 0, p.memKHz};
        if (numClocks == 3) // a pstate without a processor clock lists the video clock (domain 8) instead
            row.clocks[2] = p.procKHz ? NV_GPU_PSTATE_CLOCK{NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR, 0, p.procKHz}
                                      : NV_GPU_PSTATE_CLOCK{8, 0, 0};
        row.milliVolt = p.milliVolt;
        return row;
    });
    return NVAPI_OK;
}

// Clock-family write. Every path ends in FinishWrite with the write line built here, and the
// card's table changes only if every listed pstate, clock and voltage passes.
NvAPI_Status SimSetPstates(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    GpuCall c(nvid::GPU_SetPstates, gpu, drv::VersionOf(info));
    Driver& d = c.d;
    drv::WriteCall w(c.status, "SetPstates gpu=" + std::to_string(c.index));
    // Only version 2 is taken for writing, although the read side also accepts version 1.
    w.Accept(info, {NV_GPU_PERF_PSTATES_INFO_VER2});
    NvAPI_Status& status = w.status; // the checks below narrow it
    // The log text uses counts clamped to the array sizes, so out-of-range counts are still logged
    // without reading past the arrays; the range check below then rejects them.
    if (info && info->version == NV_GPU_PERF_PSTATES_INFO_VER2)
        w.text += PstatesText(
            info->pstates, Clamp(info->numPstates, NVAPI_MAX_GPU_PERF_PSTATES),
            Clamp(info->numClocks, NVAPI_MAX_GPU_PERF_CLOCKS),
            Clamp(info->numVoltages, NVAPI_MAX_GPU_PERF_VOLTAGES),
            [](const auto& p, NvU32 j) { return std::make_pair(p.clocks[j].domainId, p.clocks[j].freq); },
            [](const auto& p, NvU32 j) {
                return std::make_pair(p.voltages[j].domainId, p.voltages[j].mvolt);
            });
    if (status == NVAPI_OK && c.card->Model().offsetFamily)
        status = NVAPI_NOT_SUPPORTED;
    if (status == NVAPI_OK &&
        (info->numPstates > NVAPI_MAX_GPU_PERF_PSTATES || info->numClocks > NVAPI_MAX_GPU_PERF_CLOCKS ||
         info->numVoltages > NVAPI_MAX_GPU_PERF_VOLTAGES))
        status = NVAPI_INVALID_ARGUMENT;
    if (status == NVAPI_OK) {
        SimCard& card = *c.card;
        // Changes go into a copy, so a failure at a later pstate leaves the stored table as it
        // was.
        std::vector<PstateModel> table = card.Settings().pstates;
        // The accepted core voltage band comes from the model's stock table, from 100 mV below its
        // lowest to 200 mV above its highest. Stock 800 to 1050 mV accepts 700 to 1250 mV. An
        // empty model table leaves 1500 and 0, a band no voltage fits.
        NvU32 lowMv = 1500, highMv = 0;
        for (const PstateModel& p : card.Model().pstates)
            lowMv = std::min(lowMv, p.milliVolt), highMv = std::max(highMv, p.milliVolt);
        for (NvU32 i = 0; i < info->numPstates && status == NVAPI_OK; ++i) {
            auto it = std::find_if(table.begin(), table.end(),
                                   [&](const PstateModel& p) { return p.id == info->pstates[i].pstateId; });
            // A pstate id that is not in the stored table fails the whole write.
            if (it == table.end()) {
                status = NVAPI_INVALID_ARGUMENT;
                break;
            }
            for (NvU32 j = 0; j < info->numClocks && status == NVAPI_OK; ++j) {
                const NV_GPU_PSTATE_CLOCK& clk = info->pstates[i].clocks[j];
                NvU32* field = clk.domainId == NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS ? &it->gfxKHz
                               : clk.domainId == NVAPI_GPU_PUBLIC_CLOCK_MEMORY ? &it->memKHz
                               : clk.domainId == NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR && it->procKHz
                                   ? &it->procKHz
                                   : nullptr;
                if (!field)
                    continue;
                // Limits come from the card per domain; one out-of-range clock fails the write and
                // the loop conditions stop there.
                if (clk.freq < card.DomainMin(clk.domainId) || clk.freq > card.DomainMax(clk.domainId))
                    status = NVAPI_INVALID_ARGUMENT;
                else
                    *field = clk.freq;
            }
            for (NvU32 j = 0; j < info->numVoltages && status == NVAPI_OK; ++j) {
                const NV_GPU_PSTATE_VOLTAGE& v = info->pstates[i].voltages[j];
                // Voltages for domains other than core are skipped, not rejected.
                if (v.domainId != NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE)
                    continue;
                if (v.mvolt + 100 < lowMv || v.mvolt > highMv + 200)
                    status = NVAPI_INVALID_ARGUMENT;
                else
                    it->milliVolt = v.mvolt;
            }
        }
        if (status == NVAPI_OK) {
            // Saving after the settings change means the stored state holds the new table.
            card.Settings().pstates = table;
            d.SaveState(c.index);
        }
    }
    return FinishWrite(nvid::GPU_SetPstates, c.index, w);
}

// Offset-family cards report a fixed two-pstate layout: an editable P0 built from the stock clocks
// plus the applied deltas, and an idle P8 from the model's idle clocks.
NvAPI_Status SimGetPstates20(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES20_INFO* info)
{
    GpuCall c(nvid::GPU_GetPstates20, gpu, drv::VersionOf(info));
    drv::ReadRecord<NV_GPU_PERF_PSTATES20_INFO> r(c.status, info, {NV_GPU_PERF_PSTATES20_INFO_VER});
    if (r.Failed())
        return r.status;
    const CardModel& s = c.card->Model();
    if (!s.offsetFamily)
        return NVAPI_NOT_SUPPORTED;
    const CardSettings& set = c.card->Settings();
    // Zeroing first leaves every field not set below, including P8's editable flags and deltas, at
    // 0.
    r.Zero();
    info->bIsEditable = s.offsetsEditable ? 1 : 0;
    info->numPstates = 2;
    info->numClocks = 2;
    info->numBaseVoltages = 1;
    NvU32 editable = s.offsetsEditable ? 1 : 0;

    auto& p0 = info->pstates[0];
    p0.pstateId = 0;
    p0.bIsEditable = editable;
    NV_GPU_PSTATE20_CLOCK_ENTRY& gfx = p0.clocks[0];
    gfx.domainId = NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS;
    gfx.bIsEditable = editable;
    // Each delta is reported with its allowed range as {current, min, max}, taken from the model.
    gfx.freqDelta_kHz = {set.gfxDelta, s.gfxDeltaMin, s.gfxDeltaMax};
    // Example: base 1500000 kHz with a gfxDelta of 100000 reports 1600000 kHz.
    NvU32 base = static_cast<NvU32>(static_cast<long long>(s.baseKHz) + set.gfxDelta);
    // A range entry spans base to boost, both moved by the same delta, and carries a fixed
    // core-voltage span of 850000 to 1175000 uV.
    if (s.gfxRangeEntry) {
        gfx.typeId = NVAPI_GPU_PERF_PSTATE20_CLOCK_TYPE_RANGE;
        gfx.data.range.minFreq_kHz = base;
        gfx.data.range.maxFreq_kHz = static_cast<NvU32>(static_cast<long long>(s.boostKHz) + set.gfxDelta);
        gfx.data.range.domainId = NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE;
        gfx.data.range.minVoltage_uV = 850000;
        gfx.data.range.maxVoltage_uV = 1175000;
    } else {
        gfx.typeId = NVAPI_GPU_PERF_PSTATE20_CLOCK_TYPE_SINGLE;
        gfx.data.single.freq_kHz = base;
    }
    NV_GPU_PSTATE20_CLOCK_ENTRY& mem = p0.clocks[1];
    mem.domainId = NVAPI_GPU_PUBLIC_CLOCK_MEMORY;
    mem.typeId = NVAPI_GPU_PERF_PSTATE20_CLOCK_TYPE_SINGLE;
    mem.bIsEditable = editable;
    mem.freqDelta_kHz = {set.memDelta, s.memDeltaMin, s.memDeltaMax};
    mem.data.single.freq_kHz = static_cast<NvU32>(static_cast<long long>(s.memKHz) + set.memDelta);
    p0.baseVoltages[0].domainId = NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE;
    p0.baseVoltages[0].bIsEditable = editable;
    // The reported P0 base voltage is a fixed 1000000 uV moved by the applied voltage delta.
    p0.baseVoltages[0].volt_uV = static_cast<NvU32>(1000000 + set.voltDelta);
    p0.baseVoltages[0].voltDelta_uV = {set.voltDelta, s.voltDeltaMin, s.voltDeltaMax};

    auto& p8 = info->pstates[1];
    p8.pstateId = 8;
    p8.clocks[0].domainId = NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS;
    p8.clocks[0].data.single.freq_kHz = s.idleGfxKHz;
    p8.clocks[1].domainId = NVAPI_GPU_PUBLIC_CLOCK_MEMORY;
    p8.clocks[1].data.single.freq_kHz = s.idleMemKHz;
    p8.baseVoltages[0].domainId = NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE;
    p8.baseVoltages[0].volt_uV = 850000;
    return NVAPI_OK;
}

// Offset-family write. Deltas are staged in a copy of the settings and stored, then saved, only
// when every entry passes; every path ends in FinishWrite.
NvAPI_Status SimSetPstates20(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES20_INFO* info)
{
    GpuCall c(nvid::GPU_SetPstates20, gpu, drv::VersionOf(info));
    Driver& d = c.d;
    drv::WriteCall w(c.status, "SetPstates20 gpu=" + std::to_string(c.index));
    w.Accept(info, {NV_GPU_PERF_PSTATES20_INFO_VER});
    NvAPI_Status& status = w.status; // the checks below narrow it
    // The log lists each entry's delta values, not frequencies, using counts clamped to the array
    // sizes.
    if (info && info->version == NV_GPU_PERF_PSTATES20_INFO_VER)
        w.text += PstatesText(
            info->pstates, Clamp(info->numPstates, NVAPI_MAX_GPU_PSTATE20_PSTATES),
            Clamp(info->numClocks, NVAPI_MAX_GPU_PSTATE20_CLOCKS),
            Clamp(info->numBaseVoltages, NVAPI_MAX_GPU_PSTATE20_BASE_VOLTAGES),
            [](const auto& p, NvU32 j) {
                return std::make_pair(p.clocks[j].domainId, p.clocks[j].freqDelta_kHz.value);
            },
            [](const auto& p, NvU32 j) {
                return std::make_pair(p.baseVoltages[j].domainId, p.baseVoltages[j].voltDelta_uV.value);
            });
    if (status == NVAPI_OK && !c.card->Model().offsetFamily)
        status = NVAPI_NOT_SUPPORTED;
    if (status == NVAPI_OK && !c.card->Model().offsetsEditable)
        status = NVAPI_NOT_SUPPORTED;
    // Unlike SimSetPstates, an empty pstate list is rejected here.
    if (status == NVAPI_OK && (info->numPstates == 0 || info->numPstates > NVAPI_MAX_GPU_PSTATE20_PSTATES ||
                               info->numClocks > NVAPI_MAX_GPU_PSTATE20_CLOCKS ||
                               info->numBaseVoltages > NVAPI_MAX_GPU_PSTATE20_BASE_VOLTAGES))
        status = NVAPI_INVALID_ARGUMENT;
    if (status == NVAPI_OK) {
        const CardModel& s = c.card->Model();
        CardSettings next = c.card->Settings();
        // Both bounds are inclusive.
        auto inRange = [](NvS32 v, NvS32 lo, NvS32 hi) { return v >= lo && v <= hi; };
        for (NvU32 i = 0; i < info->numPstates && status == NVAPI_OK; ++i) {
            const auto& ps = info->pstates[i];
            // P0 is the only pstate that takes offsets, so any other id fails the write.
            if (ps.pstateId != 0) { // only P0 takes offsets
                status = NVAPI_INVALID_ARGUMENT;
                break;
            }
            for (NvU32 j = 0; j < info->numClocks && status == NVAPI_OK; ++j) {
                const auto& clk = ps.clocks[j];
                NvS32 v = clk.freqDelta_kHz.value;
                // Any domain other than graphics or memory fails here instead of being skipped. If
                // an entry names a domain twice, the later value wins.
                if (clk.domainId == NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS &&
                    inRange(v, s.gfxDeltaMin, s.gfxDeltaMax))
                    next.gfxDelta = v;
                else if (clk.domainId == NVAPI_GPU_PUBLIC_CLOCK_MEMORY &&
                         inRange(v, s.memDeltaMin, s.memDeltaMax))
                    next.memDelta = v;
                else
                    status = NVAPI_INVALID_ARGUMENT;
            }
            for (NvU32 j = 0; j < info->numBaseVoltages && status == NVAPI_OK; ++j) {
                const auto& bv = ps.baseVoltages[j];
                NvS32 v = bv.voltDelta_uV.value;
                // Only the core domain is accepted, within the model's inclusive delta range.
                if (bv.domainId == NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE &&
                    inRange(v, s.voltDeltaMin, s.voltDeltaMax))
                    next.voltDelta = v;
                else
                    status = NVAPI_INVALID_ARGUMENT;
            }
        }
        if (status == NVAPI_OK) {
            c.card->Settings() = next;
            d.SaveState(c.index);
        }
    }
    return FinishWrite(nvid::GPU_SetPstates20, c.index, w);
}

} // namespace

void* ClockEntry(NvU32 id)
{
    // The table is a static local, so it is built once, on the first lookup.
    static const drv::EntryRow rows[] = {
        {nvid::GPU_GetAllClockFrequencies, drv::Entry(&SimGetAllClockFrequencies)},
        {nvid::GPU_GetPerfClocks, drv::Entry(&SimGetPerfClocks)},
        {nvid::GPU_GetCurrentPstate, drv::Entry(&SimGetCurrentPstate)},
        {nvid::GPU_GetPstatesInfo, drv::Entry(&SimGetPstatesInfo)},
        {nvid::GPU_SetPstates, drv::Entry(&SimSetPstates)},
        {nvid::GPU_GetPstates20, drv::Entry(&SimGetPstates20)},
        {nvid::GPU_SetPstates20, drv::Entry(&SimSetPstates20)},
    };
    // Looks up the interface id in the rows above to find this family's entry for it.
    return drv::FindEntry(rows, id);
}

} // namespace sim
