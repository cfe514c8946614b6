// Apply, Reset and the start-up overclock of a clock-family card, as the panel sends them through
// GpuControl, on the real cards' driver over the NVML test double: what NVML was asked to write.
#include "tests/driver/NvmlDouble.h"
#include "tests/gpu/GpuTestSupport.h"

namespace {

// A function-local static, so the loader is built from the bridge path on the first call. Every
// GpuControl in these tests then shares it, including the second one made in the last test.
NvApiLoader& NvmlLoader()
{
    static NvApiLoader loader(test::NvmlBridgePath());
    return loader;
}

// The rows of the clock family: engine, shader, memory (MHz), voltage (mV), fan (%).
struct Rows
{
    // The five values are MHz for r1 to r3, mV for r4 and percent for r5. The conversions below
    // multiply or divide by 1000 for the clocks only.
    int r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
    bool fanAuto = true;
    bool fanEnabled = true;
    // Compares the five values only and ignores fanAuto and fanEnabled. Expectations such as
    // Rows{2860, 2860, 10601, 0, 50} therefore say nothing about the flags, which are checked on
    // their own.
    bool operator==(const Rows& o) const
    {
        return r1 == o.r1 && r2 == o.r2 && r3 == o.r3 && r4 == o.r4 && r5 == o.r5;
    }
};

class GpuControlOnNvml : public test::GpuTest
{
protected:
    // The scenario must be chosen before GpuControl is made and initialised. Clearing the write
    // log afterwards makes each Writes() expectation start after Initialize.
    void StartNvml(const std::string& scenario)
    {
        nvml.Use(scenario);
        gpu = std::make_unique<GpuControl>(NvmlLoader());
        ASSERT_EQ(gpu->Initialize(), 0);
        nvml.ClearWrites();
    }

