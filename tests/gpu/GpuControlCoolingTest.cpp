// Temperature, fan, power target and frame-rate target: version-word fallbacks and retries driven by
// fault injection, asserted on the write log and the trace lines.
#include "platform/os/Clock.h"
#include "tests/gpu/GpuTestSupport.h"
#include "tests/support/TempDir.h"

#include <algorithm>

namespace {

using GpuCooling = test::GpuTest;

// The thermal read's first try is refused once, so GetTemperature writes one trace line and still
// succeeds; when every call is refused it writes two lines, one per failed try, and sets both the
// output and the cached m_nTemperature to 0.
TEST_F(GpuCooling, TemperatureOnTheSecondVersionWordAfterOneTraceLine)
{
    Start("offset");
    // This fault is keyed to VER_2 only, so the first call is refused with
    // NVAPI_INCOMPATIBLE_STRUCT_VERSION and the retry goes through.
    ctl->injectFault(nvid::GPU_GetThermalSettings, kSimFaultVersionWord, NV_GPU_THERMAL_SETTINGS_VER_2, 0);
    int temp = -1;
    BeginCapture();
    EXPECT_EQ(gpu->GetTemperature(temp, -1), 0);
    EXPECT_EQ(EndCapture(), "Get current state  NVAPI_INCOMPATIBLE_STRUCT_VERSION\n");
    EXPECT_GT(temp, 20);
    EXPECT_EQ(gpu->m_nTemperature, temp);

    // clearFaults drops the version-word fault so that only the always-fail fault below applies.
    ctl->clearFaults();
    ctl->injectFault(nvid::GPU_GetThermalSettings, kSimFaultAlways, 0, 0);
    BeginCapture();
    EXPECT_EQ(gpu->GetTemperature(temp, -1), 1);
    EXPECT_EQ(EndCapture(), "Get current state  NVAPI_ERROR\nGet current state  NVAPI_ERROR\n");
    EXPECT_EQ(temp, 0);
    EXPECT_EQ(gpu->m_nTemperature, 0);
}

TEST_F(GpuCooling, CoolerSettingsTryThreeVersionWords)
{
    Start("offset");
    // Accepted only in its smallest form: two refusals first.
    ctl->injectFault(nvid::GPU_GetCoolerSettings, kSimFaultVersionWord, NV_GPU_COOLER_SETTINGS_VER_3, 0);
    ctl->injectFault(nvid::GPU_GetCoolerSettings, kSimFaultVersionWord, NV_GPU_COOLER_SETTINGS_VER_1, 0);
    // The record starts zeroed, so the version and defaultMinLevel checked below can only come
    // from the read that was accepted.
    NV_GPU_COOLER_SETTINGS rec = {};
    BeginCapture();
    EXPECT_EQ(gpu->GetCoolerSettings(&rec, 0), 0);
    EXPECT_EQ(EndCapture(), "Get current state  NVAPI_INCOMPATIBLE_STRUCT_VERSION\n"
                            "Get current state  NVAPI_INCOMPATIBLE_STRUCT_VERSION\n");
    EXPECT_EQ(rec.version, NV_GPU_COOLER_SETTINGS_VER_1_BIG);
    EXPECT_EQ(rec.cooler0.defaultMinLevel, 30u);

    // None accepted: level 0 within 0-100 and three trace lines.
    ctl->injectFault(nvid::GPU_GetCoolerSettings, kSimFaultAlways, 0, 0);
    // currentLevel is set to 55 first, so a check for 0 proves that a failed read overwrites the
    // record and does not leave it as it was.
    rec.cooler0.currentLevel = 55;
    BeginCapture();
    EXPECT_EQ(gpu->GetCoolerSettings(&rec, 0), 1);
    std::string trace = EndCapture();
    // Counting newlines checks for three refused tries without fixing the text of each line.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3);
    EXPECT_EQ(rec.cooler0.currentLevel, 0u);
    EXPECT_EQ(rec.cooler0.defaultMinLevel, 0u);
    EXPECT_EQ(rec.cooler0.defaultMaxLevel, 100u);
}

TEST_F(GpuCooling, FailedFanReadReturnsZeroAndKeepsTheLastLevel)
{
    Start("offset");
    // The load is set before the first read, which must come back at 30 or more and be cached in
    // m_nFanLevel.
    ctl->setLoad(0, 0);
    int level = gpu->GetFanLevel();
    EXPECT_GE(level, 30);
    EXPECT_EQ(gpu->m_nFanLevel, level);
    ctl->injectFault(nvid::GPU_GetCoolerSettings, kSimFaultAlways, 0, 0);
    BeginCapture();
    // A failed read returns 0, but m_nFanLevel is not overwritten with it.
    EXPECT_EQ(gpu->GetFanLevel(), 0);
    EndCapture();
    EXPECT_EQ(gpu->m_nFanLevel, level);
}

TEST_F(GpuCooling, FanLevelRetriesSendTheSameLevel)
{
    Start("offset");
    ctl->injectFault(nvid::GPU_SetCoolerLevels, kSimFaultVersionWord, NV_GPU_COOLER_LEVELS_VER_BIG, 0);
    EXPECT_EQ(gpu->SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, 55, 0), 0);
    EXPECT_EQ(gpu->m_nFanLevel, 55);
    // The first write carries the larger version word and is refused with -9; the retry uses the
    // smaller word with the same level 55 and policy 1, and only this success updates m_nFanLevel.
    EXPECT_EQ(sim.WriteLog(), (std::vector<std::string>{
                                  "SetCoolerLevels gpu=0 ver=0x100A4 level=55 policy=1 -> -9",
                                  "SetCoolerLevels gpu=0 ver=0x1001C level=55 policy=1 -> 0",
                              }));
    ctl->clearWriteLog();
    ctl->injectFault(nvid::GPU_SetCoolerLevels, kSimFaultAlways, 0, 0);
    // When every write fails, m_nFanLevel keeps 55 and the log holds three attempts; the last, on
    // the smaller word, fails with -1.
    EXPECT_EQ(gpu->SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, 65, 0), 1);
    EXPECT_EQ(gpu->m_nFanLevel, 55);
    auto log = sim.WriteLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "SetCoolerLevels gpu=0 ver=0x1001C level=65 policy=1 -> -1");
}

