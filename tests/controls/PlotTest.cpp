// Line plots as the user sees them: the grid, the rows a percentage lands on, the curve colour,
// axes and ticks, the hover readout, grid scrolling, and resizing that keeps the newest samples.
#include "controls/Plot.h"
#include "platform/wnd/Dialog.h"
#include "tests/support/TestDialogs.h"
#include "tests/support/WndHarness.h"

#include <gtest/gtest.h>

namespace {

// Template and control ids for PlotWindow; each PlotWindow constructor registers the template
// again.
constexpr UINT kPlotTemplate = 9210;
constexpr UINT kPlotId = 1025;
constexpr const char* kSeries = "Engine Clock MHz";
// qRgb sets the alpha byte to 0xFF; the mask drops it so these compare equal with what
// test::PixelAt returns.
const QRgb kBlack = qRgb(0, 0, 0) & 0xFFFFFF;
const QRgb kGrid = qRgb(90, 90, 90) & 0xFFFFFF;
const QRgb kGreen = qRgb(0, 255, 0) & 0xFFFFFF;
const QRgb kYellow = qRgb(255, 255, 0) & 0xFFFFFF;

// A plot whose slot allocations can be made to fail.
class FailingPlot : public rlcuv::CPlot
{
public:
    int failAfter = -1; // allocations left before they fail; -1 never
    using rlcuv::CPlot::ResizeBuffers;

protected:
    // While failAfter is positive each call counts it down and allocates normally; at zero every
    // call fails. With failAfter = 2, two allocations succeed and the third returns nullptr.
    rlcuv::PlotPoint* AllocatePoints(int n) override
    {
        if (failAfter == 0)
            return nullptr;
        if (failAfter > 0)
            --failAfter;
        return rlcuv::CPlot::AllocatePoints(n);
    }
};

class PlotWindow : public CDialog
{
public:
    PlotWindow() : CDialog(kPlotTemplate)
    {
        test::RegisterDialog(kPlotTemplate, {50, 50, 300, 150},
                             {test::Label(kPlotId, "", {10, 10, 180, 77}, WS_BORDER)});
    }
    FailingPlot plot;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // As the main window attaches its two plots.
        plot.SubclassDlgItem(kPlotId, this);
        // Removing WS_BORDER gives the plot the label's whole rectangle, the 170 x 67 image the
        // render checks expect.
        plot.ModifyStyle(WS_BORDER, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW);
        // Blend 1 shows each curve in its unmixed series colour, which is why curves are checked
        // as pure green.
        plot.m_fBlend = 1.0f;
        plot.m_bShowGrid = true;
        plot.m_crBlendBase = RGB(0, 50, 0);
        plot.m_nPenStyle = 0;
        // A negative scroll period keeps the grid phase fixed even when the scroll timer fires.
        plot.m_nScrollPeriod = -1;
        return TRUE;
    }
};

struct Plot : ::testing::Test
{
    PlotWindow wnd;
    rlcuv::CPlot& plot = wnd.plot;
    void SetUp() override
    {
        ASSERT_TRUE(wnd.Create(kPlotTemplate));
        wnd.ShowWindow(SW_SHOW);
    }
    void AddSeries() { ASSERT_TRUE(plot.AddSeries(2000, kSeries, 100)); }
    QImage Shown() { return test::Render(&plot); }
    static int CountColour(const QImage& image, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test::PixelAt(image, x, y) == colour;
        return n;
    }
};

TEST_F(Plot, AreaAndSlotsFollowTheFivePixelGrid)
{
    AddSeries();
    // With buffer alignment on, the area is one column wider and one row lower than the 170 x 67
    // client, and every slot starts empty at percent -1.
    EXPECT_EQ(plot.m_rcPlot.width, 171);
    EXPECT_EQ(plot.m_rcPlot.right, 171);
    EXPECT_EQ(plot.m_rcPlot.height, 66);
    EXPECT_EQ(plot.m_rcPlot.bottom, 66);
    ASSERT_EQ(plot.m_lstSeries.size(), 1u);
    EXPECT_EQ(plot.m_lstSeries[0].count, 171);
    for (int i = 0; i < 171; ++i)
        ASSERT_EQ(plot.m_lstSeries[0].points[i].percent, -1);
    // Alignment is read when a series is added: the next series gets exactly the client width.
    plot.m_bAlignBuffers = false;
    ASSERT_TRUE(plot.AddSeries(10, "other", 0));
    EXPECT_EQ(plot.m_lstSeries[1].count, 170) << "the client width";
}

