// The main window's timers: clock graphs and numbers, the fan row's reading, the temperature dial,
// and the one-time hide of a minimised start.
#include "platform/os/Clock.h"
#include "platform/shell/TrayIcon.h"
#include "platform/wnd/TimerQueue.h"
#include "res/Resource.h"
#include "tests/panel/PanelFixture.h"
#include "tests/support/WndHarness.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using test::PanelTest;

class MonitorTest : public PanelTest
{
protected:
    // Clears the notification-area override that some tests force, so it does not carry into the
    // next test.
    void TearDown() override
    {
        shell::SetNotificationAreaOverride(-1);
        PanelTest::TearDown();
    }

    SimCardSnapshot Card(int gpu = 0) const
    {
        // Zero-initialised, so any field the simulator leaves unwritten reads as 0.
        SimCardSnapshot s{};
        sim.Control()->cardSnapshot(gpu, &s);
        return s;
    }
    // The newest sample of a graph's series.
    static const rlcuv::PlotPoint& Newest(const rlcuv::CPlot& plot)
    {
        // Takes the first series and its last filled slot. The series must hold at least one
        // point, since count - 1 is used as the index.
        const rlcuv::PlotSeries& s = plot.m_lstSeries.front();
        return s.points[static_cast<size_t>(s.count - 1)];
    }
    std::string Text(int id) const
    {
        CString text;
        dlg->GetDlgItem(id)->GetWindowText(text);
        return text.GetString();
    }
    // The label's left edge in client coordinates. The temperature test uses it to see the label
    // shift for three digits.
    int LabelX(int id) const
    {
        CRect rc;
        dlg->GetDlgItem(id)->GetWindowRect(&rc);
        dlg->ScreenToClient(&rc);
        return rc.left;
    }
};

