// Skinned windows: background, shape from the key colour, drag by any point, transparent statics.
#include "controls/BkDialogST.h"
#include "platform/gdi/QtBridge.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"
#include "tests/controls/ControlsFixture.h"
#include "tests/support/WndHarness.h"

#include <gtest/gtest.h>

namespace {

// SkinnedWindow applies its bitmap in OnInitDialog after the base setup. The constructor registers
// the template so that Create can find it.
class SkinnedWindow : public CBkDialogST
{
public:
    explicit SkinnedWindow(UINT bitmap) : CBkDialogST(test::kSkinTestTemplate), m_bitmap(bitmap)
    {
        test::RegisterSkinTestTemplate();
    }
    BOOL OnInitDialog() override
    {
        CBkDialogST::OnInitDialog();
        ApplySkin(m_bitmap);
        return TRUE;
    }
    UINT m_bitmap;
};

// SkinBitmap loads the skin bitmap from the Qt resources as RGB32, so it compares directly with
// rendered pixels.
QImage SkinBitmap(UINT id)
{
    return QImage(QString(":/korvax/bitmaps/%1.png").arg(id)).convertToFormat(QImage::Format_RGB32);
}

TEST(BkDialogST, TakesTheBitmapsSizeAndShowsIt)
{
    SkinnedWindow wnd(IDB_MAIN_SKIN);
    ASSERT_TRUE(wnd.Create(test::kSkinTestTemplate));
    wnd.ShowWindow(SW_SHOW);
    CRect rc;
    wnd.GetClientRect(&rc);
    // The client area takes the skin's 649×413 size, not the template's size.
    EXPECT_EQ(rc, CRect(0, 0, 649, 413));
    const QImage skin = SkinBitmap(IDB_MAIN_SKIN);
    const QImage shown = test::Render(&wnd);
    // Away from the controls, the window shows the skin pixel for pixel.
    for (QPoint p : {QPoint(300, 380), QPoint(10, 200), QPoint(640, 300)})
        EXPECT_EQ(test::PixelAt(shown, p.x(), p.y()), test::PixelAt(skin, p.x(), p.y()))
            << p.x() << "," << p.y();
}

TEST(BkDialogST, PureBluePixelsAreOutsideTheWindow)
{
    SkinnedWindow wnd(IDB_MAIN_SKIN);
    ASSERT_TRUE(wnd.Create(test::kSkinTestTemplate));
    wnd.ShowWindow(SW_SHOW);
    const QImage skin = SkinBitmap(IDB_MAIN_SKIN);
    // qRgb sets the alpha byte, and the mask drops it to match PixelAt's value.
    ASSERT_EQ(test::PixelAt(skin, 0, 0), qRgb(0, 0, 255) & 0xFFFFFF) << "the skin's corner is key colour";
    CRect wr;
    wnd.GetWindowRect(&wr);
    // The blue corner is left out of the window's region, so WindowFromPoint finds some other
    // window there.
    EXPECT_NE(WindowFromPoint(POINT{wr.left, wr.top}), wnd.m_hWnd)
        << "a click on the blue corner falls through";
    EXPECT_EQ(WindowFromPoint(POINT{wr.left + 300, wr.top + 380}), wnd.m_hWnd);
}

TEST(BkDialogST, WithoutKeyColourTheWindowStaysRectangular)
{
    SkinnedWindow wnd(IDB_MSG_SKIN);
    ASSERT_TRUE(wnd.Create(test::kSkinTestTemplate));
    wnd.ShowWindow(SW_SHOW);
    CRect wr;
    wnd.GetWindowRect(&wr);
    // With no key colour present, the region covers the whole 351-pixel-wide skin, so both corners
    // hit the window.
    EXPECT_EQ(wr.Width(), 351);
    for (POINT p : {POINT{wr.left, wr.top}, POINT{wr.right - 1, wr.bottom - 1}})
        EXPECT_EQ(WindowFromPoint(p), wnd.m_hWnd);
}

TEST(BkDialogST, DraggingAnyPointOfTheSkinOrAPlainLabelMovesTheWindow)
{
    SkinnedWindow wnd(IDB_MSG_SKIN);
    ASSERT_TRUE(wnd.Create(test::kSkinTestTemplate));
    wnd.ShowWindow(SW_SHOW);
    CRect before;
    wnd.GetWindowRect(&before);
    test::MouseDown(&wnd, 200, 110);
    test::MouseMove(&wnd, 230, 130);
    test::MouseUp(&wnd, 230, 130);
    CRect after;
    wnd.GetWindowRect(&after);
    // A press at (200, 110) moved by (30, 20) moves the window by the same offset.
    EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(30, 20));