TEST_F(Plot, WithoutSeriesOnlyTheGridIsDrawn)
{
    const QImage shown = Shown();
    ASSERT_EQ(shown.size(), QSize(170, 67));
    // Vertical lines at the phase -2 plus multiples of 5, horizontal ones every 5 rows.
    EXPECT_EQ(test::PixelAt(shown, 3, 2), kGrid);
    EXPECT_EQ(test::PixelAt(shown, 168, 64), kGrid);
    EXPECT_EQ(test::PixelAt(shown, 1, 5), kGrid);
    EXPECT_EQ(test::PixelAt(shown, 1, 65), kGrid);
    EXPECT_EQ(test::PixelAt(shown, 4, 2), kBlack);
    EXPECT_EQ(test::PixelAt(shown, 169, 5), kBlack) << "horizontal lines end before the last column";
    EXPECT_EQ(test::PixelAt(shown, 4, 66), kBlack) << "nor below the grid";
    EXPECT_EQ(CountColour(shown, kGreen), 0);
}

TEST_F(Plot, TheFirstSampleDrawsNothingAndTheSecondJoinsTheRightmostColumns)
{
    AddSeries();
    // Samples shift left through the slots, the newest landing in slot 170; a lone sample has no
    // neighbour to join, so nothing green shows.
    plot.AddPoint(kSeries, 50, 900, "", true);
    EXPECT_EQ(CountColour(Shown(), kGreen), 0);
    plot.AddPoint(kSeries, 50, 950, "", true);
    const QImage shown = Shown();
    EXPECT_EQ(test::PixelAt(shown, 168, 33), kGreen);
    EXPECT_EQ(CountColour(shown, kGreen), 1) << "LineTo leaves out the segment's end";
    EXPECT_EQ(plot.m_lstSeries[0].points[170].value, 950);
    EXPECT_EQ(plot.m_lstSeries[0].points[169].value, 900);
}

TEST_F(Plot, PercentLandsOnItsRow)
{
    AddSeries();
    // The cases fit row = 65 - percent * 65 / 100 in integer arithmetic, rows above the top held
    // at 0: 50 gives 65 - 32 = 33, -2 gives 65 - (-1) = 66, 150 gives 0.
    const struct
    {
        int percent, row;
    } cases[] = {{100, 0}, {0, 65}, {50, 33}, {150, 0}, {-2, 66}};
    for (const auto& c : cases) {
        // Two samples per case fill slots 169 and 170 alike, so the segment lies flat on the row
        // under test.
        plot.AddPoint(kSeries, c.percent, 0, "", true);
        plot.AddPoint(kSeries, c.percent, 0, "", true);
        const QImage shown = Shown();
        EXPECT_EQ(test::PixelAt(shown, 168, c.row), kGreen) << "percent " << c.percent;
        EXPECT_EQ(plot.m_lstSeries[0].points[169].y, c.row);
    }
    // Far below -1 the row is below the control: nothing is seen.
    plot.AddPoint(kSeries, -50, 0, "", true);
    plot.AddPoint(kSeries, -50, 0, "", true);
    const QImage shown = Shown();
    for (int y = 0; y < 67; ++y)
        EXPECT_NE(test::PixelAt(shown, 168, y), kGreen) << y;
}

TEST_F(Plot, AValueFollowedByAnEmptySlotFallsToTheBottom)
{
    AddSeries();
    plot.AddPoint(kSeries, 100, 0, "", true);
    // Percent -1, the empty slot's value, is stored at row 65, so the segment falls from row 0 and
    // is drawn through row 64, its end left out.
    plot.AddPoint(kSeries, -1, 0, "", true);
    const QImage shown = Shown();
    EXPECT_EQ(test::PixelAt(shown, 168, 0), kGreen);
    EXPECT_EQ(test::PixelAt(shown, 169, 64), kGreen);
    EXPECT_EQ(plot.m_lstSeries[0].points[170].y, 65);
}

