// GDI's pixel rules: lines leave out their end point, fills cover [left, right) x [top, bottom),
// frames lie inside their rectangle.
#include "tests/platform/gdi/GdiCanvas.h"

using namespace test;

// Each case gets a fresh 10 x 10 canvas, so the red count below measures that one line alone. The
// pen is put back and deleted at the end of every case.
TEST(PixelRules, LineToLeavesOutItsEndPointInEveryDirection)
{
    struct Case
    {
        POINT from, to;
        std::vector<POINT> drawn;
    };
    // Each drawn list holds every pixel from the start up to, but not including, the end point.
    // For example, (2,5) to (6,5) covers x 2..5, four pixels. The zero-length case expects no
    // pixel at all.
    const Case cases[] = {
        {{2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}}, // right
        {{6, 5}, {2, 5}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}}, // left
        {{5, 1}, {5, 4}, {{5, 1}, {5, 2}, {5, 3}}},         // down
        {{5, 4}, {5, 1}, {{5, 4}, {5, 3}, {5, 2}}},         // up
        {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},         // diagonal
        {{3, 3}, {3, 3}, {}},                               // zero length draws nothing
    };
    for (const Case& c : cases) {
        GdiCanvas canvas(10, 10);
        HPEN pen = CreatePen(PS_SOLID, 1, kRed);
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
        LineTo(canvas.dc, c.to.x, c.to.y);
        POINT cp{};
        // MoveToEx stores the position it replaces in cp, so this reads back where LineTo left the
        // current position.
        MoveToEx(canvas.dc, 0, 0, &cp); // the end point became the current position
        EXPECT_EQ(cp.x, c.to.x);
        EXPECT_EQ(cp.y, c.to.y);
        for (const POINT& p : c.drawn)
            EXPECT_EQ(canvas.At(p.x, p.y), kRed)
                << c.from.x << "," << c.from.y << " -> " << p.x << "," << p.y;
        // Matching the total red count to the list size shows that nothing beyond the listed
        // pixels was set, the end point included.
        EXPECT_EQ(canvas.Count(kRed), int(c.drawn.size())) << c.from.x << "," << c.from.y;
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }
}