    // The label lets the press through to the window beneath it.
    CWnd* label = wnd.GetDlgItem(test::kLabelId);
    test::MouseDown(label, 5, 5);
    test::MouseMove(label, 15, 5);
    test::MouseUp(label, 15, 5);
    CRect again;
    wnd.GetWindowRect(&again);
    EXPECT_EQ(again.TopLeft(), after.TopLeft() + CPoint(10, 0));

    // A button keeps its presses.
    test::MouseDown(wnd.GetDlgItem(test::kButtonA), 5, 5);
    test::MouseMove(wnd.GetDlgItem(test::kButtonA), 25, 5);
    test::MouseUp(wnd.GetDlgItem(test::kButtonA), 25, 5);
    CRect still;
    wnd.GetWindowRect(&still);
    EXPECT_EQ(still.TopLeft(), again.TopLeft());
}

TEST(BkDialogST, ANullBitmapRemovesTheBackground)
{
    SkinnedWindow wnd(IDB_MSG_SKIN);
    ASSERT_TRUE(wnd.Create(test::kSkinTestTemplate));
    wnd.ShowWindow(SW_SHOW);
    // SetBitmap(nullptr) returns 0. Afterwards the interior and the corner show the same plain
    // fill.
    EXPECT_EQ(wnd.SetBitmap(nullptr), 0);
    const QImage shown = test::Render(&wnd);
    EXPECT_EQ(test::PixelAt(shown, 300, 120), test::PixelAt(shown, 5, 5)) << "a plain dialog background";
}

TEST(BkDialogST, AWindowLargerThanItsBitmapRepeatsIt)
{
    SkinnedWindow wnd(IDB_MSG_SKIN);
    ASSERT_TRUE(wnd.Create(test::kSkinTestTemplate));
    // The region is removed before widening to two skin widths, so the whole repeated area is
    // shown. Window x = 361 shows skin x = 10.
    wnd.SetWindowRgn(nullptr, FALSE);
    wnd.SetWindowPos(nullptr, 0, 0, 351 * 2, 127, SWP_NOMOVE | SWP_NOZORDER);
    wnd.ShowWindow(SW_SHOW);
    const QImage shown = test::Render(&wnd);
    const QImage skin = SkinBitmap(IDB_MSG_SKIN);
    EXPECT_EQ(test::PixelAt(shown, 351 + 10, 120), test::PixelAt(skin, 10, 120));
}

// A repaint of part of the window copies the skin that lies under that part: inside the one tile
// of a window its bitmap's size, and inside or across the tiles of a window larger than its bitmap.
TEST(BkDialogST, ARepaintedPartShowsTheSkinThatLiesUnderIt)
{
    struct Case
    {
        const char* name;
        UINT bitmap;
        int width, height;
        CRect box;
    };
    // The "across two tiles" box spans x 340..370, which straddles the tile edge at 351.
    const Case cases[] = {
        {"the temperature's place", IDB_MAIN_SKIN, 649, 413, {73, 186, 103, 212}},
        {"inside the second tile", IDB_MSG_SKIN, 702, 127, {360, 10, 400, 30}},
        {"across two tiles", IDB_MSG_SKIN, 702, 127, {340, 40, 370, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedWindow wnd(c.bitmap);
        ASSERT_TRUE(wnd.Create(test::kSkinTestTemplate));
        wnd.SetWindowRgn(nullptr, FALSE);
        wnd.SetWindowPos(nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        QImage part(c.box.Width(), c.box.Height(), QImage::Format_RGB32);
        part.fill(Qt::magenta);
        // Magenta shows any pixel left unpainted. Setting the window origin to the box's top-left
        // corner makes the erase draw window coordinates in the box onto the image at (0, 0).
        HDC dc = gdi::CreateDCOnImage(&part);
        ::SetWindowOrgEx(dc, c.box.left, c.box.top, nullptr);
        wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ::DeleteDC(dc);
        const QImage skin = SkinBitmap(c.bitmap);
        // The modulo finds the pixel inside the tile. In the straddling case, image x = 15 is
        // window x 355, which maps to skin x 4.
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                ASSERT_EQ(part.pixel(x, y),
                          skin.pixel((c.box.left + x) % skin.width(), (c.box.top + y) % skin.height()))
                    << x << "," << y;
    }
}

} // namespace