TEST_F(Plot, SamplesReachEverySeriesOfTheNameInAnyCase)
{
    AddSeries();
    ASSERT_TRUE(plot.AddSeries(10, "ENGINE CLOCK MHZ", 0));
    ASSERT_TRUE(plot.AddSeries(10, "Memory Clock MHz", 0));
    // The name matches series 0 and 1 whatever the case, and both get the sample; series 2 keeps
    // its empty slot.
    plot.AddPoint("engine clock mhz", 42, 1234, "label", false);
    EXPECT_EQ(plot.m_lstSeries[0].points[170].percent, 42);
    EXPECT_EQ(plot.m_lstSeries[1].points[170].value, 1234);
    EXPECT_EQ(plot.m_lstSeries[2].points[170].percent, -1);
    // Neither an unknown nor a null name shifts any series: slot 169 of series 0 stays empty.
    plot.AddPoint("Fan", 10, 10, "", true);
    plot.AddPoint(nullptr, 10, 10, nullptr, true);
    EXPECT_EQ(plot.m_lstSeries[0].points[170].percent, 42) << "an unknown name changes nothing";
    EXPECT_EQ(plot.m_lstSeries[0].points[169].percent, -1);
    EXPECT_EQ(plot.m_lstSeries[0].points[170].label, "label");
}

TEST_F(Plot, CurveColourIsTheBlendOfTheSeriesAndTheBase)
{
    AddSeries();
    plot.AddPoint(kSeries, 50, 0, "", false);
    plot.AddPoint(kSeries, 50, 0, "", false);
    const struct
    {
        float blend;
        QRgb colour;
    } cases[] = {{1.0f, qRgb(0, 255, 0)},
                 {0.0f, qRgb(64, 96, 64)},
                 {0.5f, qRgb(32, 175, 32)},
                 {2.0f, qRgb(192, 158, 192)}};
    // Each channel is base + (series - base) * blend: at 0.5 green is 96 + 159 * 0.5 = 175.5, seen
    // as 175, and red 64 - 64 * 0.5 = 32.
    plot.m_crBlendBase = RGB(64, 96, 64);
    for (const auto& c : cases) {
        plot.m_fBlend = c.blend;
        plot.Invalidate();
        EXPECT_EQ(test::PixelAt(Shown(), 168, 33), c.colour & 0xFFFFFF) << "blend " << c.blend;
    }
    plot.m_fBlend = 1.0f;
    plot.m_lstSeries[0].colour = RGB(200, 10, 10);
    // ResetSeriesStyle finds the series by name in any case and replaces the red just set; the
    // restored colour is checked as (0, 220, 0).
    plot.ResetSeriesStyle("ENGINE clock MHz");
    EXPECT_EQ(test::PixelAt(Shown(), 168, 33), qRgb(0, 220, 0) & 0xFFFFFF);
}

TEST_F(Plot, AxesLiftTheCurvesBy15Pixels)
{
    AddSeries();
    plot.AddPoint(kSeries, 0, 0, "", false);
    plot.AddPoint(kSeries, 0, 0, "", false);
    // Axes are switched on after the samples: the 15-row lift is applied at paint time, while
    // stored rows stay as computed.
    plot.m_bShowAxes = true;
    const QImage shown = Shown();
    EXPECT_EQ(test::PixelAt(shown, 168, 50), kGreen);
    EXPECT_NE(test::PixelAt(shown, 168, 65), kGreen);
    EXPECT_EQ(test::PixelAt(shown, 100, 65), kYellow) << "the horizontal axis along the area's last row";
    EXPECT_EQ(test::PixelAt(shown, 169, 65), kBlack);
    EXPECT_EQ(plot.m_lstSeries[0].points[169].y, 65) << "stored rows are not lifted";
}

TEST_F(Plot, MajorAndMinorTicksOnTheRightEdge)
{
    // 67 rows: major ticks every 6 rows from the bottom (67, 61, ... 1), minor ones every row.
    plot.m_bShowMajorTicks = true;
    QImage shown = Shown();
    // Each major tick is yellow at column 167 and also at column 30; row 60, just above the major
    // at 61, is not.
    for (int t = 61; t >= 1; t -= 6) {
        EXPECT_EQ(test::PixelAt(shown, 167, t), kYellow) << "major at " << t;
        EXPECT_EQ(test::PixelAt(shown, 30, t), kYellow) << "major at " << t;
    }
    EXPECT_NE(test::PixelAt(shown, 167, 60), kYellow);
    EXPECT_NE(test::PixelAt(shown, 169, 64), kYellow);

    plot.m_bShowMajorTicks = false;
    plot.m_bShowMinorTicks = true;
    shown = Shown();
    // Between the majors at 67 and 61, the minors sit at 66 .. 63; at 62 one step is all that is left.
    for (int y : {66, 65, 64, 63})
        EXPECT_EQ(test::PixelAt(shown, 169, y), kYellow) << "minor at " << y;
    EXPECT_NE(test::PixelAt(shown, 169, 62), kYellow);
    EXPECT_NE(test::PixelAt(shown, 167, 64), kYellow) << "minors are shorter than majors";
}

