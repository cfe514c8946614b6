// Text: background modes, measuring and placement, without asserting on glyph pixels.
#include "tests/platform/gdi/GdiCanvas.h"

#include <QPainter>

using namespace test;

namespace {

// One font is kept per pixel size in a static array that outlives every test, so all cases and
// rounds of one size share a font object. px must be below 32. A font is created on first use,
// when its handle is still null.
CFont* YaHei(int px)
{
    static CFont fonts[32];
    CFont& f = fonts[px];
    if (!f.m_hObject) {
        LOGFONTA lf{};
        // A negative lfHeight asks for the character height in pixels rather than the cell height.
        lf.lfHeight = -px;
        std::strcpy(lf.lfFaceName, "微软雅黑");
        f.CreateFontIndirect(&lf);
    }
    return &f;
}

} // namespace

TEST(Text, TransparentModeLeavesTheBackgroundAndOpaqueFillsTheTextBox)
{
    // Letters in the background's own colour: whatever the glyphs, every pixel keeps that colour
    // unless the mode fills the box.
    GdiCanvas canvas(80, 20);
    CDC* dc = CDC::FromHandle(canvas.dc);
    dc->SelectObject(YaHei(12));
    dc->SetTextColor(kWhite);
    dc->SetBkColor(kRed);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(2, 2, "GPU 1080 MHz");
    CRect r(0, 0, 80, 20);
    dc->DrawText("GPU", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The text colour is the canvas's own white and the mode is transparent, so all 80 x 20 pixels
    // stay white.
    EXPECT_EQ(canvas.Count(kWhite), 80 * 20);

    dc->SetBkMode(OPAQUE);
    dc->TextOut(2, 2, "GPU");
    const CSize ext = dc->GetTextExtent("GPU");
    EXPECT_GT(ext.cx, 0);
    EXPECT_GE(ext.cy, 12);
    // In opaque mode the red box runs from (2,2) to (2 + cx - 1, 2 + cy - 1). One pixel past its
    // right edge or left of it stays white.
    EXPECT_EQ(canvas.At(2, 2), kRed);
    EXPECT_EQ(canvas.At(2 + ext.cx - 1, 2 + ext.cy - 1), kRed);
    EXPECT_EQ(canvas.At(2 + ext.cx, 2), kWhite);
    EXPECT_EQ(canvas.At(1, 2), kWhite);
}

TEST(Text, CalcRectMeasuresWithoutDrawing)
{
    GdiCanvas canvas(100, 40);
    CDC* dc = CDC::FromHandle(canvas.dc);
    dc->SelectObject(YaHei(12));
    // DT_CALCRECT grows this empty rectangle at (10,10) to fit the text, keeping its left and top,
    // and returns the height.
    CRect r(10, 10, 10, 10);
    const int h = dc->DrawText("1234 MHz", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const CSize ext = dc->GetTextExtent("1234 MHz");
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.Width(), ext.cx);
    EXPECT_EQ(r.Height(), h);
    EXPECT_EQ(h, ext.cy);
    // Measuring draws nothing, so every pixel is still white.
    EXPECT_EQ(canvas.Count(kWhite), 100 * 40);

    // Word breaking keeps the width and grows the height.
    CRect wrap(0, 0, ext.cx / 2, 0);
    const int wrapped = dc->DrawText("1234 MHz 1234 MHz", -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(wrapped, h);
}

TEST(Text, CentredTextStaysInsideItsRectangleWithAnOpaqueBox)
{
    GdiCanvas canvas(100, 30);
    CDC* dc = CDC::FromHandle(canvas.dc);
    dc->SelectObject(YaHei(12));
    dc->SetTextColor(kBlack);
    dc->SetBkColor(kRed);
    CRect r(20, 5, 80, 25);
    dc->DrawText("Hi", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The opaque box is the text's own box, centred: nothing left of it or below it is touched.
    const CSize ext = dc->GetTextExtent("Hi");
    const int left = 20 + (60 - ext.cx) / 2;
    EXPECT_EQ(canvas.At(left - 2, 15), kWhite);
    EXPECT_EQ(canvas.At(20 + 60 - (60 - ext.cx) / 2 + 1, 15), kWhite);
    EXPECT_EQ(canvas.At(50, 6), kWhite);
    EXPECT_NE(canvas.Count(kRed), 0);
}

TEST(Text, EllipsisShortensTextThatDoesNotFit)
{
    GdiCanvas canvas(200, 20);
    CDC* dc = CDC::FromHandle(canvas.dc);
    dc->SelectObject(YaHei(12));
    dc->SetBkColor(kRed);
    CRect r(0, 0, 30, 20);
    dc->DrawText("NVIDIA GeForce Simulated Card", -1, &r, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    for (int x = 30; x < 200; ++x)
        ASSERT_EQ(canvas.At(x, 5), kWhite) << x;
}

TEST(Text, PrefixCharactersAreHiddenUnlessNoPrefixIsAsked)
{
    GdiCanvas canvas(10, 10);
    CDC* dc = CDC::FromHandle(canvas.dc);
    dc->SelectObject(YaHei(12));
    // Each call measures from an empty rectangle with DT_CALCRECT, so the width comes from the
    // text alone.
    auto width = [&](const char* s, UINT fmt) {
        CRect r(0, 0, 0, 0);
        dc->DrawText(s, -1, &r, fmt | DT_CALCRECT | DT_SINGLELINE);
        return r.Width();
    };
    // "&Open" measures as "Open" because the ampersand marks a mnemonic and is not drawn. "&&"
    // yields one literal ampersand. DT_NOPREFIX keeps the ampersand as text.
    EXPECT_EQ(width("&Open", 0), dc->GetTextExtent("Open").cx);
    EXPECT_EQ(width("A&&B", 0), dc->GetTextExtent("A&B").cx);
    EXPECT_EQ(width("&Open", DT_NOPREFIX), dc->GetTextExtent("&Open").cx);
}

// A line that fits is shaped once and drawn from its glyphs afterwards; either way its pixels are
// exactly those of Qt's own drawing of the text into the rectangle, the first time and every time
// after, for each alignment, a rectangle the text overflows and texts the shaping leaves to Qt.
TEST(Text, KeptLinesDrawExactlyAsQtDrawsThem)
{
    // Each case pairs a DrawText format with the Qt flags that should draw the same pixels, plus
    // the rectangle and the font size.
    struct Case
    {
        const char* text;
        UINT format;
        int qtFlags;
        CRect rect;
        int px;
    };
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    // Cases without DT_NOPREFIX pair with Qt::TextShowMnemonic. DT_EXPANDTABS pairs with
    // Qt::TextExpandTabs.
    const Case cases[] = {
        {"43", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, centre, {0, 0, 30, 26}, 16},
        {"100", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, centre, {3, 1, 33, 21}, 12},
        {"1771",
         DT_LEFT | DT_SINGLELINE | DT_NOPREFIX,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
         {5, 2, 60, 20},
         13},
        {"2000 MHz",
         DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX,
         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
         {0, 0, 79, 25},
         12},
        {" Fan  Speed ", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, centre, {0, 0, 80, 24}, 11},
        {"Memory Clock", DT_LEFT | DT_NOPREFIX, Qt::AlignLeft | Qt::AlignTop, {0, 0, 79, 23}, 12},
        {"2000 MHz",
         DT_CENTER | DT_WORDBREAK | DT_NOPREFIX,
         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
         {0, 0, 79, 25},
         12},
        {"61",
         DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX,
         Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
         {2, 2, 32, 28},
         18},
        {"Core Voltage",
         DT_LEFT | DT_WORDBREAK | DT_NOPREFIX,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
         {0, 0, 40, 30},
         12},
        {"57",
         DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextShowMnemonic,
         {0, 0, 30, 26},
         20},
        {"overflowing text",
         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
         centre,
         {10, 4, 40, 14},
         15},
        {"&Apply", DT_CENTER | DT_VCENTER | DT_SINGLELINE, centre | Qt::TextShowMnemonic, {0, 0, 80, 24}, 12},
        {"two\nlines", DT_LEFT, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, {0, 0, 80, 30}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The expected image is drawn by Qt on a white image of the canvas's size, with the GDI
        // font converted by gdi::FontOf and the same text colour.
        QImage expected(80, 30, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            p.setFont(gdi::FontOf(*YaHei(c.px)));
            p.setPen(QColor(20, 30, 200));
            p.drawText(QRect(c.rect.left, c.rect.top, c.rect.Width(), c.rect.Height()), c.qtFlags,
                       QString::fromUtf8(c.text));
        }
        // Two rounds on fresh canvases repeat the identical drawing. Both must match the same
        // expected image.
        for (int round = 0; round < 2; ++round) {
            GdiCanvas canvas(80, 30);
            CDC* dc = CDC::FromHandle(canvas.dc);
            dc->SelectObject(YaHei(c.px));
            dc->SetTextColor(RGB(20, 30, 200));
            dc->SetBkMode(TRANSPARENT);
            // The rectangle is copied, so c.rect stays as given for the next round whatever
            // DrawText does with its argument.
            CRect r = c.rect;
            dc->DrawText(c.text, -1, &r, c.format);
            // The canvas bitmap is converted to a QImage and compared whole.
            EXPECT_EQ(*gdi::BitmapImage(canvas.bitmap), expected) << "round " << round;
        }
    }
}
