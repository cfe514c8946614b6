// Block transfers between DCs, and DCs drawing through a borrowed painter or on an image.
#include "tests/platform/gdi/GdiCanvas.h"

#include <QPainter>
#include <cstring>

using namespace test;

namespace {

// A 4 x 2 source: red, green, blue, white in row 0; black in row 1.
void PaintSource(GdiCanvas& src)
{
    // Each column x gets row0[x] in row 0 and black in row 1, so source x 0 to 3 reads red, green,
    // blue, white across the top.
    const COLORREF row0[] = {kRed, kGreen, kBlue, kWhite};
    for (int x = 0; x < 4; ++x) {
        Dot(src.dc, x, 0, row0[x]);
        Dot(src.dc, x, 1, kBlack);
    }
}

} // namespace

TEST(Blit, BitBltCopiesTheBlockAtTheGivenOffsets)
{
    GdiCanvas src(4, 2), dst(8, 4, kBlue);
    PaintSource(src);
    // The 3 x 2 block from source (1, 0) lands at destination (3, 1). Destination x 3, 4 and 5 get
    // source x 1, 2 and 3 (green, blue, white), and destination row 2 gets source row 1 (black).
    ASSERT_TRUE(BitBlt(dst.dc, 3, 1, 3, 2, src.dc, 1, 0, SRCCOPY));
    EXPECT_EQ(dst.At(3, 1), kGreen);
    EXPECT_EQ(dst.At(4, 1), kBlue);
    EXPECT_EQ(dst.At(5, 1), kWhite);
    // Columns 2 and 6 lie outside the copied block and keep the blue fill, hence the dots at both
    // ends.
    EXPECT_EQ(dst.Row(2, 2, 6, kBlack), ".ooo.");
    EXPECT_EQ(dst.At(6, 1), kBlue);
    // 8 x 4 = 32 blue pixels at first, less the 6 overwritten, plus the one of them that was
    // copied blue: 27.
    EXPECT_EQ(dst.Count(kBlue), 32 - 6 + 1); // the copied blue pixel counts too
}

TEST(Blit, StretchBltScalesAndMirrorsWithNegativeExtents)
{
    GdiCanvas src(4, 2), dst(8, 4);
    PaintSource(src);
    // Each source pixel becomes a 2 x 2 block. Red fills x 0 to 1 and green x 2 to 3 of row 0, and
    // destination row 3 comes from source row 1, black all across.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(dst.Row(0, 0, 7, kRed), "oo......");
    EXPECT_EQ(dst.Row(1, 0, 7, kGreen), "..oo....");
    EXPECT_EQ(dst.Row(3, 0, 7, kBlack), "oooooooo");

    GdiCanvas mirrored(4, 1);
    // Destination x 3 with width -4 covers x 0 to 3 in reverse. Destination x 0 takes source x 3
    // (white) and destination x 3 takes source x 0 (red).
    ASSERT_TRUE(StretchBlt(mirrored.dc, 3, 0, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(mirrored.At(0, 0), kWhite);
    EXPECT_EQ(mirrored.At(3, 0), kRed);
}

TEST(Blit, StretchBltShrinksTheComboArrowIntoItsButton)
{
    // The 14 x 13 arrow bitmap stretched onto an 18 x 16 drop button keeps its colours at the corners.
    GdiCanvas arrow(14, 13, kRed), target(40, 20);
    Dot(arrow.dc, 13, 12, kGreen);
    // The destination spans (20, 2) up to but not including (38, 18), so its last pixel is (37,
    // 17). Column 19, column 38 and row 18 lie outside it and keep the white default.
    ASSERT_TRUE(StretchBlt(target.dc, 20, 2, 18, 16, arrow.dc, 0, 0, 14, 13, SRCCOPY));
    EXPECT_EQ(target.At(20, 2), kRed);
    EXPECT_EQ(target.At(37, 17), kGreen);
    EXPECT_EQ(target.At(19, 2), kWhite);
    EXPECT_EQ(target.At(38, 17), kWhite);
    EXPECT_EQ(target.At(20, 18), kWhite);
}

TEST(Blit, AnOffScreenImageWithAWindowOriginLandsAtItsRectangle)
{
    // Double buffering: the buffer covers target rectangle (10, 5)-(14, 8); drawing in target
    // coordinates on the buffer, then one copy back.
    GdiCanvas target(20, 10);
    CDC* dc = CDC::FromHandle(target.dc);
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(dc, 4, 3);
    CBitmap* old = mem.SelectObject(&bmp);
    // With the window origin at (10, 5), logical (10, 5) maps to buffer pixel (0, 0).
    // FillSolidRect therefore covers the whole 4 x 3 buffer, and the red dot at (13, 7) is its
    // last pixel (3, 2).
    mem.SetWindowOrg(10, 5);
    mem.FillSolidRect(10, 5, 4, 3, kGreen);
    Dot(mem, 13, 7, kRed);
    // The source point is also given in logical coordinates, so (10, 5) reads from buffer pixel
    // (0, 0).
    dc->BitBlt(10, 5, 4, 3, &mem, 10, 5, SRCCOPY);
    // The DC's original bitmap goes back before mem and bmp go out of scope.
    mem.SelectObject(old);
    EXPECT_EQ(target.At(10, 5), kGreen);
    EXPECT_EQ(target.At(13, 7), kRed);
    EXPECT_EQ(target.At(14, 7), kWhite);
    // The 12 copied pixels less the one red pixel leave 11 green.
    EXPECT_EQ(target.Count(kGreen), 11);
}

TEST(Blit, DcOnAPainterDrawsInsideItsClipBoxAndRestoresThePainter)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::magenta);
    // The DC covers the 5 x 5 area at (2, 2). Its clip box is (2, 2)-(7, 7), right and bottom
    // exclusive.
    HDC dc = gdi::CreateDCOnPainter(&painter, QRect(2, 2, 5, 5));
    ASSERT_NE(dc, nullptr);
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(CRect(box), CRect(2, 2, 7, 7));
    const RECT all{0, 0, 10, 10};
    // The fill asks for the whole image, but the clip keeps it to pixels 2 to 6. Pixels (1, 1) and
    // (7, 7) stay white.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 3, 3), kBlack) << "the painter's own image is readable";
    DeleteDC(dc);
    // Deleting the DC leaves the borrowed painter's pen as it was.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::magenta));
    // The painter is ended before the image's pixels are read directly.
    painter.end();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(7, 7), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
}

