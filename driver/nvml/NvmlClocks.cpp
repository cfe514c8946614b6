// The bridge's clock entries. Current cards are of the clock family for the program: P0 shows the
// stock top clocks moved by the offsets in force, and a P0 clock write becomes an NVML offset. The
// processor (SM) clock follows the graphics clock; NVML reads and sets no voltage.
#include "driver/api/RecordFill.h"
#include "driver/nvml/NvmlBridge.h"

#include <algorithm>
#include <cstring>

namespace nvml {
namespace {

// A card's pstates with the P0 offsets in force.
struct ClockView
{
    std::vector<PstateClocks> pstates; // fastest first
    Offset gfx, mem;
    const PstateClocks* P0() const { return !pstates.empty() && pstates[0].id == 0 ? &pstates[0] : nullptr; }
    NvU32 GfxKHz(const PstateClocks& p) const { return GfxClockKHz(p.gfxMHz, p.id == 0 ? gfx.value : 0); }
    NvU32 MemKHz(const PstateClocks& p) const { return MemClockKHz(p.memMHz, p.id == 0 ? mem.value : 0); }
};

// The pstate table, and the offsets where the driver can tell them (a card without offsets shows 0);
// the bridge keeps it until a write.
NvAPI_Status ReadView(const GpuCall& c, ClockView* view)
{
    return c.b.ReadClockTable(c.index, &view->pstates, &view->gfx, &view->mem);
}

unsigned int ClockMHz(const GpuCall& c, nvmlClockType_t type)
{
    unsigned int mhz = 0;
    Call(c.nvml.nvmlDeviceGetClockInfo, c.device, type, &mhz);
    return mhz;
}

NvAPI_Status BridgeGetAllClockFrequencies(NvPhysicalGpuHandle gpu, NV_GPU_CLOCK_FREQUENCIES* clocks)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_CLOCK_FREQUENCIES> r(c.status, clocks, {NV_GPU_CLOCK_FREQUENCIES_VER});
    if (r.Failed())
        return r.status;
    NvU32 type = clocks->ClockType & 3;
    if (type > NV_GPU_CLOCK_FREQUENCIES_BOOST_CLOCK)
        return NVAPI_INVALID_ARGUMENT;
    // Current clocks, the default application clocks as base, the top clocks as boost.
    auto read = type == NV_GPU_CLOCK_FREQUENCIES_CURRENT_FREQ ? c.nvml.nvmlDeviceGetClockInfo
                : type == NV_GPU_CLOCK_FREQUENCIES_BASE_CLOCK ? c.nvml.nvmlDeviceGetDefaultApplicationsClock
                                                              : c.nvml.nvmlDeviceGetMaxClockInfo;
    unsigned int gfx = 0, mem = 0, proc = 0;
    if (NvAPI_Status s = Call(read, c.device, NVML_CLOCK_GRAPHICS, &gfx))
        return s;
    Call(read, c.device, NVML_CLOCK_MEM, &mem);
    if (type != NV_GPU_CLOCK_FREQUENCIES_CURRENT_FREQ || Call(read, c.device, NVML_CLOCK_SM, &proc))
        proc = gfx;
    drv::FillClockFrequencies(clocks, KHz(gfx), KHz(mem), KHz(proc));
    return NVAPI_OK;
}

// Levels are the pstates, slowest first, so the top level is P0. A level's default clocks are its
// stock clocks (Reset goes back to them); the range is where the P0 offsets can take the clocks.
NvAPI_Status BridgeGetPerfClocks(NvPhysicalGpuHandle gpu, NvU32 level, NV_GPU_PERF_CLOCKS* clocks)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_PERF_CLOCKS> r(c.status, clocks, {NV_GPU_PERF_CLOCKS_VER});
    if (r.Failed())
        return r.status;
    ClockView view;
    if (NvAPI_Status s = ReadView(c, &view))
        return s;
    if (level >= view.pstates.size())
        return NVAPI_INVALID_ARGUMENT;
    const PstateClocks& p = view.pstates[view.pstates.size() - 1 - level];
    const PstateClocks top = view.P0() ? *view.P0() : view.pstates[0];
    unsigned int gfxNow = ClockMHz(c, NVML_CLOCK_GRAPHICS);
    unsigned int memNow = ClockMHz(c, NVML_CLOCK_MEM);
    unsigned int smNow = ClockMHz(c, NVML_CLOCK_SM);

