// The five adjustment rows: what the card fills in at start, minus and plus, the sliders, the
// coupling of the clock family's rows 1 and 2, Lock and A/M. Nothing here reaches the card.
#include "tests/panel/OverclockFixture.h"
#include "tests/support/IconFiles.h"

namespace {

using test::OverclockTest;

// A clock card whose P0 shader clock, 1400, is twice its graphics clock, 700, so the shader ratio
// is 2.0.
constexpr char kRatioTwoCard[] =
    "[card]\nfamily = clock\npstate = 0 700 2004 1400 1000\npstate = 8 405 324 0 925\n";

// One row as a test expects it: label, shown value, unit, slider range and whether the slider is
// enabled.
struct RowsSeen
{
    std::string name, value, unit;
    int min, max;
    bool enabled;
};

TEST_F(OverclockTest, EachFamilyShowsItsRowsWithTheCardsValuesLimitsAndUnits)
{
    struct Case
    {
        const char* scenario;
        RowsSeen rows[5];
    } cases[] = {
        {"offset",
         {{"GPU Clock Offset", "0", "MHz", 0, 500, true},
          {"Mem Clock Offset", "0", "MHz", 0, 1000, true},
          {"Frame Target", "N/A", "FPS", 40, 255, false},
          {"Power", "100", "%", 50, 132, true},
          {"Fan Speed", "30", "%", 30, 100, true}}},
        {"clock",
         {{"CORE CLOCK", "772", "MHz", 386, 1544, true},
          {"SHADER CLOCK", "1544", "MHz", 772, 3088, true},
          {"MEMORY CLOCK", "2004", "MHz", 1002, 4008, true},
          {"VOLTAGE", "1000", "Mv", 500, 1600, true},
          {"FAN SPEED", "40", "%", 40, 100, true}}},
    };
    // Clock-family limits run from half to twice the start value, as 772 gives 386 to 1544; the
    // offset rows start at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        OpenCard(c.scenario);
        for (int row = 1; row <= 5; ++row) {
            SCOPED_TRACE(row);
            const RowsSeen& want = c.rows[row - 1];
            CString name, unit;
            dlg->m_lblRowName[row - 1].GetWindowText(name);
            dlg->m_lblRowUnit[row - 1].GetWindowText(unit);
            EXPECT_EQ(name.GetString(), want.name);
            EXPECT_EQ(ValueText(row), want.value);
            EXPECT_EQ(unit.GetString(), want.unit);
            EXPECT_EQ(dlg->m_slider[row - 1].GetRangeMin(), want.min);
            EXPECT_EQ(dlg->m_slider[row - 1].GetRangeMax(), want.max);
            EXPECT_EQ(dlg->m_slider[row - 1].IsEnabled(), want.enabled);
        }
        // The fan self-test: manual at the current level + 5, then automatic at the old level.
        const std::string level = dlg->m_nFamily == CKorvaxDlg::kFamilyOffset ? "30" : "40";
        const std::string raised = dlg->m_nFamily == CKorvaxDlg::kFamilyOffset ? "35" : "45";
        EXPECT_EQ(NewWrites(), (std::vector<std::string>{
                                   "SetCoolerLevels gpu=0 ver=0x100A4 level=" + raised + " policy=1 -> 0",
                                   "SetCoolerLevels gpu=0 ver=0x100A4 level=" + level + " policy=32 -> 0",
                               }));
        // Each case opens its own window, so the reset closes this one first.
        dlg.reset();
    }
}