TEST_F(GpuCooling, FanSelfTestOfTheRowsPassesOnAWorkingFanOnly)
{
    Start("offset");
    ctl->setTimeSource(&os::Clock::NowMs); // the card's time is the program's (test) clock
    ctl->setLoad(0, 0);
    int current = gpu->GetFanLevel();
    ASSERT_EQ(gpu->SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, current + 5, -1), 0);
    // After 1200 ms the working fan must read exactly the manual level current + 5.
    Sleep(1200);
    EXPECT_EQ(gpu->GetFanLevel(), current + 5);
    // The policy goes back to auto so that the stuck-fan half starts from the card's own control.
    ASSERT_EQ(gpu->SetFanLevel(NVAPI_COOLER_POLICY_AUTO, current, -1), 0);

    // With fan 0 stuck, the 5000 ms wait comes before the reading that serves as the baseline.
    ctl->setFanStuck(0, 1);
    Sleep(5000);
    current = gpu->GetFanLevel();
    ASSERT_EQ(gpu->SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, current + 5, -1), 0);
    Sleep(1200);
    // The write still returns 0, but the stuck fan does not move, so the read stays at current.
    EXPECT_EQ(gpu->GetFanLevel(), current);
    // The time source is reset to nullptr before the test ends.
    ctl->setTimeSource(nullptr);
}