TEST_F(Plot, HoverShowsTheReadoutOnlyWhileThePointerIsOverACurveColumn)
{
    AddSeries();
    for (int i = 0; i < 171; ++i)
        plot.AddPoint(kSeries, 20, 1500, "", false);
    // Text may be smoothed: any light grey pixel counts (the grid is darker, the curve green).
    const auto isReadout = [](QRgb p) {
        const QColor c = QColor::fromRgb(p);
        return c.red() > 120 && c.red() == c.green() && c.green() == c.blue();
    };
    const auto countReadout = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += isReadout(test::PixelAt(image, x, y));
        return n;
    };
    // The plot spans x 10 to 180 inside the window, so this point is on the window but beyond the
    // plot.
    test::MouseMove(&wnd, 230, 40); // right of the plot
    EXPECT_EQ(countReadout(Shown()), 0);
    test::MouseMove(&plot, 100, 30);
    const QImage shown = Shown();
    // The value is written from 15 rows above the sample in the pointer's column, rightwards.
    const int row = plot.m_lstSeries[0].points[101].y;
    int near = 0, elsewhere = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // A 40 by 15 box from the pointer's column to just above the sample; any light grey
            // outside it fails.
            const bool inBox = x >= 100 && x < 140 && y >= row - 15 && y < row;
            (inBox ? near : elsewhere) += isReadout(test::PixelAt(shown, x, y));
        }
    EXPECT_GT(near, 0);
    EXPECT_EQ(elsewhere, 0);
}