TEST(PixelRules, SlopedSolidLinesCoverTheSamePixelsAsTheirStyledDrawingPixelByPixel)
{
    // A dotted pen in opaque mode with the background in the pen's colour sets every pixel of the
    // line one at a time; a solid pen fills each row or column run at once. Both follow one path.
    const POINT ends[][2] = {{{1, 1}, {2, 17}},
                             {{2, 17}, {1, 1}},
                             {{1, 9}, {18, 6}},
                             {{18, 6}, {1, 9}},
                             {{3, 2}, {9, 18}},
                             {{9, 18}, {3, 2}},
                             {{0, 0}, {19, 7}},
                             {{19, 0}, {0, 19}},
                             {{5, 15}, {6, 14}},
                             {{4, 4}, {16, 10}},
                             {{7, 1}, {8, 19}},
                             {{0, 10}, {19, 11}},
                             // Partly outside the bitmap: both are cut at its edges alike.
                             {{-5, 3}, {25, 12}},
                             {{10, -8}, {12, 30}},
                             {{-3, -3}, {30, 30}},
                             {{-4, 5}, {24, 5}}};
    for (const auto& e : ends) {
        SCOPED_TRACE(::testing::Message() << e[0].x << "," << e[0].y << " -> " << e[1].x << "," << e[1].y);
        // Each case draws on two canvases, so the solid and the dotted drawing of one line can be
        // compared pixel for pixel.
        GdiCanvas solid(20, 20), styled(20, 20);
        HPEN solidPen = CreatePen(PS_SOLID, 1, kRed), dotPen = CreatePen(PS_DOT, 1, kRed);
        HGDIOBJ oldSolid = SelectObject(solid.dc, solidPen), oldDot = SelectObject(styled.dc, dotPen);
        // With the background set to the pen's red in opaque mode, the dot pen's gaps are filled
        // too, so its line is solid red but drawn one pixel at a time.
        SetBkMode(styled.dc, OPAQUE);
        SetBkColor(styled.dc, kRed);
        for (GdiCanvas* c : {&solid, &styled}) {
            MoveToEx(c->dc, e[0].x, e[0].y, nullptr);
            LineTo(c->dc, e[1].x, e[1].y);
        }
        // This guards against a pass where both canvases stay blank, which would make the
        // comparison below agree trivially.
        EXPECT_GT(solid.Count(kRed), 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                EXPECT_EQ(solid.At(x, y), styled.At(x, y)) << x << "," << y;
        SelectObject(solid.dc, oldSolid);
        SelectObject(styled.dc, oldDot);
        DeleteObject(solidPen);
        DeleteObject(dotPen);
    }
}

TEST(PixelRules, PolylineDrawsWhatItsLineToStepsDrawAndKeepsTheCurrentPosition)
{
    struct Case
    {
        const char* name;
        int style;
        std::vector<POINT> points;
    };
    const Case cases[] = {
        {"a graph's curve", PS_SOLID, {{0, 12}, {1, 3}, {2, 3}, {3, 17}, {4, 16}, {5, 19}, {6, 0}}},
        {"turning back", PS_SOLID, {{2, 2}, {17, 9}, {3, 15}, {18, 1}}},
        {"dotted", PS_DOT, {{1, 1}, {18, 1}, {18, 18}, {1, 18}}},
        {"a point twice", PS_SOLID, {{5, 5}, {5, 5}, {9, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdiCanvas joined(20, 20), stepped(20, 20);
        HPEN pen = CreatePen(c.style, 1, kRed);
        // One pen is selected into both device contexts, so both drawings use the same pen.
        HGDIOBJ oldJoined = SelectObject(joined.dc, pen), oldStepped = SelectObject(stepped.dc, pen);
        // Setting the current position to (7,7) first lets the check below show that Polyline
        // neither starts from it nor moves it.
        MoveToEx(joined.dc, 7, 7, nullptr);
        EXPECT_TRUE(Polyline(joined.dc, c.points.data(), int(c.points.size())));
        // Each segment is drawn by its own MoveToEx and LineTo. Every LineTo leaves out its end
        // point, but the next segment starts there, so only the last point of the list stays
        // undrawn in both drawings.
        for (size_t i = 0; i + 1 < c.points.size(); ++i) {
            MoveToEx(stepped.dc, c.points[i].x, c.points[i].y, nullptr);
            LineTo(stepped.dc, c.points[i + 1].x, c.points[i + 1].y);
        }
        EXPECT_GT(joined.Count(kRed), 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(joined.At(x, y), stepped.At(x, y)) << x << "," << y;
        POINT cp{};
        MoveToEx(joined.dc, 0, 0, &cp);
        EXPECT_EQ(cp.x, 7);
        EXPECT_EQ(cp.y, 7);
        SelectObject(joined.dc, oldJoined);
        SelectObject(stepped.dc, oldStepped);
        DeleteObject(pen);
    }
    GdiCanvas canvas(4, 4);
    const POINT one{1, 1};
    // A single point is not a line, so Polyline reports failure, as it does for a null device
    // context.
    EXPECT_FALSE(Polyline(canvas.dc, &one, 1));
    EXPECT_FALSE(Polyline(nullptr, &one, 1));
}

TEST(PixelRules, FillRectCoversLeftTopInclusiveRightBottomExclusive)
{
    GdiCanvas canvas(10, 10);
    HBRUSH brush = CreateSolidBrush(kBlue);
    // {2, 3, 5, 7} covers x 2..4 and y 3..6, which is 3 x 4 = 12 pixels.
    const RECT r{2, 3, 5, 7};
    EXPECT_EQ(FillRect(canvas.dc, &r, brush), 1);
    // The seven characters cover x 0..6. Columns 2..4 are blue and x 5, the right edge, is not.
    EXPECT_EQ(canvas.Row(3, 0, 6, kBlue), "..ooo..");
    EXPECT_EQ(canvas.Column(2, 0, 8, kBlue), "...oooo..");
    EXPECT_EQ(canvas.Count(kBlue), 12);
    DeleteObject(brush);

    // A system colour index plus one stands for that colour's brush.
    const RECT all{0, 0, 10, 10};
    FillRect(canvas.dc, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // (9,9) is filled because the right and bottom edges are 10, one past the last pixel.
    EXPECT_EQ(canvas.At(9, 9), GetSysColor(COLOR_BTNFACE));
}

TEST(PixelRules, FrameRectAndThreeDRectDrawOnePixelInsideTheRectangle)
{
    GdiCanvas canvas(10, 10);
    CDC* dc = CDC::FromHandle(canvas.dc);
    CBrush red(kRed);
    // FrameRect on (1,1,6,5) draws at x 1..5 and y 1..4. Row 5 stays white, which shows the bottom
    // edge is exclusive.
    const CRect r(1, 1, 6, 5);
    dc->FrameRect(&r, &red);
    EXPECT_EQ(canvas.Row(1, 0, 6, kRed), ".ooooo.");
    EXPECT_EQ(canvas.Row(2, 0, 6, kRed), ".o...o.");
    EXPECT_EQ(canvas.Row(4, 0, 6, kRed), ".ooooo.");
    EXPECT_EQ(canvas.At(1, 5), kWhite);

    GdiCanvas c3(10, 10);
    CDC* d3 = CDC::FromHandle(c3.dc);
    d3->Draw3dRect(CRect(1, 1, 6, 5), kRed, kBlue);
    EXPECT_EQ(c3.Row(1, 0, 6, kRed), ".oooo..");  // top: left to right - 2
    EXPECT_EQ(c3.Row(1, 0, 6, kBlue), ".....o."); // the top-right corner belongs to the right edge
    // The bottom row is entirely in the second colour, from x 1 to x 5.
    EXPECT_EQ(c3.Row(4, 0, 6, kBlue), ".ooooo.");
    // The left column is red only at y 1..3, because y 4 belongs to the blue bottom edge.
    EXPECT_EQ(c3.Column(1, 0, 5, kRed), ".ooo..");
    EXPECT_EQ(c3.Column(5, 0, 5, kBlue), ".oooo.");
    // FillSolidRect works through the background colour and leaves it set.
    EXPECT_EQ(d3->GetBkColor(), kBlue);
}

TEST(PixelRules, DrawFocusRectInvertsEveryOtherPixelAndASecondCallRestores)
{
    GdiCanvas canvas(10, 10);
    const RECT r{0, 0, 6, 4};
    // The canvas starts white, so the inverted pixels read as black. Row 0 has them at even x and
    // row 3 at odd x. Inside row 1 only the right side at x 5 is touched.
    DrawFocusRect(canvas.dc, &r);
    EXPECT_EQ(canvas.Row(0, 0, 6, kBlack), "o.o.o..");
    EXPECT_EQ(canvas.Row(3, 0, 6, kBlack), ".o.o.o.");
    EXPECT_EQ(canvas.Row(1, 0, 6, kBlack), ".....o.");
    // Inverting the same pixels a second time turns each of them white again, so all 100 pixels
    // are white.
    DrawFocusRect(canvas.dc, &r);
    EXPECT_EQ(canvas.Count(kWhite), 100);
}

TEST(PixelRules, DrawEdgeRaisedAndSunkenUseTheThreeDColours)
{
    // The black background makes every edge pixel distinguishable from untouched ones.
    GdiCanvas canvas(10, 10, kBlack);
    RECT r{0, 0, 8, 8};
    // BF_ADJUST shrinks r by the border drawn, here one pixel on each side: left becomes 1 and
    // bottom becomes 7.
    DrawEdge(canvas.dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_3DHIGHLIGHT));
    EXPECT_EQ(canvas.At(7, 7), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 7);
    r = RECT{0, 0, 8, 8};
    // Without BF_ADJUST, r is left as it is. The sunken border puts the shadow on the left and the
    // highlight on the right, the reverse of the raised border.
    DrawEdge(canvas.dc, &r, BDR_SUNKENOUTER, BF_RECT);
    EXPECT_EQ(canvas.At(0, 3), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(canvas.At(7, 3), GetSysColor(COLOR_3DHIGHLIGHT));
}

TEST(PixelRules, WindowOriginAppliesToDrawingAndTheClipBox)
{
    GdiCanvas canvas(10, 10);
    SetWindowOrgEx(canvas.dc, 10, 20, nullptr); // logical (10, 20) is device (0, 0)
    // Logical (12,22)-(14,23) lands at device x 2..3 on row 2.
    const RECT r{12, 22, 14, 23};
    FillRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Row(2, 0, 4, kBlack), "..oo.");
    POINT p{12, 22};
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 2);
    DPtoLP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 12);

    RECT box{};
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
    // The device area 0..10 is shifted by the window origin (10,20) into logical units.
    EXPECT_EQ(CRect(box), CRect(10, 20, 20, 30)) << "the bitmap's area in logical coordinates";
    EXPECT_EQ(GetPixel(canvas.dc, 12, 22), kBlack);
    // Logical x 9 is device x -1, outside the bitmap, so GetPixel returns CLR_INVALID.
    EXPECT_EQ(GetPixel(canvas.dc, 9, 22), CLR_INVALID) << "left of the bitmap";
}

TEST(PixelRules, DottedPenAlternatesRunsAndTransparentModeLeavesTheGaps)
{
    GdiCanvas canvas(20, 3);
    HPEN dot = CreatePen(PS_DOT, 1, kBlack);
    // The previous pen is not kept. BLACK_PEN is selected back before the dot pen is deleted.
    SelectObject(canvas.dc, dot);
    SetBkMode(canvas.dc, TRANSPARENT);
    MoveToEx(canvas.dc, 0, 1, nullptr);
    LineTo(canvas.dc, 12, 1);
    // The pattern is runs of three set pixels and three gaps over x 0..11. x 12 is the end point
    // and stays white in both rows.
    EXPECT_EQ(canvas.Row(1, 0, 12, kBlack), "ooo...ooo....");
    EXPECT_EQ(canvas.Row(1, 0, 12, kWhite), "...ooo...oooo");
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}
