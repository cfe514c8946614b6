// The family send sequences of the panel's rows.
#include "gpu/SendRows.h"

#include <climits>
#include <cstring>

namespace {

// Only a bFanAuto of exactly 1 gives the automatic policy; 0 and any other value give manual, so
// the fan goes to the level of row 5.
int CoolerPolicy(const SendRows& rows)
{
    return rows.bFanAuto == 1 ? NVAPI_COOLER_POLICY_AUTO : NVAPI_COOLER_POLICY_MANUAL;
}

std::string FanText(const SendRows& rows)
{
    // The text depends on the same bFanAuto test as CoolerPolicy, so the report matches the policy
    // sent: with nRow5 60, automatic gives "automatic (60 %)" and manual gives "manual 60 %".
    return rows.bFanAuto == 1 ? "automatic (" + std::to_string(rows.nRow5) + " %)"
                              : "manual " + std::to_string(rows.nRow5) + " %";
}

std::string Signed(int value)
{
    // Only values of zero or more get a "+" added; std::to_string already puts the minus on
    // negative values. So 100 gives "+100", 0 gives "+0" and -50 gives "-50".
    return (value >= 0 ? "+" : "") + std::to_string(value);
}

// Runs the per-GPU writes for every GPU in order, or once for the selected one.
template <typename PerGpu> bool ForEachGpu(GpuControl& gpu, int synchronize, PerGpu perGpu)
{
    // Only a synchronize of exactly 1 walks the GPUs. Any other value makes one pass with -1,
    // which Report resolves to m_nCurGpu. The walk stops at the first GPU whose writes were ended.
    // With m_nGpuCount 0 no write is made and the result is true.
    if (synchronize == 1) {
        for (NvU32 g = 0; g < gpu.m_nGpuCount; ++g)
            if (!perGpu(static_cast<int>(g)))
                return false;
        return true;
    }
    return perGpu(-1);
}

// Reports one write to the observer; true when the send goes on.
bool Report(const SendObserver& observer, const char* operation, int gpuArg, const GpuControl& gpu,
            std::string values, int result)
{
    // Without an observer, each write's result is ignored and the send goes on to the next write.
    if (!observer)
        return true;
    // The step names the GPU actually written. A -1 (one pass, not synchronised) becomes the
    // selected GPU's index.
    const int index = gpuArg == -1 ? static_cast<int>(gpu.m_nCurGpu) : gpuArg;
    return observer(SendStep{operation, index, std::move(values), result});
}

} // namespace

std::int32_t Thousandfold(int row)
{
    // The product is formed in long long so that a row beyond about 2.1 million cannot overflow
    // int. For example, 3,000,000 gives 3,000,000,000, which is stopped at INT_MAX (2147483647).
    const long long v = static_cast<long long>(row) * 1000;
    return static_cast<std::int32_t>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

bool SendRowsClock(GpuControl& gpu, const SendRows& rows, int synchronize, const SendObserver& observer)
{
    GpuPerfInfo info;
    // Zeroing the whole record means every field not set below goes to the driver as 0.
    std::memset(&info, 0, sizeof info);
    // MHz become kHz: a row of 1100 is sent as 1100000.
    info.nGfxClock = static_cast<std::uint32_t>(Thousandfold(rows.nRow1));
    info.nProcClock = static_cast<std::uint32_t>(Thousandfold(rows.nRow2));
    info.nMemClock = static_cast<std::uint32_t>(Thousandfold(rows.nRow3));
    const int policy = CoolerPolicy(rows);
    return ForEachGpu(gpu, synchronize, [&](int g) {
        // Per GPU the order is voltage, then clocks, then fan. The observer can end the send after
        // any one of them, leaving the later writes unmade.
        int r = gpu.SetP0Voltage(g, static_cast<unsigned int>(rows.nRow4));
        if (!Report(observer, "SetP0Voltage", g, gpu, "voltage " + std::to_string(rows.nRow4) + " mV", r))
            return false;
        r = gpu.SetP0Clocks(info, g);
        if (!Report(observer, "SetP0Clocks", g, gpu,
                    "engine " + std::to_string(rows.nRow1) + " MHz, shader " + std::to_string(rows.nRow2) +
                        " MHz, memory " + std::to_string(rows.nRow3) + " MHz",
                    r))
            return false;
        r = gpu.SetFanLevel(policy, rows.nRow5, g);
        return Report(observer, "SetFanLevel", g, gpu, "fan " + FanText(rows), r);
    });
}

bool SendRowsOffset(GpuControl& gpu, const SendRows& rows, int synchronize, const SendObserver& observer)
{
    GpuPerfInfo info;
    std::memset(&info, 0, sizeof info);
    // The offsets stay signed: a row of -50 MHz is sent as -50000 kHz.
    info.nGfxDelta = Thousandfold(rows.nRow1);
    info.nMemDelta = Thousandfold(rows.nRow2);
    // Per cent becomes per-cent-mille: a power target of 100 % is sent as 100000.
    info.nPowerTarget = static_cast<std::uint32_t>(Thousandfold(rows.nRow4));
    const int policy = CoolerPolicy(rows);
    const bool sent = ForEachGpu(gpu, synchronize, [&](int g) {
        int r = gpu.SetPstates20(info, g);
        if (!Report(observer, "SetPstates20", g, gpu,
                    "graphics offset " + Signed(rows.nRow1) + " MHz, memory offset " + Signed(rows.nRow2) +
                        " MHz",
                    r))
            return false;
        r = gpu.SetPowerTarget(info, g);
        if (!Report(observer, "SetPowerTarget", g, gpu, "power target " + std::to_string(rows.nRow4) + " %",
                    r))
            return false;
        r = gpu.SetFanLevel(policy, rows.nRow5, g);
        return Report(observer, "SetFanLevel", g, gpu, "fan " + FanText(rows), r);
    });
    // When the observer ended the per-GPU writes, the frame-rate target is not sent either.
    if (!sent)
        return false;
    // The frame-rate target is the driver's, not a card's: sent once, and only while it is on.
    if (rows.bLock == 0) {
        const int r = gpu.SetFrameRateTarget(static_cast<unsigned int>(rows.nRow3));
        // Here nGpu stays -1 and means the driver; it is not resolved to a GPU the way Report
        // resolves it.
        if (observer && !observer(SendStep{"SetFrameRateTarget", -1,
                                           "frame-rate target " + std::to_string(rows.nRow3) + " fps", r}))
            return false;
    }
    // True also when the lock kept the frame-rate target unsent.
    return true;
}