TEST_F(MonitorTest, EachClockTickPlotsTheClocksWithinTheGraphsRangesAndShowsTheNumbers)
{
    Open("offset");
    // The simulator reports clocks in kHz, and the graphs and labels use MHz (kHz / 1000).
    const int core = static_cast<int>(Card().gfxKHz / 1000);
    const int mem = static_cast<int>(Card().memKHz / 1000);
    ASSERT_GT(core, 0);

    // Expected percent is (value - min) * 100 / (max - min), with 0 when the bounds are equal. For
    // example, a core of 1500 with max 3000 and min 0 gives 50. The memory range 0 to 2 * mem
    // always gives 50.
    struct Case
    {
        const char* name;
        int max, min;
        int expectedPercent;
    } cases[] = {
        {"equal bounds plot 0", core, core, 0},
        {"half the range", 2 * core, 0, 50},
        {"above the range passes more than 100", core / 2, 0, 200},
        {"below the range goes under 0", 3 * core, 2 * core, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->m_nPlot1Max = c.max;
        dlg->m_nPlot1Min = c.min;
        dlg->m_nPlot2Max = 2 * mem;
        dlg->m_nPlot2Min = 0;
        // The ranges are set before each tick, so this single 500 ms clock tick plots with them
        // and rewrites the range labels.
        test::Advance(500);
        EXPECT_EQ(Newest(dlg->m_plotCore).percent, c.expectedPercent);
        EXPECT_EQ(Newest(dlg->m_plotCore).value, core);
        EXPECT_EQ(Newest(dlg->m_plotMem).percent, 50);
        EXPECT_EQ(Newest(dlg->m_plotMem).value, mem);
        EXPECT_EQ(Text(IDC_LBL_PLOT1_MAX), std::to_string(c.max));
        EXPECT_EQ(Text(IDC_LBL_PLOT1_MIN), std::to_string(c.min));
        EXPECT_EQ(Text(IDC_LBL_CORE_CLOCK), std::to_string(core));
        EXPECT_EQ(Text(IDC_LBL_PLOT2_MAX), std::to_string(2 * mem));
        EXPECT_EQ(Text(IDC_LBL_MEM_CLOCK), std::to_string(mem));
    }
    // The raw reading stays in kHz, while the shown values are the MHz numbers.
    EXPECT_EQ(dlg->m_nCoreClockKHz, static_cast<int>(Card().gfxKHz));
    EXPECT_EQ(dlg->m_nShownCoreClock, core);
    EXPECT_EQ(dlg->m_nShownMemClock, mem);
}

TEST_F(MonitorTest, ClockFamilyReadsTheCurrentPerformanceStateAndAFailedReadPlotsZero)
{
    Open("clock");
    test::Advance(500);
    const int core = static_cast<int>(Card().gfxKHz / 1000);
    ASSERT_GT(core, 0);
    EXPECT_EQ(Newest(dlg->m_plotCore).value, core);
    EXPECT_EQ(Text(IDC_LBL_CORE_CLOCK), std::to_string(core));

    dlg.reset();
    Open("offset");
    // The failing clock query makes the tick plot and show 0 for both clocks. The nonzero upper
    // bound gives the graph a range to plot against.
    sim.Control()->injectFault(nvid::GPU_GetAllClockFrequencies, kSimFaultAlways, 0, 0);
    dlg->m_nPlot1Max = 1000;
    test::Advance(500);
    EXPECT_EQ(Newest(dlg->m_plotCore).percent, 0);
    EXPECT_EQ(Newest(dlg->m_plotCore).value, 0);
    EXPECT_EQ(Text(IDC_LBL_CORE_CLOCK), "0");
    EXPECT_EQ(Text(IDC_LBL_MEM_CLOCK), "0");
}

TEST_F(MonitorTest, TheGraphsScrollOneSampleATickAndKeepAFixedLength)
{
    Open("offset");
    // count is read before the ticks and reused after them; the series keeps a fixed length and
    // shifts rather than grows.
    const int count = dlg->m_plotCore.m_lstSeries.front().count;
    ASSERT_GT(count, 3);
    test::Advance(3 * 500);
    const rlcuv::PlotSeries& s = dlg->m_plotCore.m_lstSeries.front();
    // After three ticks, only the last three slots hold samples. The slot before them still holds
    // -1, the empty marker. count > 3 keeps index count - 4 valid.
    EXPECT_EQ(s.points[static_cast<size_t>(count - 4)].percent, -1);
    EXPECT_NE(s.points[static_cast<size_t>(count - 3)].percent, -1);
}

TEST_F(MonitorTest, TheTemperatureLabelMovesLeftForThreeDigitsAndShowsTheReading)
{
    // A card under full load, its fan off, that reads exactly `wanted` degrees at the frozen simulated time:
    // the ambient temperature is raised one degree at a time until it does.
    auto openReading = [this](int wanted) {
        // Each try restarts the simulator with a warmer ambient, all cards at full load, and a new
        // window. The first try that reaches or passes the wanted reading ends the search. An
        // overshoot returns false, so the assert fails instead of testing a wrong reading.
        for (int ambient = -20; ambient <= 60; ++ambient) {
            dlg.reset();
            const std::string card = "[card]\nfamily = offset\ndevice-id = 0x1180\nfan = 0 0\nambient = ";
            EXPECT_EQ(sim.Start(Scenario(card + std::to_string(ambient) + "\n")), NVAPI_OK);
            sim.Control()->setLoad(-1, 100);
            dlg = std::make_unique<CKorvaxDlg>();
            dlg->Create(IDD_KORVAX_DIALOG);
            dlg->ShowWindow(SW_SHOW);
            if (Card().temperatureC >= wanted)
                return Card().temperatureC == wanted;
        }
        return false;
    };
    struct Case
    {
        int temperature;
        int x;
    } cases[] = {{99, 73}, {100, 68}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temperature);
        ASSERT_TRUE(openReading(c.temperature));
        // Before the first temperature tick, the label still shows 0.
        EXPECT_EQ(Text(IDC_LBL_TEMP), "0");
        test::Advance(200);
        EXPECT_EQ(LabelX(IDC_LBL_TEMP), c.x);
        EXPECT_EQ(Text(IDC_LBL_TEMP), std::to_string(c.temperature));
        EXPECT_EQ(dlg->m_nShownTemperature, c.temperature);
    }

    sim.Control()->injectFault(nvid::GPU_GetThermalSettings, kSimFaultAlways, 0, 0);
    test::Advance(200);
    // A failed thermal read shows 0, so the label goes back to the two-digit position.
    EXPECT_EQ(LabelX(IDC_LBL_TEMP), 73);
    EXPECT_EQ(Text(IDC_LBL_TEMP), "0");
}