TEST(Blit, DcOnAnImageOwnsOnlyItsPainter)
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The DC makes its own painter on the image. DeleteDC ends that painter and leaves the image
    // and its red pixel in place.
    HDC dc = gdi::CreateDCOnImage(&image);
    Dot(dc, 1, 1, kRed);
    EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
    DeleteDC(dc);
    EXPECT_FALSE(image.paintingActive());
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
}

TEST(Blit, ADcOnAShiftedPainterReadsBackFromTheRightPlace)
{
    // A child window drawn into its parent's image: the painter is translated to the child.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixelColor(12, 13, Qt::red);
    QPainter painter(&image);
    // With the painter translated by (10, 10), DC pixel (2, 3) is image pixel (12, 13), the red
    // one.
    painter.translate(10, 10);
    HDC dc = gdi::CreateDCOnPainter(&painter, QRect(0, 0, 8, 8));
    EXPECT_EQ(GetPixel(dc, 2, 3), kRed);
    EXPECT_EQ(GetPixel(dc, 9, 0), CLR_INVALID) << "outside the DC's area";
    GdiCanvas copy(8, 8);
    ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 8, 8, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.At(2, 3), kRed);
    // 64 pixels copied, one of them red: 63 white.
    EXPECT_EQ(copy.Count(kWhite), 63);
    Dot(dc, 0, 0, kBlue);
    DeleteDC(dc);
    painter.end();
    // DC pixel (0, 0) is image pixel (10, 10) through the translation.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));
}

TEST(Blit, GetDIBitsReadsEveryPixelInTheAskedRowOrder)
{
    GdiCanvas src(4, 2);
    PaintSource(src); // row 0: red, green, blue, white; row 1: black
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer, GetDIBits fills in only the header and still reports the 2 lines.
    ASSERT_EQ(GetDIBits(src.dc, src.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biWidth, 4);
    EXPECT_EQ(info.bmiHeader.biHeight, 2) << "bottom-up, as GDI keeps its bitmaps";
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);

    struct Case
    {
        const char* name;
        LONG height;
        COLORREF firstRowEnd; // the last pixel of the first row in the buffer
    };
    // A negative height asks for top-down rows, so source row 0 comes first and px[3] is white.
    // Bottom-up puts source row 1 (black) first, and blue, source (2, 0), lands at index 4 + 2 =
    // 6.
    for (const Case& c : {Case{"top-down", -2, kWhite}, Case{"bottom-up", 2, kBlack}}) {
        SCOPED_TRACE(c.name);
        info.bmiHeader.biHeight = c.height;
        RGBQUAD px[8];
        // The 0xAB filler shows any byte left unwritten, and every reserved byte must come back
        // zero.
        std::memset(px, 0xAB, sizeof px);
        ASSERT_EQ(GetDIBits(src.dc, src.bitmap, 0, 2, px, &info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(RGB(px[3].rgbRed, px[3].rgbGreen, px[3].rgbBlue), c.firstRowEnd);
        const RGBQUAD& blue = c.height < 0 ? px[2] : px[6];
        EXPECT_EQ(RGB(blue.rgbRed, blue.rgbGreen, blue.rgbBlue), kBlue);
        for (const RGBQUAD& q : px)
            EXPECT_EQ(q.rgbReserved, 0);
    }

    RGBQUAD one[4];
    info.bmiHeader.biHeight = -2;
    // Asking for 5 lines from scan 1 of a 2-row bitmap yields only row 1, the black one.
    EXPECT_EQ(GetDIBits(src.dc, src.bitmap, 1, 5, one, &info, DIB_RGB_COLORS), 1)
        << "only the rows there are";
    EXPECT_EQ(RGB(one[0].rgbRed, one[0].rgbGreen, one[0].rgbBlue), kBlack);
    // Only 32 bits per pixel is accepted: 24 returns 0 lines.
    info.bmiHeader.biBitCount = 24;
    EXPECT_EQ(GetDIBits(src.dc, src.bitmap, 0, 2, one, &info, DIB_RGB_COLORS), 0)
        << "another format is refused";
}