// A read that fails at start leaves its rows at 0 and disabled; the other rows come from the card.
TEST_F(OverclockTest, AReadThatFailsAtStartLeavesItsRowsAtZeroAndDisabled)
{
    const RowsSeen offset[5] = {{"", "0", "", 0, 500, true},
                                {"", "0", "", 0, 1000, true},
                                {"", "N/A", "", 40, 255, false},
                                {"", "100", "", 50, 132, true},
                                {"", "30", "", 30, 100, true}};
    const RowsSeen fan = {"", "40", "", 40, 100, true}; // the clock card's fan row
    // A row whose read failed shows the value 0, has an empty range from 0 to 0, and has its
    // slider disabled.
    const RowsSeen off = {"", "0", "", 0, 0, false};
    struct Case
    {
        const char* name;
        const char* scenario;
        std::vector<NvU32> failing; // interface ids that fail at every call
        RowsSeen rows[5];
    } cases[] = {
        {"offset: the pstates read",
         "offset",
         {nvid::GPU_GetPstates20},
         {off, off, offset[2], offset[3], offset[4]}},
        {"offset: the power limits read",
         "offset",
         {nvid::GPU_ClientPowerPoliciesGetInfo},
         {offset[0], offset[1], offset[2], off, offset[4]}},
        {"offset: the power target read",
         "offset",
         {nvid::GPU_ClientPowerPoliciesGetStatus},
         {offset[0], offset[1], offset[2], off, offset[4]}},
        // The perf clocks stand in for the pstates: the clocks of the moment (an idle card), no
        // voltage.
        {"clock: the pstates read",
         "clock",
         {nvid::GPU_GetPstatesInfo},
         {{"", "51", "", 25, 102, true},
          {"", "101", "", 50, 202, true},
          {"", "135", "", 67, 270, true},
          {"", "0", "", 500, 1600, false},
          fan}},
        {"clock: the pstates and the perf-clocks read",
         "clock",
         {nvid::GPU_GetPstatesInfo, nvid::GPU_GetPerfClocks},
         {off, off, {"", "N/A", "", 0, 0, false}, {"", "0", "", 500, 1600, false}, fan}},
    };
    // When only the clock card's pstates read fails, the limits still follow half and double: 51
    // gives 25 to 102, and 135 gives 67 to 270, with the halves truncated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The faults are set through the open's callback so that they are already in place for the
        // reads made at the start.
        OpenCard(c.scenario, [&](const SimControlApi& ctl) {
            for (NvU32 id : c.failing)
                ctl.injectFault(id, kSimFaultAlways, 0, 0);
        });
        for (int row = 1; row <= 5; ++row) {
            SCOPED_TRACE(row);
            const RowsSeen& want = c.rows[row - 1];
            EXPECT_EQ(ValueText(row), want.value);
            EXPECT_EQ(dlg->m_slider[row - 1].GetRangeMin(), want.min);
            EXPECT_EQ(dlg->m_slider[row - 1].GetRangeMax(), want.max);
            EXPECT_EQ(dlg->m_slider[row - 1].IsEnabled(), want.enabled);
            // The row's own flag has to match the slider's enabled state.
            EXPECT_EQ(dlg->m_bRowEnabled[row - 1] != 0, want.enabled);
        }
        EXPECT_TRUE(shown.empty()) << "no read failure is reported";
        dlg.reset();
        // Faults set to fail always would otherwise carry over into the start of the next case.
        sim.Control()->clearFaults();
    }
}

TEST_F(OverclockTest, AFirstStartStoresTheCardsOwnValuesAsDefaultAndStartOC)
{
    OpenCard("clock");
    // The clock card's device id 0x1080 names the file.
    const std::string text = test::TempDir::Read(appDir.file("Korv_DID1080.cfg"));
    const char* const values = "EngineClock=772\nShaderClock=1544\nMemoryClock=2004\nFanSpeed=40\nFanMode=0\n"
                               "NVVDD=1000\nEngineShaderLock=1\n";
    // Each section header must be followed at once by the card's values in this order, ending with
    // the voltage 1000 and the lock 1.
    EXPECT_NE(text.find(std::string("[Default]\n") + values), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("[Start_OC]\n") + values), std::string::npos) << text;
}

TEST_F(OverclockTest, AFanThatDoesNotFollowLeavesItsRowDisabledAndNotAvailable)
{
    OpenCard(Scenario("[card]\nfamily = offset\nfan-stuck = yes\n"));
    EXPECT_EQ(dlg->m_bRowEnabled[4], 0);
    EXPECT_FALSE(dlg->m_slider[4].IsEnabled());
    EXPECT_EQ(ValueText(5), "N/A");
    const int before = dlg->m_nRow5;
    Press(IDC_BTN_ADD1 + 4);
    EXPECT_EQ(dlg->m_nRow5, before) << "a disabled row ignores its plus button";
}