TEST_F(MonitorTest, TheFanRowFollowsTheReadingOnlyInAdvanceModeWithTheFanAutomatic)
{
    struct Case
    {
        const char* name;
        int mode;
        int fanAuto;
        bool follows;
    } cases[] = {
        {"advance, automatic", CKorvaxDlg::kModeAdvance, 1, true},
        {"easy mode", CKorvaxDlg::kModeEasy, 1, false},
        {"manual fan", CKorvaxDlg::kModeAdvance, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.reset();
        Open("offset");
        const int level = Card().fanLevel;
        ASSERT_GT(level, 0);
        dlg->m_nMode = c.mode;
        dlg->m_bFanAutoGpu[0] = c.fanAuto;
        // A value inside the row's limits that differs from the reading.
        const int kept = level < dlg->m_nRow5Max ? level + 1 : level - 1;
        // The member, the slider and the label are all set to the same value, so each one shows
        // whether the tick overwrote it.
        dlg->m_nRow5 = kept;
        dlg->m_slider[4].SetPos(kept);
        dlg->m_lblRowValue[4].SetWindowText(std::to_string(kept).c_str());
        test::Advance(500);
        EXPECT_EQ(dlg->m_nFanReading, level);
        EXPECT_EQ(dlg->m_nRow5, c.follows ? level : kept);
        EXPECT_EQ(dlg->m_slider[4].GetPos(), c.follows ? level : kept);
        // Value label ids step by 2 per row, so + 8 is row 5, the fan row.
        EXPECT_EQ(Text(IDC_LBL_ROW_VALUE1 + 8), std::to_string(c.follows ? level : kept));
    }
}

TEST_F(MonitorTest, TheSelectedGpusFanCopyDecidesTheFlagAtEachTick)
{
    Open("rig");
    // Each tick takes the flag from the selected GPU's copy, whatever the flag was and whatever the
    // other copies say: with GPU 1 chosen, only copy 1 counts.
    const struct
    {
        const char* name;
        int copies[4];
        int before;
        int after;
    } rows[] = {
        {"manual on GPU 0 only", {0, 1, 1, 1}, 0, 1},
        {"manual on GPU 1 only", {1, 0, 1, 1}, 1, 0},
        {"every copy manual", {0, 0, 0, 0}, 1, 0},
        {"every copy automatic", {1, 1, 1, 1}, 0, 1},
    };
    dlg->m_gpu.m_nCurGpu = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::copy(std::begin(row.copies), std::end(row.copies), dlg->m_bFanAutoGpu);
        dlg->m_bFanAuto = row.before;
        test::Advance(500);
        EXPECT_EQ(dlg->m_bFanAuto, row.after);
    }
}

