// Apply, the Easy presets, Reset and the start-up overclock, told by what the simulated card
// received, in order, and by what the rows show afterwards.
#include "tests/panel/OverclockFixture.h"

namespace {

using test::OverclockTest;
using Lines = std::vector<std::string>;

// The confirmation Apply shows, compared character for character.
constexpr char kQuestion[] = "The setting may cause your system unstable.Do you want to continue?";

// Each copy gets its own [card] header. Cards("family = offset\n", 2) gives "[card]\nfamily =
// offset\n[card]\nfamily = offset\n".
std::string Cards(const char* card, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string("[card]\n") + card;
    return text;
}

// "SetPstates20 gpu=1": what was written to which card.
Lines Heads(const Lines& lines)
{
    Lines heads;
    for (const std::string& line : lines) {
        const size_t first = line.find(' ');
        // For "SetPstates20 gpu=1 ver=...", the head is "SetPstates20 gpu=1"; for
        // "DRS_SaveSettings -> 0", it is "DRS_SaveSettings". A line with no space gives npos,
        // whose +1 wraps to 0, so the whole line is kept.
        const bool addressed = line.compare(first + 1, 4, "gpu=") == 0;
        heads.push_back(line.substr(0, addressed ? line.find(' ', first + 1) : first));
    }
    return heads;
}

// A legacy pstates write up to the end of its P0 entry.
std::string P0(const std::string& line)
{
    // The line is cut at the first space after "P0:", dropping the other levels and the result. A
    // line without "P0:" makes both finds npos and is kept whole.
    return line.substr(0, line.find(' ', line.find("P0:")));
}

TEST_F(OverclockTest, OffsetApplySendsOffsetsPowerAndFanThenShowsTheCardsAnswer)
{
    OpenCard("offset");
    NewWrites();
    Press(IDC_BTN_ADVANCE);
    // Each press adds one to row 1, so three presses give 3 MHz, sent as 3000 kHz. Row 2 gets 1
    // MHz, sent as 1000.
    for (int i = 0; i < 3; ++i)
        Press(IDC_BTN_ADD1);
    Press(IDC_BTN_ADD1 + 1);
    Press(IDC_BTN_APPLY);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kQuestion);
    EXPECT_FALSE(shown[0].standardBox);
    // One GPU gets offsets, then power, then fan. The power target stays at its default 100000,
    // and the fan keeps level 30 with the policy the card started with.
    EXPECT_EQ(NewWrites(), (Lines{
                               "SetPstates20 gpu=0 ver=0x11C94 P0:0=3000,4=1000,v0=0 -> 0",
                               "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=100000 -> 0",
                               "SetCoolerLevels gpu=0 ver=0x100A4 level=30 policy=32 -> 0",
                           }));
    EXPECT_EQ(dlg->m_nRow1, 3);
    EXPECT_EQ(ValueText(1), "3");
    EXPECT_EQ(ValueText(2), "1");
    // Row 3 has nothing to show in the offset family.
    EXPECT_EQ(ValueText(3), "N/A");
}

TEST_F(OverclockTest, ClockApplySendsVoltageThenClocksThenFan)
{
    OpenCard("clock");
    NewWrites();
    Press(IDC_BTN_ADVANCE);
    Press(IDC_BTN_ADD1);     // 773, shader 1546 through the ratio
    Press(IDC_BTN_ADD1 + 3); // 1001 mV
    Press(IDC_BTN_FAN_MODE); // manual
    Press(IDC_BTN_APPLY);
    const Lines writes = NewWrites();
    ASSERT_EQ(writes.size(), 3u);
    // The first write carries the new voltage with the old clocks (772, shader 1544). The second
    // carries 773 with shader 2 × 773 = 1546.
    EXPECT_EQ(P0(writes[0]), "SetPstates gpu=0 ver=0x22494 P0:0=772000,4=2004000,7=1544000,v0=1001");
    EXPECT_EQ(P0(writes[1]), "SetPstates gpu=0 ver=0x22494 P0:0=773000,4=2004000,7=1546000,v0=1001");
    // Pressing the fan-mode button turned the fan to manual, so the policy is 1 at the row's 40.
    EXPECT_EQ(writes[2], "SetCoolerLevels gpu=0 ver=0x100A4 level=40 policy=1 -> 0");
    EXPECT_EQ(dlg->m_nRow2, 1546);
    EXPECT_EQ(ValueText(4), "1001");
    EXPECT_EQ(dlg->m_slider[3].GetPos(), 1001);
}