    r.Zero();
    clocks->numLevels = static_cast<NvU32>(view.pstates.size());
    clocks->numClocks = 3;
    // Memory, graphics, processor: the order the program's trace lines name them.
    clocks->clocks[0] = {NVAPI_GPU_PUBLIC_CLOCK_MEMORY,
                         0,
                         KHz(memNow),
                         KHz(p.memMHz),
                         MemClockKHz(top.memMHz, view.mem.min),
                         MemClockKHz(top.memMHz, view.mem.max),
                         0};
    clocks->clocks[1] = {NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS,
                         0,
                         KHz(gfxNow),
                         KHz(p.gfxMHz),
                         GfxClockKHz(top.gfxMHz, view.gfx.min),
                         GfxClockKHz(top.gfxMHz, view.gfx.max),
                         0};
    clocks->clocks[2] = clocks->clocks[1];
    clocks->clocks[2].domainId = NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR;
    clocks->clocks[2].currentFreq = KHz(smNow);
    return NVAPI_OK;
}

NvAPI_Status BridgeGetCurrentPstate(NvPhysicalGpuHandle gpu, NvU32* pstate)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {pstate}))
        return s;
    nvmlPstates_t p = NVML_PSTATE_UNKNOWN;
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetPerformanceState, c.device, &p))
        return s;
    if (p < NVML_PSTATE_0 || p > NVML_PSTATE_15)
        return NVAPI_ERROR;
    *pstate = static_cast<NvU32>(p);
    return NVAPI_OK;
}

NvAPI_Status BridgeGetPstatesInfo(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_PERF_PSTATES_INFO_V2> r(
        c.status, info, {NV_GPU_PERF_PSTATES_INFO_VER2, NV_GPU_PERF_PSTATES_INFO_VER1});
    if (r.Failed())
        return r.status;
    ClockView view;
    if (NvAPI_Status s = ReadView(c, &view))
        return s;
    NvU32 n = static_cast<NvU32>(std::min<size_t>(view.pstates.size(), NVAPI_MAX_GPU_PERF_PSTATES));
    NvU32 editable = view.gfx.writable || view.mem.writable ? 1 : 0;
    // NVML reads no voltage: the table lists none.
    drv::FillPstatesInfo(r, n, 3, 0, [&](NvU32 i) {
        const PstateClocks& p = view.pstates[i];
        drv::PstateRow row;
        row.id = p.id;
        row.flags = p.id == 0 ? editable : 0;
        row.clocks[0] = {NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS, 0, view.GfxKHz(p)};
        row.clocks[1] = {NVAPI_GPU_PUBLIC_CLOCK_MEMORY, 0, view.MemKHz(p)};
        row.clocks[2] = {NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR, 0, view.GfxKHz(p)}; // SM follows graphics
        return row;
    });
    return NVAPI_OK;
}

// A P0 table write: graphics and memory clocks become offsets, clamped to their ranges; only a
// clock that moves is written. Other pstates cannot be set through NVML and are left as they are.
// A voltage cannot be set either: a voltage entry that asks for one fails the whole write.
NvAPI_Status BridgeSetPstates(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES_INFO_V2* info)
{
    GpuCall c(gpu);
    drv::WriteCall w(c.status, "SetPstates");
    if (!w.Accept(info, {NV_GPU_PERF_PSTATES_INFO_VER2}))
        return w.status;
    w.Check(info->numPstates <= NVAPI_MAX_GPU_PERF_PSTATES && info->numClocks <= NVAPI_MAX_GPU_PERF_CLOCKS &&
                info->numVoltages <= NVAPI_MAX_GPU_PERF_VOLTAGES,
            NVAPI_INVALID_ARGUMENT);
    const auto* p0 = static_cast<decltype(&info->pstates[0])>(nullptr);
    for (NvU32 i = 0; w.Ok() && i < info->numPstates && !p0; ++i)
        if (info->pstates[i].pstateId == 0)
            p0 = &info->pstates[i];
    if (!w.Check(p0 != nullptr, NVAPI_INVALID_ARGUMENT))
        return w.status;
    for (NvU32 j = 0; j < info->numVoltages; ++j)
        w.Check(p0->voltages[j].domainId != NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE ||
                    p0->voltages[j].mvolt == 0,
                NVAPI_NOT_SUPPORTED);
    ClockView view;
    if (w.Ok())
        w.status = ReadView(c, &view);
    if (!w.Check(view.P0() != nullptr, NVAPI_NOT_SUPPORTED))
        return w.status;

    int gfx = view.gfx.value, mem = view.mem.value;
    for (NvU32 j = 0; j < info->numClocks; ++j) {
        const NV_GPU_PSTATE_CLOCK& clk = p0->clocks[j];
        // Zero, or the clock the table shows now, keeps the offset in force (an odd memory offset
        // shows as half a MHz less and must not come back as a change).
        if (clk.freq == 0)
            continue;
        if (clk.domainId == NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS && clk.freq != view.GfxKHz(*view.P0()))
            gfx = GfxOffsetFor(clk.freq, view.P0()->gfxMHz, view.gfx.min, view.gfx.max);
        else if (clk.domainId == NVAPI_GPU_PUBLIC_CLOCK_MEMORY && clk.freq != view.MemKHz(*view.P0()))
            mem = MemOffsetFor(clk.freq, view.P0()->memMHz, view.mem.min, view.mem.max);
    }
    const struct
    {
        nvmlClockType_t type;
        int wanted;
        const Offset& now;
    } writes[] = {{NVML_CLOCK_GRAPHICS, gfx, view.gfx}, {NVML_CLOCK_MEM, mem, view.mem}};
    for (const auto& write : writes)
        if (w.Ok() && write.wanted != write.now.value && w.Check(write.now.writable, NVAPI_NOT_SUPPORTED))
            w.status = c.b.WriteOffset(c.index, write.type, write.wanted, write.now);
    return w.status;
}