    // The send routine: voltage, P0 clocks and fan per GPU, then P0 read back into the rows.
    void ApplyClock(Rows& rows)
    {
        GpuPerfInfo rec = {};
        rec.nGfxClock = static_cast<NvU32>(rows.r1) * 1000;
        rec.nProcClock = static_cast<NvU32>(rows.r2) * 1000;
        rec.nMemClock = static_cast<NvU32>(rows.r3) * 1000;
        rec.nCoreVoltage = static_cast<NvU32>(rows.r4);
        gpu->SetP0Voltage(-1, static_cast<unsigned int>(rows.r4));
        gpu->SetP0Clocks(rec, -1);
        // The level r5 is passed in both modes. With fanAuto true, the double logs
        // nvmlDeviceSetDefaultFanSpeed_v2 for each fan and no speed.
        gpu->SetFanLevel(rows.fanAuto ? NVAPI_COOLER_POLICY_AUTO : NVAPI_COOLER_POLICY_MANUAL, rows.r5, -1);
        // The four clock and voltage rows are overwritten with what the card reports. A refused or
        // unsupported value therefore shows as the card's value, while r5 and the flags keep what
        // was sent.
        ReadBack(rows);
    }
    void ReadBack(Rows& rows)
    {
        GpuPerfInfo back = {};
        // Reads P0 of the selected GPU. The integer division truncates kHz to MHz.
        gpu->GetPstateClocks(&back, static_cast<int>(gpu->m_nCurGpu), 0);
        rows.r1 = static_cast<int>(back.nGfxClock / 1000);
        rows.r2 = static_cast<int>(back.nProcClock / 1000);
        rows.r3 = static_cast<int>(back.nMemClock / 1000);
        rows.r4 = static_cast<int>(back.nCoreVoltage);
    }
    // Reset: the top level's default clocks, automatic fan, sent without asking.
    void ResetClock(Rows& rows)
    {
        GpuPerfInfo rec = {};
        // Only the three clock rows take the top level's defaults. r4 and r5 keep their values,
        // and fanAuto is forced on, so ApplyClock sends automatic fans.
        gpu->GetTopPerfClocks(static_cast<int>(gpu->m_nCurGpu), &rec);
        rows.r1 = static_cast<int>(rec.nGfxDefault / 1000);
        rows.r2 = static_cast<int>(rec.nProcDefault / 1000);
        rows.r3 = static_cast<int>(rec.nMemDefault / 1000);
        rows.fanAuto = true;
        ApplyClock(rows);
    }
    // The start-up: fan row and its self-test, the rows from P0, then the start-up overclock.
    Rows StartUp(const Rows& startOc)
    {
        Rows rows;
        gpu->GetCoolerSettings(&gpu->m_coolerSettings, -1);
        rows.r5 = static_cast<int>(gpu->m_coolerSettings.cooler0.currentLevel);
        // Fan self-test: it sets manual r5 + 5 (35 for a level of 30). fanEnabled is true only if
        // the level then reads back as exactly 35.
        gpu->SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, rows.r5 + 5, -1);
        rows.fanEnabled = gpu->GetFanLevel() == rows.r5 + 5;
        // Returns the fan to automatic at its starting level, so the self-test leaves the fan as
        // it found it.
        gpu->SetFanLevel(NVAPI_COOLER_POLICY_AUTO, rows.r5, -1);
        gpu->GetPstateClocks(&gpu->m_perfInfo, 0, 0);
        EXPECT_FLOAT_EQ(gpu->m_perfInfo.fShaderRatio, 1.0f);
        rows.r1 = static_cast<int>(gpu->m_perfInfo.nGfxClock / 1000);
        rows.r2 = static_cast<int>(gpu->m_perfInfo.nProcClock / 1000);
        rows.r3 = static_cast<int>(gpu->m_perfInfo.nMemClock / 1000);
        rows.r4 = static_cast<int>(gpu->m_perfInfo.nCoreVoltage);
        // The card's stock P0: 2760/2760/10501 MHz, no voltage, fan 30.
        EXPECT_EQ(rows, (Rows{2760, 2760, 10501, 0, 30}));
        Rows sent = startOc;
        ApplyClock(sent);
        // fanEnabled comes from the self-test, not from startOc, whose own flag is discarded.
        sent.fanEnabled = rows.fanEnabled;
        return sent;
    }

    test::NvmlDouble nvml;
};

using Writes = std::vector<std::string>;

TEST_F(GpuControlOnNvml, StartUpOverclockWithRightsSetsOffsetsAndFans)
{
    StartNvml(test::kNvmlCard);
    Rows rows = StartUp(Rows{2860, 2860, 10601, 1100, 50, false});
    EXPECT_TRUE(rows.fanEnabled);
    EXPECT_EQ(rows, (Rows{2860, 2860, 10601, 0, 50})) << "the card has no voltage to show";
    // The graphics offset is the row difference, 2860 - 2760 = 100. The memory offset logged is
    // twice the memory row difference: 10601 - 10501 = 100 gives 200. The requested 1100 mV leads
    // to no write.
    EXPECT_EQ(nvml.Writes(), (Writes{
                                 "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=35 -> 0",
                                 "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=1 speed=35 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=0 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=1 -> 0",
                                 "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=100 -> 0",
                                 "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=200 -> 0",
                                 "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=50 -> 0",
                                 "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=1 speed=50 -> 0",
                             }));
}

TEST_F(GpuControlOnNvml, StartUpWithoutRightsIsRefusedAndTheCardStaysStock)
{
    StartNvml(std::string("refuse-writes\n") + test::kNvmlCard);
    Rows rows = StartUp(Rows{2860, 2860, 10601, 1100, 50, false});
    EXPECT_FALSE(rows.fanEnabled) << "the fan self-test sees the fan not obey";
    // The clocks read back stock because every write was refused. r5 stays 50 because ReadBack
    // never touches it.
    EXPECT_EQ(rows, (Rows{2760, 2760, 10501, 0, 50}));
    const std::string manual35 = "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=35 -> 4";
    const std::string automatic = "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=0 -> 4";
    const std::string manual50 = "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=50 -> 4";
    // Each fan call tries its three record versions; each try stops at the first refused fan.
    EXPECT_EQ(nvml.Writes(), (Writes{manual35, manual35, manual35, automatic, automatic, automatic,
                                     "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=100 -> 4",
                                     manual50, manual50, manual50}));
}