TEST_F(OverclockTest, ApplyAnsweredNoSendsNothingAndKeepsTheRows)
{
    OpenCard("clock");
    NewWrites();
    Press(IDC_BTN_ADVANCE);
    Press(IDC_BTN_ADD1);
    // Cancel answers the question. Nothing is sent, and the rows keep the pressed values because
    // no read-back follows.
    answers.push_back(IDCANCEL);
    Press(IDC_BTN_APPLY);
    EXPECT_TRUE(NewWrites().empty());
    EXPECT_EQ(dlg->m_nRow1, 773);
    EXPECT_EQ(dlg->m_nRow2, 1546);
}

TEST_F(OverclockTest, SynchronizeSendsToEveryGpuInOrderAndReadsBackTheSelectedOne)
{
    struct Case
    {
        const char* family;
        std::string scenario;
        Lines perGpu;
    } cases[] = {
        {"offset",
         Cards("family = offset\n", 3),
         {"SetPstates20", "ClientPowerPoliciesSetStatus", "SetCoolerLevels"}},
        {"clock", Cards("family = clock\n", 3), {"SetPstates", "SetPstates", "SetCoolerLevels"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        OpenCard(Scenario(c.scenario));
        NewWrites();
        // GPU 2 is selected, so the read-back comes from it while every GPU is written.
        dlg->m_gpu.m_nCurGpu = 2;
        Press(IDC_BTN_ADVANCE);
        Press(IDC_BTN_ADD1);
        Press(IDC_BTN_APPLY);
        Lines expected;
        for (int gpu = 0; gpu < 3; ++gpu)
            for (const std::string& op : c.perGpu)
                expected.push_back(op + " gpu=" + std::to_string(gpu));
        const Lines writes = NewWrites();
        // GPUs 0, 1 and 2 each get the family's full sequence in turn, not one call type across
        // all GPUs.
        EXPECT_EQ(Heads(writes), expected);
        for (const std::string& line : writes)
            EXPECT_NE(line.find("-> 0"), std::string::npos) << line;

        // With Synchronize off, the next Apply reaches only the selected GPU 2.
        dlg->m_bSynchronize = 0;
        Press(IDC_BTN_APPLY);
        Lines once;
        for (const std::string& op : c.perGpu)
            once.push_back(op + " gpu=2");
        EXPECT_EQ(Heads(NewWrites()), once) << "without Synchronize only the selected GPU";
        // Each case opens its own dialog on its own scenario.
        dlg.reset();
    }
}

TEST_F(OverclockTest, TheReadBackComesFromTheSelectedGpu)
{
    // Card 0 refuses offsets; cards 1 and 2 take them.
    OpenCard(Scenario("[card]\nfamily = offset\noffsets-editable = no\n" + Cards("family = offset\n", 2)));
    Press(IDC_BTN_ADVANCE);
    dlg->m_gpu.m_nCurGpu = 1;
    dlg->m_nRow1 = 7;
    Press(IDC_BTN_APPLY);
    EXPECT_EQ(dlg->m_nRow1, 7);
    dlg->m_gpu.m_nCurGpu = 0;
    dlg->m_nRow1 = 9;
    Press(IDC_BTN_APPLY);
    // Card 0 was written but keeps no offset, so its read-back replaces the 9 with 0. Card 1 had
    // kept the 7.
    EXPECT_EQ(dlg->m_nRow1, 0);
    EXPECT_EQ(ValueText(1), "0");
}

TEST_F(OverclockTest, TheFrameTargetGoesOnceToTheDriverOnlyWhileTheLockIsOff)
{
    OpenCard(Scenario(Cards("family = offset\n", 2)));
    NewWrites();
    Press(IDC_BTN_ADVANCE);
    Press(IDC_BTN_LOCK);
    // Twenty steps bring the frame row to 60.
    for (int i = 0; i < 20; ++i)
        Press(IDC_BTN_ADD1 + 2); // 60 FPS
    Press(IDC_BTN_APPLY);
    const Lines writes = NewWrites();
    // Two GPUs with three writes each fill slots 0 to 5. The frame target and the save follow
    // once, not once per GPU.
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(writes[6], "DRS_SetSetting ver=0x13020 setting=0x10834FEE type=0 value=0xF000003C -> 0");
    EXPECT_EQ(writes[7], "DRS_SaveSettings -> 0");
    EXPECT_EQ(ValueText(3), "60");

    // Reset turns the lock on and leaves the driver's target alone.
    Press(IDC_BTN_RESET);
    EXPECT_EQ(Heads(NewWrites()),
              (Lines{"SetPstates20 gpu=0", "ClientPowerPoliciesSetStatus gpu=0", "SetCoolerLevels gpu=0",
                     "SetPstates20 gpu=1", "ClientPowerPoliciesSetStatus gpu=1", "SetCoolerLevels gpu=1"}));
    // The one box shown is still Apply's question.
    EXPECT_EQ(shown.size(), 1u) << "Reset asks nothing";
}

TEST_F(OverclockTest, OffsetResetReturnsToTheCardsDefaults)
{
    OpenCard("offset");
    Press(IDC_BTN_ADVANCE);
    dlg->m_nRow1 = 100;
    dlg->m_nRow2 = 200;
    dlg->m_nRow4 = 120;
    Press(IDC_BTN_APPLY);
    Press(IDC_BTN_LOCK);
    Press(IDC_BTN_FAN_MODE);
    NewWrites();
    Press(IDC_BTN_RESET);
    // Zero offsets, the default 100 % power target and the automatic fan policy, whatever Apply
    // had sent.
    EXPECT_EQ(NewWrites(), (Lines{
                               "SetPstates20 gpu=0 ver=0x11C94 P0:0=0,4=0,v0=0 -> 0",
                               "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=100000 -> 0",
                               "SetCoolerLevels gpu=0 ver=0x100A4 level=30 policy=32 -> 0",
                           }));
    EXPECT_EQ(dlg->m_nRow3, 40);
    EXPECT_EQ(ValueText(3), "N/A");
    // Row 3 keeps 40 internally, but its slider is disabled and its text shows N/A.
    EXPECT_FALSE(dlg->m_slider[2].IsEnabled());
    EXPECT_EQ(dlg->m_bLock, 1);
    EXPECT_EQ(dlg->m_bFanAuto, 1);
    EXPECT_EQ(dlg->m_bFanAutoGpu[0], 1);
    EXPECT_EQ(ValueText(4), "100");
}

TEST_F(OverclockTest, ClockResetSendsTheTopLevelDefaults)
{
    OpenCard("clock");
    Press(IDC_BTN_ADVANCE);
    dlg->m_nRow1 = 800;
    Press(IDC_BTN_APPLY);
    ASSERT_EQ(dlg->m_nRow1, 800);
    NewWrites();
    Press(IDC_BTN_RESET);
    const Lines writes = NewWrites();
    ASSERT_EQ(writes.size(), 3u);
    // The top level's defaults 772/2004/1544 MHz and 1000 mV, whatever the 800 applied before.
    EXPECT_EQ(P0(writes[1]), "SetPstates gpu=0 ver=0x22494 P0:0=772000,4=2004000,7=1544000,v0=1000");
    EXPECT_EQ(dlg->m_nRow1, 772);
    EXPECT_EQ(ValueText(1), "772");
}

TEST_F(OverclockTest, EasyPresetsAreComputedFromTheCardsDefaults)
{
    // Clock family, 5 %: 1100, 2200 and 1800 MHz by default.
    OpenCard(Scenario("[card]\nfamily = clock\npstate = 0 1100 1800 2200 1000\npstate = 8 405 324 0 925\n"));
    NewWrites();
    Press(IDC_BTN_STEP5);
    Press(IDC_BTN_APPLY);
    Lines writes = NewWrites();
    ASSERT_EQ(writes.size(), 3u);
    // 5 % of the defaults: 1100 → 1155, 1800 → 1890, 2200 → 2310, and 1000 mV → 1050. Key 4 is the
    // memory row and key 7 the shader row.
    EXPECT_EQ(P0(writes[1]), "SetPstates gpu=0 ver=0x22494 P0:0=1155000,4=1890000,7=2310000,v0=1050");
    EXPECT_EQ(dlg->m_nRow1, 1155);
    EXPECT_EQ(dlg->m_nRow2, 2310);
    EXPECT_EQ(dlg->m_nRow3, 1890);
    EXPECT_EQ(dlg->m_nRow4, 1050);
    // Again: from the defaults, not from what was applied.
    Press(IDC_BTN_APPLY);
    EXPECT_EQ(dlg->m_nRow1, 1155);
    dlg.reset();

    // Offset family, 10 %: boost clock 1058 MHz, default power 100 %.
    OpenCard("offset");
    NewWrites();
    Press(IDC_BTN_STEP10);
    answers.push_back(IDCANCEL);
    Press(IDC_BTN_APPLY);
    EXPECT_TRUE(NewWrites().empty());
    // 10 % of the 1058 MHz boost is 105.8, kept as 105. Power goes from 100 % to 110 %.
    EXPECT_EQ(dlg->m_nRow1, 105) << "No keeps the preset in the rows";
    EXPECT_EQ(dlg->m_nRow2, 300);
    EXPECT_EQ(dlg->m_nRow4, 110);
    Press(IDC_BTN_APPLY);
    EXPECT_EQ(NewWrites(), (Lines{
                               "SetPstates20 gpu=0 ver=0x11C94 P0:0=105000,4=300000,v0=0 -> 0",
                               "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=110000 -> 0",
                               "SetCoolerLevels gpu=0 ver=0x100A4 level=30 policy=32 -> 0",
                           }));
}

TEST_F(OverclockTest, WhatIsSentIsTakenAfterTheAnswer)
{
    OpenCard("offset");
    NewWrites();
    // While the question is open, the monitoring may change the fan flag and row 5.
    wnd::SetModalHook([this](const wnd::ModalRequest&) {
        dlg->m_bFanAuto = 0;
        dlg->m_nRow5 = 66;
        return IDOK;
    });
    Press(IDC_BTN_STEP2);
    Press(IDC_BTN_APPLY);
    const Lines writes = NewWrites();
    ASSERT_EQ(writes.size(), 3u);
    // 2 % of the 1058 MHz boost is 21.16, sent as 21000 kHz.
    EXPECT_EQ(writes[0], "SetPstates20 gpu=0 ver=0x11C94 P0:0=21000,4=100000,v0=0 -> 0");
    // Level 66 under policy 1 shows the fan values are read after the answer, not before the
    // question.
    EXPECT_EQ(writes[2], "SetCoolerLevels gpu=0 ver=0x100A4 level=66 policy=1 -> 0");
}

TEST_F(OverclockTest, AFailingDriverCallLeavesTheRowsWithWhatTheReadBackGave)
{
    struct Case
    {
        const char* name;
        const char* scenario;
        NvU32 op;
        int mode;
        // The texts of rows 1 to 5 after Apply, as ValueText shows them.
        Lines rows; // values 1 to 5 afterwards
    } cases[] = {
        {"offsets refused",
         "offset",
         nvid::GPU_SetPstates20,
         kSimFaultAlways,
         {"0", "0", "N/A", "110", "30"}},
        {"power refused",
         "offset",
         nvid::GPU_ClientPowerPoliciesSetStatus,
         kSimFaultAlways,
         {"50", "0", "N/A", "100", "30"}},
        {"fan refused once",
         "offset",
         nvid::GPU_SetCoolerLevels,
         kSimFaultNextCalls,
         {"50", "0", "N/A", "110", "30"}},
        {"offsets unreadable",
         "offset",
         nvid::GPU_GetPstates20,
         kSimFaultAlways,
         {"0", "0", "N/A", "110", "30"}},
        {"power unreadable",
         "offset",
         nvid::GPU_ClientPowerPoliciesGetStatus,
         kSimFaultAlways,
         {"50", "0", "N/A", "0", "30"}},
        {"pstates refused",
         "clock",
         nvid::GPU_SetPstates,
         kSimFaultAlways,
         {"772", "1544", "2004", "1000", "40"}},
        {"pstates unreadable",
         "clock",
         nvid::GPU_GetPstatesInfo,
         kSimFaultAlways,
         {"0", "0", "0", "0", "40"}},
        {"perf clocks unreadable",
         "clock",
         nvid::GPU_GetPerfClocks,
         kSimFaultAlways,
         {"850", "1700", "2004", "1000", "40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCard(c.scenario);
        Press(IDC_BTN_ADVANCE);
        // Offset cards get +50 MHz and 110 % power; clock cards get 850/1700 MHz. Each case's
        // expected rows show which of these survive the fault.
        if (dlg->m_nFamily == CKorvaxDlg::kFamilyOffset) {
            dlg->m_nRow1 = 50;
            dlg->m_nRow4 = 110;
        } else {
            dlg->m_nRow1 = 850;
            dlg->m_nRow2 = 1700;
        }
        // The fault is armed after opening and before Apply, so only the Apply's own calls meet
        // it.
        sim.Control()->injectFault(c.op, c.mode, 1, 0);
        Press(IDC_BTN_APPLY);
        for (int row = 1; row <= 5; ++row)
            EXPECT_EQ(ValueText(row), c.rows[row - 1]) << "row " << row;
        dlg.reset();
    }
}

TEST_F(OverclockTest, SixtyFourSynchronisedGpusEachGetTheSend)
{
    OpenCard(Scenario(Cards("family = offset\n", 64)));
    NewWrites();
    Press(IDC_BTN_ADVANCE);
    Press(IDC_BTN_ADD1);
    Press(IDC_BTN_APPLY);
    const Lines writes = NewWrites();
    // 64 GPUs × 3 writes, with GPU 63 last.
    ASSERT_EQ(writes.size(), 192u);
    EXPECT_EQ(Heads(writes).back(), "SetCoolerLevels gpu=63");
}

TEST_F(OverclockTest, AResetWithMoreGpusThanCopiesSetsEveryFanCopy)
{
    OpenCard(Scenario(Cards("family = clock\n", 6)));
    // Every copy is cleared first. After a Reset on GPU 5 alone, the first four copies all read
    // automatic.
    for (int& copy : dlg->m_bFanAutoGpu)
        copy = 0;
    dlg->m_gpu.m_nCurGpu = 5;
    dlg->m_bSynchronize = 0;
    NewWrites();
    Press(IDC_BTN_RESET);
    EXPECT_EQ(std::vector<int>(dlg->m_bFanAutoGpu, dlg->m_bFanAutoGpu + 4), (std::vector<int>{1, 1, 1, 1}));
    // Only GPU 5 is written, because Synchronize is off.
    EXPECT_EQ(Heads(NewWrites()), (Lines{"SetPstates gpu=5", "SetPstates gpu=5", "SetCoolerLevels gpu=5"}));
}

TEST_F(OverclockTest, AWriteRefusedForLackOfRightsIsToldOncePerSend)
{
    // The test runs from the build folder, which has no installed helper.
    constexpr char kNeedsRights[] =
        "The card refused the setting: writes need the installed package's helper, or root.";
    // Builds an arrange step that makes one driver call fail for lack of rights every time.
    const auto refuse = [](NvU32 op) {
        return [op](const SimControlApi& ctl) {
            ctl.injectFault(op, kSimFaultAlways, 0, NVAPI_INVALID_USER_PRIVILEGE);
        };
    };
    // At start the fan self-test is refused too, and says nothing.
    OpenCard(Scenario(Cards("family = offset\n", 3)), [](const SimControlApi& ctl) {
        for (NvU32 op :
             {nvid::GPU_SetPstates20, nvid::GPU_ClientPowerPoliciesSetStatus, nvid::GPU_SetCoolerLevels})
            ctl.injectFault(op, kSimFaultAlways, 0, NVAPI_INVALID_USER_PRIVILEGE);
    });
    EXPECT_TRUE(shown.empty());
    // The refused self-test disables row 5 and shows no message.
    EXPECT_EQ(dlg->m_bRowEnabled[4], 0);
    Press(IDC_BTN_APPLY);
    EXPECT_EQ(NewWrites().back(), "SetCoolerLevels gpu=2 ver=0x1001C level=30 policy=32 -> -137");
    // Three GPUs and several refused calls produce one rights message after the question.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, kQuestion);
    EXPECT_EQ(shown[1].text, kNeedsRights);
    Press(IDC_BTN_RESET);
    ASSERT_EQ(shown.size(), 3u);
    // Reset asks nothing but gets its own rights message.
    EXPECT_EQ(shown[2].text, kNeedsRights);
    dlg.reset();

    struct Case
    {
        const char* name;
        std::function<void(const SimControlApi&)> arrange;
        bool told;
    } cases[] = {
        {"only the frame target refused", refuse(nvid::DRS_SetSetting), true},
        {"a write refused for another reason",
         [](const SimControlApi& ctl) { ctl.injectFault(nvid::GPU_SetPstates20, kSimFaultAlways, 0, 0); },
         false},
        {"only the power target refused", refuse(nvid::GPU_ClientPowerPoliciesSetStatus), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCard("offset", c.arrange);
        shown.clear();
        Press(IDC_BTN_ADVANCE);
        Press(IDC_BTN_LOCK);
        Press(IDC_BTN_APPLY);
        // A fault with status 0 is not a rights refusal, so only the question is shown.
        ASSERT_EQ(shown.size(), c.told ? 2u : 1u);
        if (c.told) {
            EXPECT_EQ(shown[1].text, kNeedsRights);
        }
        dlg.reset();
    }
}

class StartupOverclockTest : public OverclockTest
{
protected:
    // A configuration file that asks for the start-up overclock with this "Start_OC".
    void WriteConfig(const char* file, const std::string& startOC)
    {
        // The config asks for the start-up overclock with Synchronize on and no minimising.
        // startOC is added as the body of [Start_OC].
        TempDir::Write(appDir.file(file), "[Korv]\nInitialized=1\nSynchronize=1\nAutoOverClock=1\n"
                                          "StartupMinimize=0\n[Start_OC]\n" +
                                              startOC);
    }
    using TempDir = test::TempDir;
};

TEST_F(StartupOverclockTest, StartOCIsSentAtStartWithoutAQuestion)
{
    WriteConfig("Korv_DID1080.cfg", "EngineClock=800\nShaderClock=1600\nMemoryClock=2100\nFanSpeed=60\n"
                                    "FanMode=1\nNVVDD=1050\nEngineShaderLock=0\n");
    OpenCard("clock");
    EXPECT_TRUE(shown.empty());
    const Lines writes = NewWrites();
    // The two self-test writes are followed by voltage, clocks and then fan, so writes[3] is the
    // clock write.
    ASSERT_EQ(writes.size(), 5u) << "the fan self-test, then the start-up record";
    EXPECT_EQ(P0(writes[3]), "SetPstates gpu=0 ver=0x22494 P0:0=800000,4=2100000,7=1600000,v0=1050");
    EXPECT_EQ(writes[4], "SetCoolerLevels gpu=0 ver=0x100A4 level=60 policy=1 -> 0");
    // EngineShaderLock=0 turns the lock off, and FanMode=1 gives a manual fan (policy 1 at level
    // 60).
    EXPECT_EQ(dlg->m_bLock, 0);
    EXPECT_EQ(dlg->m_bFanAuto, 0);
    EXPECT_EQ(ValueText(1), "800");
    EXPECT_EQ(ValueText(5), "60");
    EXPECT_EQ(dlg->m_slider[0].GetPos(), 800) << "the sliders are set up after the overclock";
}

TEST_F(StartupOverclockTest, AZeroClockOrPowerIsRefusedAndTheCardLeftAlone)
{
    struct Case
    {
        const char* scenario;
        const char* file;
        const char* startOC;
        const char* text;
    } cases[] = {
        {"clock", "Korv_DID1080.cfg", "EngineClock=800\nShaderClock=0\nMemoryClock=2100\n",
         "clock can not be 0!"},
        {"offset", "Korv_DID1180.cfg", "CoreOffset=50\nPower=0\n", "Power target can not be 0!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        WriteConfig(c.file, c.startOC);
        shown.clear();
        OpenCard(c.scenario);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        // The zero stops the start-up record before any write, leaving only the self-test's two
        // writes.
        EXPECT_EQ(NewWrites().size(), 2u) << "the fan self-test only";
        dlg.reset();
    }
}

TEST_F(StartupOverclockTest, ValuesFarOutsideTheLimitsGoToTheCardWhichRefusesThem)
{
    WriteConfig("Korv_DID1180.cfg", "CoreOffset=99999999\nMemOffset=-50\nPower=-5\nFanSpeed=400\nFanMode=1\n"
                                    "Frame=fast\n");
    OpenCard("offset");
    const Lines writes = NewWrites();
    // The two self-test writes come first, then five refused ones. The fan write is tried at three
    // record versions, and Frame=fast yields no frame write.
    ASSERT_EQ(writes.size(), 7u);
    // An offset past the driver's 32 bits stops at the end of the range instead of wrapping round.
    EXPECT_EQ(Lines(writes.begin() + 2, writes.end()),
              (Lines{
                  "SetPstates20 gpu=0 ver=0x11C94 P0:0=2147483647,4=-50000,v0=0 -> -5",
                  "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=4294962296 -> -5",
                  "SetCoolerLevels gpu=0 ver=0x100A4 level=400 policy=1 -> -5",
                  "SetCoolerLevels gpu=0 ver=0x1001C level=400 policy=1 -> -5",
                  "SetCoolerLevels gpu=0 ver=0x1001C level=400 policy=1 -> -5",
              }));
    // The card refused everything, so the rows show its read-back: offset 0 and power 100.
    EXPECT_EQ(ValueText(1), "0") << "the card's answer";
    EXPECT_EQ(ValueText(4), "100");
    EXPECT_EQ(dlg->m_nRow3, 0);
}

} // namespace
