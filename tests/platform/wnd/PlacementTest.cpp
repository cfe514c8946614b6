// Windows placed beside another stay inside the available area of the screen: on their own side
// when they fit, on the other side when only that fits, else moved just inside.
#include "platform/wnd/Placement.h"

#include <gtest/gtest.h>

namespace {

// A 1280 x 800 screen whose bottom 32 rows are a panel; a 649 x 413 main window at (ox, oy).
constexpr RECT kWork{0, 0, 1280, 768};
RECT Owner(int ox, int oy)
{
    return RECT{ox, oy, ox + 649, oy + 413};
}
RECT At(int x, int y, int w, int h)
{
    return RECT{x, y, x + w, y + h};
}

struct Case
{
    const char* what;
    int ox, oy; // the main window's top-left corner
    int x, y;   // where the window is wanted (its placement rule)
    int w, h;   // its size
    int ex, ey; // where it goes
};

TEST(Placement, AWindowBesideAnotherStaysInsideTheScreensAvailableArea)
{
    const Case cases[] = {
        // The information window (305 x 238) flush to the left, 36 below the main window's top.
        {"left, fits", 400, 150, 95, 186, 305, 238, 95, 186},
        {"left, exactly at the screen's edge", 305, 150, 0, 186, 305, 238, 0, 186},
        {"left edge: goes to the right side", 0, 150, -305, 186, 305, 238, 649, 186},
        {"partly off the left edge: right side", -100, 150, -405, 186, 305, 238, 549, 186},
        // The settings window (224 x 139) at the main window's right, 36 below its top.
        {"right, fits", 400, 150, 1049, 186, 224, 139, 1049, 186},
        {"right edge: goes to the left side", 631, 150, 1280, 186, 224, 139, 407, 186},
        {"one pixel too far: left side", 408, 150, 1057, 186, 224, 139, 184, 186},
        // The BIOS window (178 x 132) at the right, flush with the main window's bottom.
        {"BIOS at the right edge: left side", 631, 300, 1280, 581, 178, 132, 453, 581},
        // Neither side fits on a narrow screen: moved the least distance inside, the top left
        // corner winning for a window larger than the area.
        {"neither side: clamped at the right", 300, 150, 949, 186, 700, 139, 580, 186},
        {"neither side: clamped at the left", 100, 150, -600, 186, 700, 139, 0, 186},
        {"wider than the screen", 0, 0, 649, 36, 1400, 139, 0, 36},
        // Vertically it is only moved inside (never above the top, never into the panel).
        {"main window near the bottom", 400, 600, 1049, 636, 224, 139, 1049, 629},
        {"main window above the top", 400, -200, 1049, -164, 224, 139, 1049, 0},
        {"taller than the area", 400, 0, 1049, 36, 224, 900, 1049, 0},
    };
    for (const Case& c : cases) {
        const POINT at = wnd::KeepBesideInWorkArea(At(c.x, c.y, c.w, c.h), Owner(c.ox, c.oy), kWork);
        EXPECT_EQ(at.x, c.ex) << c.what;
        EXPECT_EQ(at.y, c.ey) << c.what;
    }
}

TEST(Placement, TheOtherSideIsMeasuredFromTheOwnerWithTheSameGap)
{
    // 10 pixels left of an owner at the left edge: 10 pixels right of it instead.
    const POINT at = wnd::KeepBesideInWorkArea(At(-110, 50, 100, 50), At(0, 0, 300, 300), kWork);
    EXPECT_EQ(at.x, 310);
    // On a second screen to the right of the first (its area starts at x = 1280).
    const RECT second{1280, 0, 2560, 1024};
    const POINT right =
        wnd::KeepBesideInWorkArea(At(1280 - 305, 36, 305, 238), RECT{1280, 0, 1929, 413}, second);
    EXPECT_EQ(right.x, 1929);
}

} // namespace
