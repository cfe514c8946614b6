// Regions: combining, and the run-by-run shape building of a skinned window.
#include "tests/platform/gdi/GdiCanvas.h"

using namespace test;

TEST(Region, UnionDifferenceAndIntersection)
{
    // a and b overlap in the square (5,5)-(10,10). r starts empty and each CombineRgn overwrites
    // it.
    CRgn a, b, r;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    r.CreateRectRgn(0, 0, 0, 0);
    struct Case
    {
        int mode, type;
        std::vector<std::pair<POINT, bool>> points;
    };
    // The union of the two offset squares is not a rectangle, hence COMPLEXREGION. Their
    // intersection is the single square (5,5)-(10,10), hence SIMPLEREGION. RGN_COPY takes a alone.
    const Case cases[] = {
        {RGN_OR, COMPLEXREGION, {{{0, 0}, true}, {{14, 14}, true}, {{12, 2}, false}, {{15, 15}, false}}},
        {RGN_AND, SIMPLEREGION, {{{5, 5}, true}, {{9, 9}, true}, {{10, 10}, false}, {{4, 4}, false}}},
        {RGN_DIFF, COMPLEXREGION, {{{0, 0}, true}, {{6, 6}, false}, {{9, 4}, true}}},
        {RGN_COPY, SIMPLEREGION, {{{9, 9}, true}, {{10, 9}, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.CombineRgn(&a, &b, c.mode), c.type) << c.mode;
        for (const auto& [p, in] : c.points)
            EXPECT_EQ(gdi::RegionOf(r).contains(QPoint(p.x, p.y)), in)
                << c.mode << " at " << p.x << "," << p.y;
    }
    // RGN_OR with a null second region fails with ERROR.
    EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_OR), ERROR);
}

TEST(Region, RunsOfNonKeyPixelsBuildTheWindowShape)
{
    // A 6 x 3 skin with pure blue corners and a blue hole in the middle row.
    GdiCanvas skin(6, 3, kRed);
    for (POINT p : {POINT{0, 0}, POINT{5, 0}, POINT{0, 2}, POINT{5, 2}, POINT{3, 1}})
        Dot(skin.dc, p.x, p.y, kBlue);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // Each row is split into runs. Blue key pixels are skipped, then the following non-blue pixels
    // become a one-pixel-high rectangle ORed into the shape. For example, row 1 gives the runs x
    // 0..2 and x 4..5.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6;) {
            while (x < 6 && GetPixel(skin.dc, x, y) == kBlue)
                ++x;
            const int x0 = x;
            while (x < 6 && GetPixel(skin.dc, x, y) != kBlue)
                ++x;
            // A row that ends in key pixels leaves an empty run, and no region is made for it.
            if (x > x0) {
                HRGN run = CreateRectRgn(x0, y, x, y + 1);
                CombineRgn(shape, shape, run, RGN_OR);
                DeleteObject(run);
            }
        }
    }
    EXPECT_FALSE(gdi::RegionOf(shape).contains(QPoint(0, 0))) << "a blue corner is not part of the window";
    EXPECT_TRUE(gdi::RegionOf(shape).contains(QPoint(1, 0)));
    EXPECT_FALSE(gdi::RegionOf(shape).contains(QPoint(3, 1)));
    EXPECT_TRUE(gdi::RegionOf(shape).contains(QPoint(0, 1)));
    EXPECT_TRUE(gdi::RegionOf(shape).contains(QPoint(5, 1)));
    // The bounding rectangle spans all six columns and three rows, because the middle row has no
    // blue at either end.
    EXPECT_EQ(gdi::RegionOf(shape).boundingRect(), QRect(0, 0, 6, 3));
    DeleteObject(shape);
}