// Pstates 2.0 for the offset family's older cards: NVML offers them no offset writes, so P0's
// offsets are shown as they stand and are not editable.
NvAPI_Status BridgeGetPstates20(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES20_INFO* info)
{
    GpuCall c(gpu);
    drv::ReadRecord<NV_GPU_PERF_PSTATES20_INFO> r(c.status, info, {NV_GPU_PERF_PSTATES20_INFO_VER});
    if (r.Failed())
        return r.status;
    ClockView view;
    unsigned int gfxMHz = 0, memMHz = 0;
    if (ReadView(c, &view) == NVAPI_OK && view.P0()) {
        gfxMHz = view.P0()->gfxMHz, memMHz = view.P0()->memMHz;
    } else {
        view = ClockView{};
        if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetMaxClockInfo, c.device, NVML_CLOCK_GRAPHICS, &gfxMHz))
            return s;
        Call(c.nvml.nvmlDeviceGetMaxClockInfo, c.device, NVML_CLOCK_MEM, &memMHz);
    }
    r.Zero();
    info->numPstates = 1;
    info->numClocks = 2;
    info->numBaseVoltages = 1;
    auto& p0 = info->pstates[0];
    auto kHzDelta = [](long long mhz) {
        return static_cast<NvS32>(std::clamp<long long>(mhz * 1000, INT32_MIN, INT32_MAX));
    };
    p0.clocks[0].domainId = NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS;
    p0.clocks[0].freqDelta_kHz = {kHzDelta(view.gfx.value), kHzDelta(view.gfx.min), kHzDelta(view.gfx.max)};
    p0.clocks[0].data.single.freq_kHz = GfxClockKHz(gfxMHz, view.gfx.value);
    p0.clocks[1].domainId = NVAPI_GPU_PUBLIC_CLOCK_MEMORY;
    p0.clocks[1].freqDelta_kHz = {kHzDelta(view.mem.value / kMemOffsetPerClockMHz),
                                  kHzDelta(view.mem.min / kMemOffsetPerClockMHz),
                                  kHzDelta(view.mem.max / kMemOffsetPerClockMHz)};
    p0.clocks[1].data.single.freq_kHz = MemClockKHz(memMHz, view.mem.value);
    p0.baseVoltages[0].domainId = NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE;
    return NVAPI_OK;
}

NvAPI_Status BridgeSetPstates20(NvPhysicalGpuHandle gpu, NV_GPU_PERF_PSTATES20_INFO* info)
{
    GpuCall c(gpu);
    drv::WriteCall w(c.status, "SetPstates20");
    w.Accept(info, {NV_GPU_PERF_PSTATES20_INFO_VER});
    w.Check(false, NVAPI_NOT_SUPPORTED);
    return w.status;
}

} // namespace

void* ClockEntry(NvU32 id)
{
    static const drv::EntryRow rows[] = {
        {nvid::GPU_GetAllClockFrequencies, drv::Entry(&BridgeGetAllClockFrequencies)},
        {nvid::GPU_GetPerfClocks, drv::Entry(&BridgeGetPerfClocks)},
        {nvid::GPU_GetCurrentPstate, drv::Entry(&BridgeGetCurrentPstate)},
        {nvid::GPU_GetPstatesInfo, drv::Entry(&BridgeGetPstatesInfo)},
        {nvid::GPU_SetPstates, drv::Entry(&BridgeSetPstates)},
        {nvid::GPU_GetPstates20, drv::Entry(&BridgeGetPstates20)},
        {nvid::GPU_SetPstates20, drv::Entry(&BridgeSetPstates20)},
    };
    return drv::FindEntry(rows, id);
}

} // namespace nvml