TEST_F(GpuControlOnNvml, ApplyThenResetWithRights)
{
    StartNvml(test::kNvmlCard);
    Rows rows{2900, 2900, 10801, 0, 0, true};
    ApplyClock(rows);
    EXPECT_EQ(rows, (Rows{2900, 2900, 10801, 0, 0}));
    ResetClock(rows);
    EXPECT_EQ(rows, (Rows{2760, 2760, 10501, 0, 0}));
    // Apply writes 2900 - 2760 = 140 and 2 × (10801 - 10501) = 600. Reset writes both offsets as
    // 0.
    EXPECT_EQ(nvml.Writes(), (Writes{
                                 "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=140 -> 0",
                                 "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=600 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=0 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=1 -> 0",
                                 "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=0 -> 0",
                                 "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=0 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=0 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=1 -> 0",
                             }));
}

TEST_F(GpuControlOnNvml, ApplyAndResetWithoutRightsLeaveTheOffsetsInForce)
{
    // The read-back of 2860 and 10601 shows offsets already in force: stock plus 100 on graphics
    // and plus 100 MHz on memory. Apply cannot change them, so the rows keep them.
    StartNvml("refuse-writes\ncard\ngfx-offset 100 -1000 1000 1\nmem-offset 200 -2000 6000 2\n");
    Rows rows{2900, 2900, 10801, 0, 0, true};
    ApplyClock(rows);
    EXPECT_EQ(gpu->m_nStatus, NVAPI_OK) << "the read-back works";
    EXPECT_EQ(rows, (Rows{2860, 2860, 10601, 0, 0}));
    GpuPerfInfo rec = {};
    rec.nGfxClock = 2760000;
    // The refusal comes back as 2 from SetP0Clocks, with the status and its name left in m_nStatus
    // and m_szError.
    EXPECT_EQ(gpu->SetP0Clocks(rec, -1), 2);
    EXPECT_EQ(gpu->m_nStatus, NVAPI_INVALID_USER_PRIVILEGE);
    EXPECT_STREQ(gpu->m_szError, "NVAPI_INVALID_USER_PRIVILEGE");
    ResetClock(rows);
    EXPECT_EQ(rows, (Rows{2860, 2860, 10601, 0, 0}));
    // Every write attempted, whatever its call, ended with result 4.
    for (const std::string& w : nvml.Writes())
        EXPECT_NE(w.find("-> 4"), std::string::npos) << w;
}

TEST_F(GpuControlOnNvml, ADriverReadingOffsetsAsZeroStillShowsTheAppliedClocks)
{
    StartNvml("offsets-read-zero\ncard\n");
    Rows rows{2900, 2900, 10801, 0, 0, true};
    ApplyClock(rows);
    EXPECT_EQ(rows, (Rows{2900, 2900, 10801, 0, 0}));
    // A new GpuControl in the same driver session reads the same.
    gpu = std::make_unique<GpuControl>(NvmlLoader());
    // The new object is given its GPU handles by enumerating through the loader directly instead
    // of by Initialize.
    gpu->m_hGpus[0] = nullptr;
    NvU32 n = 0;
    ASSERT_EQ(NvmlLoader().NvAPI_EnumPhysicalGPUs(gpu->m_hGpus, &n), NVAPI_OK);
    // The second object still reads 2900/2900/10801 although the driver reports zero offsets. The
    // applied clocks are therefore not held only in the first GpuControl object.
    ReadBack(rows);
    EXPECT_EQ(rows, (Rows{2900, 2900, 10801, 0, 0}));
}

} // namespace