TEST_F(OverclockTest, MinusAndPlusStepFromTheSliderAndStopAtItsLimits)
{
    OpenCard("offset");
    // Power row: 50 to 132, at 100.
    Press(IDC_BTN_ADD1 + 3);
    EXPECT_EQ(dlg->m_nRow4, 101);
    EXPECT_EQ(dlg->m_slider[3].GetPos(), 101);
    EXPECT_EQ(ValueText(4), "101");

    // A row value outside the range steps from the clamped slider position.
    dlg->m_nRow4 = 500;
    // The slider clamps 500 to its maximum of 132, so minus gives 131 rather than 499.
    dlg->m_slider[3].SetPos(500);
    Press(IDC_BTN_REDUCE1 + 3);
    EXPECT_EQ(dlg->m_nRow4, 131);

    dlg->m_slider[3].SetPos(132);
    Press(IDC_BTN_ADD1 + 3);
    EXPECT_EQ(dlg->m_nRow4, 132) << "stays at the upper limit";
    dlg->m_slider[3].SetPos(50);
    Press(IDC_BTN_REDUCE1 + 3);
    EXPECT_EQ(dlg->m_nRow4, 50) << "stays at the lower limit";
    // Minus and plus only change the rows; the two writes are the fan self-test of the start.
    EXPECT_EQ(NewWrites().size(), 2u) << "only the fan self-test reached the card";
}

TEST_F(OverclockTest, ClockRowsOneAndTwoMoveTogetherThroughTheShaderRatioWhileLocked)
{
    OpenCard(Scenario(kRatioTwoCard));
    ASSERT_FLOAT_EQ(dlg->m_fShaderRatio, 2.0f);
    // Plus moves row 1 to 701 and, with the lock on, row 2 to 701 × 2 = 1402, shown on its slider
    // and its label.
    Press(IDC_BTN_ADD1);
    EXPECT_EQ(dlg->m_nRow1, 701);
    EXPECT_EQ(dlg->m_nRow2, 1402);
    EXPECT_EQ(dlg->m_slider[1].GetPos(), 1402);
    EXPECT_EQ(ValueText(2), "1402");

    Press(IDC_BTN_REDUCE1 + 1); // row 2 from its slider: 1401, row 1 = trunc(1401 / 2)
    EXPECT_EQ(dlg->m_nRow2, 1401);
    EXPECT_EQ(dlg->m_nRow1, 700);

    // Row 1 at its upper limit (1400): row 2 = 2800, its own upper limit.
    dlg->m_slider[0].SetPos(1400);
    // At 1400, plus cannot go higher, and row 2 follows to 1400 × 2 = 2800.
    Press(IDC_BTN_ADD1);
    EXPECT_EQ(dlg->m_nRow2, 2800);

    // Lock is on at the start, so this press turns it off.
    Press(IDC_BTN_LOCK);
    EXPECT_EQ(dlg->m_bLock, 0);
    dlg->m_slider[0].SetPos(900);
    Press(IDC_BTN_ADD1);
    EXPECT_EQ(dlg->m_nRow1, 901);
    EXPECT_EQ(dlg->m_nRow2, 2800) << "with the lock off, row 2 stays";
}

TEST_F(OverclockTest, ASliderMoveLeavesADisabledPartnerAloneButThePlusButtonDoesNot)
{
    OpenCard(Scenario(kRatioTwoCard));
    // Row 2 is marked disabled without touching its slider, to see which paths honour the flag.
    dlg->m_bRowEnabled[1] = 0;
    dlg->m_slider[0].SetPos(800);
    // The message carries the slider id and the new position; row 2 keeps its start value of 1400.
    dlg->SendMessage(WM_SLIDER_MOVED, IDC_SLIDER1, 800);
    EXPECT_EQ(dlg->m_nRow1, 800);
    EXPECT_EQ(dlg->m_nRow2, 1400);
    EXPECT_EQ(ValueText(1), "800");

    // Plus takes row 1 to 801 and still couples row 2 to 801 × 2 = 1602 despite the flag.
    Press(IDC_BTN_ADD1);
    EXPECT_EQ(dlg->m_nRow2, 1602);

    // A notification from no row slider changes nothing.
    dlg->SendMessage(WM_SLIDER_MOVING, 1054, 3);
    dlg->SendMessage(WM_SLIDER_MOVED, 1048, 3);
    EXPECT_EQ(dlg->m_nRow1, 801);
    EXPECT_EQ(dlg->m_nRow2, 1602);
}