TEST_F(GpuCooling, PowerTargetReadAndWrite)
{
    Start("offset");
    GpuPerfInfo info = {};
    EXPECT_EQ(gpu->GetPowerTarget(&info), 0);
    EXPECT_EQ(info.nPowerMin, 50000u);
    EXPECT_EQ(info.nPowerDefault, 100000u);
    EXPECT_EQ(info.nPowerMax, 132000u);
    EXPECT_EQ(info.nPowerTarget, 100000u);
    info.nPowerTarget = 120000;
    EXPECT_EQ(gpu->SetPowerTarget(info, -1), 0);
    info.nPowerTarget = 200000;
    // 200000 is above nPowerMax of 132000, so it is refused and 120000 stays, as the read-back
    // shows.
    EXPECT_EQ(gpu->SetPowerTarget(info, -1), 1);
    GpuPerfInfo back = {};
    EXPECT_EQ(gpu->GetPowerTarget(&back), 0);
    EXPECT_EQ(back.nPowerTarget, 120000u);

    // No power policy on the clock family.
    Start("clock");
    back = {};
    // nPowerMax is set to 77 beforehand to show that a failed read leaves the record untouched.
    back.nPowerMax = 77;
    EXPECT_EQ(gpu->GetPowerTarget(&back), 1);
    EXPECT_EQ(back.nPowerMax, 77u);
}

TEST_F(GpuCooling, InvalidPowerInfoStopsBothOperationsBeforeAnyStatusCall)
{
    test::TempDir dir;
    test::TempDir::Write(dir.file("p.scenario"), "[card]\nfamily = offset\npower-info-valid = no\n");
    Start(dir.file("p.scenario"));
    // power-info-valid = no makes the info step fail first, so this status fault never fires, the
    // write log stays empty and info keeps 110000.
    ctl->injectFault(nvid::GPU_ClientPowerPoliciesGetStatus, kSimFaultAlways, 0, 0);
    GpuPerfInfo info = {};
    info.nPowerTarget = 110000;
    EXPECT_EQ(gpu->SetPowerTarget(info, 0), 1);
    EXPECT_EQ(gpu->GetPowerTarget(&info), 1);
    EXPECT_EQ(info.nPowerTarget, 110000u);
    EXPECT_TRUE(sim.WriteLog().empty());
}

TEST_F(GpuCooling, FrameRateTargetIsStoredWithTheEnableBits)
{
    Start("offset");
    const struct
    {
        unsigned rate;
        const char* value;
    } cases[] = {{40, "0xF0000028"}, {60, "0xF000003C"}, {255, "0xF00000FF"}, {0x10000000, "0x0"}};
    for (const auto& c : cases) {
        ctl->clearWriteLog();
        EXPECT_EQ(gpu->SetFrameRateTarget(c.rate), 0);
        // Each success is exactly one DRS_SetSetting followed by one DRS_SaveSettings, both with
        // status 0.
        EXPECT_EQ(sim.WriteLog(),
                  (std::vector<std::string>{"DRS_SetSetting ver=0x13020 setting=0x10834FEE type=0 "
                                            "value=" +
                                                std::string(c.value) + " -> 0",
                                            "DRS_SaveSettings -> 0"}));
    }
}

TEST_F(GpuCooling, FailedFrameRateStepStillClosesItsSession)
{
    Start("offset");
    ctl->injectFault(nvid::DRS_SaveSettings, kSimFaultAlways, 0, 0);
    // Forty failing saves in a row, then a save without the fault, check that a failed save does
    // not leave its session behind.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(gpu->SetFrameRateTarget(60), 1);
    ctl->clearFaults();
    EXPECT_EQ(gpu->SetFrameRateTarget(60), 0); // no session was left open
    ctl->injectFault(nvid::DRS_CreateSession, kSimFaultAlways, 0, 0);
    // A session that cannot be created fails the whole step.
    EXPECT_EQ(gpu->SetFrameRateTarget(60), 1);
}

// Once the setting is saved, a session that will not close is no failure of the frame target.
TEST(GpuCoolingQuirks, FrameRateTargetSavedIsSetEvenIfTheSessionWillNotClose)
{
    // GpuControl runs here on a separate test driver library, with no simulator and no fixture.
    NvApiLoader loader(test::BinDir() + "/tests/libkorvax-test-quirkdriver.so");
    GpuControl control(loader);
    ASSERT_EQ(control.Initialize(), 0);
    EXPECT_EQ(control.SetFrameRateTarget(60), 0);
}

} // namespace