TEST_F(MonitorTest, AMinimisedStartHidesTheWindowOnceTenMillisecondsAfterTheTimersStart)
{
    shell::SetNotificationAreaOverride(1);
    Open("offset");
    dlg.reset();
    // The first Open writes this file. The flag is flipped in the text, where 17 is the length of
    // "StartupMinimize=0", and the second Open reads it back.
    const std::string cfg = appDir.file("Korv_DID1180.cfg");
    std::string text = test::TempDir::Read(cfg);
    const auto at = text.find("StartupMinimize=0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 17, "StartupMinimize=1");
    test::TempDir::Write(cfg, text);

    Open("offset");
    // At 9 ms the window is still shown. The hide comes exactly on the 10th millisecond.
    test::Advance(9);
    EXPECT_TRUE(dlg->IsWindowVisible());
    test::Advance(1);
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_NE(shell::TrayIconOf(dlg->m_hWnd, CKorvaxDlg::kTrayIconId), nullptr);
    // The flag is cleared and the fast timer is stopped, which is what makes the hide one-time.
    EXPECT_EQ(dlg->m_bStartupMinimize, 0);
    EXPECT_FALSE(wnd::TimerQueue::IsSet(dlg->m_hWnd, CKorvaxDlg::kTimerStartMinimized));

    // Brought back, it stays: the hide happens once.
    dlg->SendMessage(WM_TRAY_NOTIFY, CKorvaxDlg::kTrayIconId, WM_LBUTTONDBLCLK);
    // A full second lets every timer fire at least once, and the restored window must stay
    // visible.
    test::Advance(1000);
    EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(MonitorTest, HiddenInTheTrayTheGraphsGoOnAndTheNumbersCatchUpAsItShows)
{
    shell::SetNotificationAreaOverride(1);
    Open("offset");
    test::Advance(1000);
    const std::string coreBefore = Text(IDC_LBL_CORE_CLOCK), tempBefore = Text(IDC_LBL_TEMP);
    dlg->HideToTray();
    ASSERT_FALSE(dlg->IsWindowVisible());
    // Ties the simulated warming to the program's clock so that 60 seconds change the readings. It
    // is detached afterwards so that later snapshots stay fixed.
    sim.Control()->setTimeSource(&os::Clock::NowMs); // the card warms as the program's clock runs
    sim.Control()->setLoad(-1, 100);
    test::Advance(60 * 1000);
    sim.Control()->setTimeSource(nullptr);
    const int core = static_cast<int>(Card().gfxKHz / 1000);
    // Both readings must differ from their earlier text, or the checks below could not tell stale
    // labels from fresh ones.
    ASSERT_NE(std::to_string(core), coreBefore);
    ASSERT_NE(std::to_string(dlg->m_nTemperature), tempBefore);
    EXPECT_EQ(Newest(dlg->m_plotCore).value, core) << "the graphs go on collecting";
    EXPECT_EQ(Text(IDC_LBL_CORE_CLOCK), coreBefore) << "nothing is laid out while hidden";

    // Restoring must relabel at once from the values collected while hidden.
    dlg->SendMessage(WM_TRAY_NOTIFY, CKorvaxDlg::kTrayIconId, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(dlg->IsWindowVisible());
    // Up to date as it shows, before any further tick.
    EXPECT_EQ(Text(IDC_LBL_CORE_CLOCK), std::to_string(core));
    EXPECT_EQ(Text(IDC_LBL_TEMP), std::to_string(dlg->m_nTemperature));
    EXPECT_EQ(dlg->m_nShownTemperature, dlg->m_nTemperature);
    EXPECT_EQ(dlg->m_nShownCoreClock, core);
}

TEST_F(MonitorTest, WithoutAMinimisedStartTheFastTimerStopsOnItsFirstTick)
{
    Open("offset");
    // The fast timer's first tick at 10 ms stops it, even without a hide. The three monitoring
    // timers keep running.
    test::Advance(10);
    EXPECT_FALSE(wnd::TimerQueue::IsSet(dlg->m_hWnd, CKorvaxDlg::kTimerStartMinimized));
    EXPECT_TRUE(dlg->IsWindowVisible());
    for (UINT_PTR id : {CKorvaxDlg::kTimerClocks, CKorvaxDlg::kTimerFan, CKorvaxDlg::kTimerTemperature})
        EXPECT_TRUE(wnd::TimerQueue::IsSet(dlg->m_hWnd, id)) << id;
}

} // namespace
