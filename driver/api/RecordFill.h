// The records both drivers fill the same way from what their card tells: clock frequencies, the
// pstates table in either layout, the one sensor, the one fan and the one power policy.
#pragma once

#include "driver/api/DriverEntry.h"

#include <cstring>

namespace drv {

// The three public clocks in kHz; a clock of 0 is left absent.
inline void FillClockFrequencies(NV_GPU_CLOCK_FREQUENCIES* clocks, NvU32 gfxKHz, NvU32 memKHz, NvU32 procKHz)
{
    std::memset(clocks->domain, 0, sizeof(clocks->domain));
    const struct
    {
        NvU32 domain, kHz;
    } rows[] = {{NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS, gfxKHz},
                {NVAPI_GPU_PUBLIC_CLOCK_MEMORY, memKHz},
                {NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR, procKHz}};
    for (const auto& row : rows) {
        if (row.kHz) {
            clocks->domain[row.domain].bIsPresent = 1;
            clocks->domain[row.domain].frequency = row.kHz;
        }
    }
}

// One pstate of a pstates table: its id, flags, clocks (the first numClocks are used) and core voltage.
struct PstateRow
{
    NvU32 id = 0, flags = 0;
    NV_GPU_PSTATE_CLOCK clocks[3] = {};
    NvU32 milliVolt = 0;
};

// Fills a pstates table in the layout its version word asks for, `rowOf(i)` giving pstate i. The
// older layout has no voltages; the newer one lists the core voltage when numVoltages is 1.
template <typename RowOf>
void FillPstatesInfo(ReadRecord<NV_GPU_PERF_PSTATES_INFO_V2>& r, NvU32 n, NvU32 numClocks, NvU32 numVoltages,
                     RowOf rowOf)
{
    static_assert(sizeof(PstateRow::clocks) / sizeof(NV_GPU_PSTATE_CLOCK) <= NVAPI_MAX_GPU_PERF_CLOCKS);
    auto fill = [&](auto* table) {
        table->numPstates = n;
        table->numClocks = numClocks;
        for (NvU32 i = 0; i < n; ++i) {
            PstateRow row = rowOf(i);
            table->pstates[i].pstateId = row.id;
            table->pstates[i].flags = row.flags;
            std::copy(std::begin(row.clocks), std::end(row.clocks), table->pstates[i].clocks);
        }
    };
    if (r.Word() == NV_GPU_PERF_PSTATES_INFO_VER1) {
        fill(reinterpret_cast<NV_GPU_PERF_PSTATES_INFO_V1*>(r.Zero(sizeof(NV_GPU_PERF_PSTATES_INFO_V1))));
        return;
    }
    NV_GPU_PERF_PSTATES_INFO_V2* info = r.Zero();
    fill(info);
    info->numVoltages = numVoltages;
    for (NvU32 i = 0; i < n && numVoltages; ++i)
        info->pstates[i].voltages[0] = {NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE, 0, rowOf(i).milliVolt};
}

// The GPU's one internal sensor.
inline void FillThermal(NV_GPU_THERMAL_SETTINGS* settings, NvS32 celsius)
{
    settings->count = 1;
    settings->sensor[0].controller = 1; // the GPU's internal sensor
    settings->sensor[0].defaultMinTemp = 0;
    settings->sensor[0].defaultMaxTemp = 127;
    settings->sensor[0].currentTemp = celsius;
    settings->sensor[0].target = 1; // GPU
}

// The card's first fan, as both layouts of the cooler record begin.
inline void FillCooler(NV_GPU_COOLER_SETTINGS* settings, NvU32 minLevel, NvU32 maxLevel, NvU32 level,
                       NvU32 policy)
{
    settings->count = 1;
    auto& f = settings->cooler0;
    f.type = 1;       // fan
    f.controller = 2; // internal
    f.defaultMinLevel = f.currentMinLevel = minLevel;
    f.defaultMaxLevel = f.currentMaxLevel = maxLevel;
    f.currentLevel = level;
    f.defaultPolicy = NVAPI_COOLER_POLICY_AUTO;
    f.currentPolicy = policy;
    f.target = 1; // GPU
    f.controlType = 1;
    f.active = 1;
}

// The one power policy (id 0), in per-cent-mille of the default limit.
inline void FillPowerInfo(NV_GPU_POWER_POLICIES_INFO* info, bool valid, NvU32 minPower, NvU32 defaultPower,
                          NvU32 maxPower)
{
    info->valid = valid ? 1 : 0;
    info->count = 1;
    info->entries[0].policyId = 0;
    info->entries[0].minPower = minPower;
    info->entries[0].defaultPower = defaultPower;
    info->entries[0].maxPower = maxPower;
}

inline void FillPowerStatus(NV_GPU_POWER_POLICIES_STATUS* status, NvU32 power)
{
    status->count = 1;
    status->entries[0].policyId = 0;
    status->entries[0].power = power;
}

} // namespace drv