// The background is kept between paints: a setting changed after a paint shows at the next one
// exactly as a plot painted with it from the start shows it.
TEST(PlotBackground, EverySettingChangedBetweenPaintsShowsAtTheNextPaint)
{
    struct Case
    {
        const char* name;
        void (*change)(rlcuv::CPlot&);
    };
    // Each change goes both to a plot painted once already and to one never painted; their next
    // renders must match pixel for pixel.
    const Case cases[] = {
        {"background", [](rlcuv::CPlot& p) { p.m_crBackground = RGB(0, 0, 90); }},
        {"grid off", [](rlcuv::CPlot& p) { p.m_bShowGrid = false; }},
        {"grid phase", [](rlcuv::CPlot& p) { p.m_nGridPhase = 1; }},
        {"pen style", [](rlcuv::CPlot& p) { p.m_nPenStyle = PS_DOT; }},
        {"axes", [](rlcuv::CPlot& p) { p.m_bShowAxes = true; }},
        {"major ticks", [](rlcuv::CPlot& p) { p.m_bShowMajorTicks = true; }},
        {"minor divisions", [](rlcuv::CPlot& p) { p.m_bShowMinorTicks = true, p.m_nMinorDivisions = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotWindow changed, fresh;
        ASSERT_TRUE(changed.Create(kPlotTemplate));
        ASSERT_TRUE(fresh.Create(kPlotTemplate));
        changed.ShowWindow(SW_SHOW);
        fresh.ShowWindow(SW_SHOW);
        for (PlotWindow* w : {&changed, &fresh})
            ASSERT_TRUE(w->plot.AddSeries(2000, kSeries, 100));
        // This render fills the kept background; fresh is not rendered until after its change.
        const QImage before = test::Render(&changed.plot);
        c.change(changed.plot);
        c.change(fresh.plot);
        const QImage after = test::Render(&changed.plot);
        EXPECT_NE(after, before) << "the change shows";
        EXPECT_EQ(after, test::Render(&fresh.plot));
    }
}

TEST_F(Plot, ScrollTimerMovesTheGridTwoPixelsLeftPerTick)
{
    plot.m_nScrollPeriod = 1000;
    // The timer runs with the same 1000 ms as m_nScrollPeriod, so each Advance of 1000 ms lets it
    // fire once.
    plot.SetTimer(1, 1000);
    // Each tick lowers the phase by 2 and wraps it within the five-pixel grid: 3 goes to 1, and 1
    // goes to 5 rather than -1.
    for (int phase : {5, 3, 1, 5, 3}) {
        test::Advance(1000);
        EXPECT_EQ(plot.m_nGridPhase, phase);
    }
    EXPECT_EQ(test::PixelAt(Shown(), 3, 2), kGrid);
    EXPECT_EQ(test::PixelAt(Shown(), 5, 2), kBlack);
    plot.m_nScrollPeriod = -1;
    test::Advance(1000);
    test::Advance(100000);
    EXPECT_EQ(plot.m_nGridPhase, 3) << "the main window's plots never scroll";
}

TEST_F(Plot, ResizeKeepsTheNewestSamplesAtTheRight)
{
    AddSeries();
    for (int i = 0; i < 171; ++i)
        plot.AddPoint(kSeries, i % 100, i, "", false);
    // Widening to 200 keeps all 171 samples at the right: slots 29..199 hold samples 0..170, and
    // slot 28 is new.
    plot.MoveWindow(10, 10, 200, 67);
    ASSERT_EQ(plot.m_lstSeries[0].count, 200);
    EXPECT_EQ(plot.m_lstSeries[0].points[199].percent, 70);
    EXPECT_EQ(plot.m_lstSeries[0].points[29].percent, 0);
    EXPECT_EQ(plot.m_lstSeries[0].points[28].percent, 100) << "new slots take the lower bound";
    EXPECT_EQ(plot.m_lstSeries[0].points[199].value, 0) << "values are not kept";

    plot.m_bShowMajorTicks = true;
    // With major ticks on, 30 columns go to labels, leaving 70 slots for the newest 70 samples:
    // slot 0 holds sample 101, percent 101 % 100 = 1.
    plot.MoveWindow(10, 10, 100, 67);
    ASSERT_EQ(plot.m_lstSeries[0].count, 70) << "room for the percent labels";
    EXPECT_EQ(plot.m_lstSeries[0].points[69].percent, 70);
    EXPECT_EQ(plot.m_lstSeries[0].points[0].percent, 1);
    Shown();
}

TEST_F(Plot, FailedAllocationsLeaveWhatCanBeDrawn)
{
    // With no allocation allowed the series is not added at all, rather than added without slots.
    wnd.plot.failAfter = 0;
    EXPECT_FALSE(plot.AddSeries(10, kSeries, 0));
    EXPECT_TRUE(plot.m_lstSeries.empty());

    wnd.plot.failAfter = -1;
    AddSeries();
    ASSERT_TRUE(plot.AddSeries(10, "second", 0));
    // The first series' allocation fails and ResizeBuffers stops there: series 0 is left with no
    // slots, series 1 keeps its 171.
    wnd.plot.failAfter = 0;
    EXPECT_FALSE(wnd.plot.ResizeBuffers(120));
    EXPECT_EQ(plot.m_lstSeries[0].count, 0);
    EXPECT_EQ(plot.m_lstSeries[1].count, 171) << "not reached";
    // Samples and a render after the failure must still complete, with one series that has nothing
    // to draw.
    plot.AddPoint(kSeries, 50, 1, "", true);
    plot.AddPoint("second", 50, 1, "", true);
    Shown();
}

TEST(PlotEdges, ZeroSizedControlPaintsWithoutHarm)
{
    PlotWindow wnd;
    ASSERT_TRUE(wnd.Create(kPlotTemplate));
    wnd.ShowWindow(SW_SHOW);
    // At zero width the series still gets one slot, as the check below shows.
    wnd.plot.MoveWindow(10, 10, 0, 0);
    ASSERT_TRUE(wnd.plot.AddSeries(10, kSeries, 0));
    EXPECT_EQ(wnd.plot.m_lstSeries[0].count, 1);
    wnd.plot.m_bShowMajorTicks = wnd.plot.m_bShowMinorTicks = wnd.plot.m_bShowAxes = true;
    wnd.plot.AddPoint(kSeries, 50, 1, "", true);
    wnd.plot.AddPoint(kSeries, 50, 1, "", true);
    test::Render(&wnd);
}

} // namespace