// Regression: a card whose shader clock reads 0 has a ratio of 0, and coupling row 2 into row 1
// divided by it; one whose graphics clock reads 0 has an infinite ratio.
TEST_F(OverclockTest, AZeroOrNonFiniteShaderRatioCouplesNothing)
{
    struct Case
    {
        const char* name;
        const char* pstate;
        // fromRow is the row that is moved: a zero ratio is met when row 2 is divided into row 1,
        // and an infinite one when row 1 is multiplied into row 2.
        int fromRow;
    } cases[] = {
        {"no shader clock: ratio 0", "pstate = 0 700 2004 0 1000\n", 2},
        {"no graphics clock: ratio infinite", "pstate = 0 0 2004 1400 1000\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCard(Scenario(std::string("[card]\nfamily = clock\n") + c.pstate + "pstate = 8 405 324 0 925\n"));
        const int partner = c.fromRow == 1 ? 2 : 1;
        // The partner's start value, which every move below must leave alone.
        const int kept = dlg->RowValue(partner);
        // Both rows are forced enabled, so that only the ratio check can keep the partner still.
        dlg->m_bRowEnabled[0] = dlg->m_bRowEnabled[1] = 1;
        // The slider path with position 0, then plus and minus, cover all three ways a row moves.
        dlg->SendMessage(WM_SLIDER_MOVED, static_cast<WPARAM>(IDC_SLIDER1 + c.fromRow - 1), 0);
        Press(IDC_BTN_ADD1 + c.fromRow - 1);
        Press(IDC_BTN_REDUCE1 + c.fromRow - 1);
        EXPECT_EQ(dlg->RowValue(partner), kept);
        EXPECT_EQ(ValueText(partner), std::to_string(kept));
        dlg.reset();
    }
}

TEST_F(OverclockTest, OffsetLockSwitchesTheFrameTargetRowAndSendsNothing)
{
    OpenCard("offset");
    NewWrites();
    // Offset Lock is on at the start; turning it off enables the frame target row at its minimum
    // of 40.
    Press(IDC_BTN_LOCK);
    EXPECT_EQ(dlg->m_bLock, 0);
    EXPECT_EQ(dlg->m_bRowEnabled[2], 1);
    EXPECT_TRUE(dlg->m_slider[2].IsEnabled());
    EXPECT_EQ(ValueText(3), "40");
    // The per-GPU copy of GPU 0 follows the toggle.
    EXPECT_EQ(dlg->m_bLockGpu[0], 0);
    Press(IDC_BTN_ADD1 + 2);
    EXPECT_EQ(ValueText(3), "41");

    Press(IDC_BTN_LOCK);
    EXPECT_EQ(dlg->m_bLock, 1);
    EXPECT_FALSE(dlg->m_slider[2].IsEnabled());
    EXPECT_EQ(ValueText(3), "N/A");
    EXPECT_TRUE(NewWrites().empty());
}

TEST_F(OverclockTest, LockAndFanModeKeepPerGpuCopies)
{
    OpenCard("rig");
    // Without synchronising, a toggle changes only the copy of the selected GPU, here GPU 1.
    dlg->m_bSynchronize = 0;
    dlg->m_gpu.m_nCurGpu = 1;
    Press(IDC_BTN_FAN_MODE);
    EXPECT_EQ(dlg->m_bFanAuto, 0);
    EXPECT_EQ(std::vector<int>(dlg->m_bFanAutoGpu, dlg->m_bFanAutoGpu + 4), (std::vector<int>{1, 0, 1, 1}));
    Press(IDC_BTN_LOCK);
    EXPECT_EQ(std::vector<int>(dlg->m_bLockGpu, dlg->m_bLockGpu + 4), (std::vector<int>{1, 0, 1, 1}));

    // Selecting GPU 0, whose copy is still locked: the next row-1 press takes its lock back.
    dlg->m_gpu.m_nCurGpu = 0;
    // Plus on row 1 reloads m_bLock from the selected GPU's copy, which was never turned off for
    // GPU 0.
    Press(IDC_BTN_ADD1);
    EXPECT_EQ(dlg->m_bLock, 1);

    dlg->m_bSynchronize = 1;
    // With synchronising, the new fan mode, automatic again, goes into all four copies.
    Press(IDC_BTN_FAN_MODE);
    EXPECT_EQ(std::vector<int>(dlg->m_bFanAutoGpu, dlg->m_bFanAutoGpu + 4), (std::vector<int>{1, 1, 1, 1}));

    // More GPUs than copies: the toggles write all four, the flag refresh leaves the flag alone.
    dlg->m_bSynchronize = 0;
    dlg->m_gpu.m_nCurGpu = 5;
    // The lock turns off in all four copies; m_bLock is then raised by hand to see that no copy
    // overwrites it.
    Press(IDC_BTN_LOCK);
    EXPECT_EQ(std::vector<int>(dlg->m_bLockGpu, dlg->m_bLockGpu + 4), (std::vector<int>{0, 0, 0, 0}));
    dlg->m_bLock = 1;
    Press(IDC_BTN_ADD1);
    EXPECT_EQ(dlg->m_bLock, 1);
}

TEST_F(OverclockTest, TheTogglesLightTheirIconsAndTheStepAndProfileButtonsTheChosenOne)
{
    OpenCard("offset");
    Press(IDC_BTN_ADVANCE);
    // Copies a w × h area out of a rendering, so that icons can be compared by their pixels.
    auto region = [](const QImage& shot, int x, int y, int w, int h) { return shot.copy(x, y, w, h); };
    QImage shot = test::Render(dlg.get());
    // The lock icon sits at (599, 222) and the fan-mode icon at (599, 256); both toggles start on.
    const QImage lockLit = region(shot, 599, 222, 10, 12);
    EXPECT_EQ(lockLit, region(shot, 599, 256, 10, 12)) << "both on: the same lit icon";
    Press(IDC_BTN_LOCK);
    shot = test::Render(dlg.get());
    EXPECT_NE(region(shot, 599, 222, 10, 12), lockLit);
    Press(IDC_BTN_FAN_MODE);
    shot = test::Render(dlg.get());
    EXPECT_EQ(region(shot, 599, 256, 10, 12), region(shot, 599, 222, 10, 12)) << "both off";

    // Profile 1's button, at (402, 272), is lit at the start.
    const QImage profile1 = region(shot, 402, 272, 16, 14);
    Press(IDC_BTN_PROFILE1 + 1);
    EXPECT_EQ(dlg->m_nProfile, 2);
    shot = test::Render(dlg.get());
    EXPECT_NE(region(shot, 402, 272, 16, 14), profile1) << "profile 1 no longer lit";
    // Choosing a profile does not load it, so row 1 stays 0.
    EXPECT_EQ(dlg->m_nRow1, 0);
    EXPECT_EQ(NewWrites().size(), 2u) << "only the fan self-test";

    // The chosen step's button alone shows its lit icon.
    Press(IDC_BTN_EASY);
    const struct
    {
        int press;
        const char* icons[3]; // of the 2 %, 5 % and 10 % buttons
    } steps[] = {
        {IDC_BTN_STEP10, {"2.ICO", "5.ICO", "10H.ICO"}},
        {IDC_BTN_STEP5, {"2.ICO", "5H.ICO", "10.ICO"}},
        {IDC_BTN_STEP2, {"2H.ICO", "5.ICO", "10.ICO"}},
    };
    // In the same order as the icons of each case: 2 %, 5 %, 10 %.
    CButtonST* buttons[3] = {&dlg->m_btnStep2, &dlg->m_btnStep5, &dlg->m_btnStep10};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.press);
        Press(step.press);
        for (int i = 0; i < 3; ++i) {
            const std::string file = appDir.file(std::string("Resource/") + step.icons[i]);
            // Both of the button's icons, out and in, must be the expected file.
            EXPECT_TRUE(test::ShowsIconFile(buttons[i]->GetIconOut(), file)) << step.icons[i];
            EXPECT_TRUE(test::ShowsIconFile(buttons[i]->GetIconIn(), file)) << step.icons[i];
        }
    }
}

} // namespace
