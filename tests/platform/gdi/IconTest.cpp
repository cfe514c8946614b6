// Icons and images: loading from files and resources, icon information, drawing and the disabled look.
#include "tests/platform/gdi/GdiCanvas.h"
#include "tests/support/TempDir.h"

#include <QImageWriter>
#include <filesystem>

using namespace test;

namespace {

// A 16 x 12 icon: transparent with an opaque dark-red block at (4, 3)-(11, 8).
QImage IconArt()
{
    // ARGB32 keeps the alpha channel that makes the surround transparent. The block covers x 4 to
    // 11 and y 3 to 8: 8 x 6 = 48 pixels.
    QImage img(16, 12, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 3; y < 9; ++y)
        for (int x = 4; x < 12; ++x)
            img.setPixelColor(x, y, QColor(128, 0, 0));
    return img;
}

std::string WriteIco(const TempDir& dir, const char* name, const QImage& img)
{
    const std::string path = dir.file(name);
    QImageWriter writer(QString::fromStdString(path), "ico");
    // A helper that returns a value cannot use gtest's fatal ASSERT, so a failed write is only
    // reported here.
    EXPECT_TRUE(writer.write(img)) << writer.errorString().toStdString();
    return path;
}

} // namespace

TEST(Icon, IcoFileRoundTripGivesTheCentreAsHotSpot)
{
    TempDir dir;
    const std::string path = WriteIco(dir, "Apply.ico", IconArt());
    // A hot spot at the centre of 16 x 12 is (16 / 2, 12 / 2) = (8, 6).
    HICON icon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(info.xHotspot, 8u);
    EXPECT_EQ(info.yHotspot, 6u);
    BITMAP bm{};
    GetObject(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 12);
    // In the mask, white marks transparent pixels and black covered ones. (0, 0) lies outside the
    // block and (5, 5) inside it.
    EXPECT_EQ(gdi::BitmapImage(info.hbmMask)->pixelColor(0, 0), QColor(Qt::white)); // transparent
    EXPECT_EQ(gdi::BitmapImage(info.hbmMask)->pixelColor(5, 5), QColor(Qt::black)); // covered
    // The test deletes both bitmaps GetIconInfo handed back and expects each deletion to succeed.
    EXPECT_TRUE(DeleteObject(info.hbmColor));
    EXPECT_TRUE(DeleteObject(info.hbmMask));

    EXPECT_TRUE(DestroyIcon(icon));
    // A second DestroyIcon on the same handle returns false.
    EXPECT_FALSE(DestroyIcon(icon)) << "a destroyed icon is refused, not freed twice";
}

TEST(Icon, MissingOrUnreadableFilesAndResourcesGiveNoHandle)
{
    TempDir dir;
    // The .ico file holds plain text, so decoding it fails.
    TempDir::Write(dir.file("Broken.ico"), "not an icon");
    const std::string missing = dir.file("Missing.ico"), broken = dir.file("Broken.ico");
    EXPECT_EQ(LoadImageA(nullptr, missing.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, broken.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, missing.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // 65000 serves as an id with no resource: every loader gives no handle, and the CBitmap stays
    // empty.
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(65000), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(65000)), nullptr);
    CBitmap bmp;
    EXPECT_FALSE(bmp.LoadBitmap(65000));
    EXPECT_EQ(bmp.m_hObject, nullptr);
}

TEST(Icon, BitmapFilesLoadAsColourBitmaps)
{
    TempDir dir;
    QImage art(5, 3, QImage::Format_RGB32);
    art.fill(QColor(0, 0, 255));
    art.setPixelColor(2, 1, QColor(10, 20, 30));
    const std::string path = dir.file("skin.png");
    // The file is a PNG, yet IMAGE_BITMAP loads it and the exact colours read back.
    ASSERT_TRUE(art.save(QString::fromStdString(path)));
    HBITMAP bmp =
        static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(10, 20, 30));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
}

TEST(Icon, DrawIconBlendsAndTheDisabledLookIsEmbossedGrey)
{
    HICON icon = gdi::CreateIconFromImage(IconArt());
    GdiCanvas normal(20, 16), disabled(20, 16);
    CDC* n = CDC::FromHandle(normal.dc);
    CDC* d = CDC::FromHandle(disabled.dc);
    // Centred in a 20 x 16 button the way the button does it: (20 - 16) / 2, (16 - 12) / 2.
    const CPoint at((20 - 16) / 2, (16 - 12) / 2);
    n->DrawState(at, CSize(16, 12), icon, DSS_NORMAL, (CBrush*)nullptr);
    d->DrawState(at, CSize(16, 12), icon, DSS_DISABLED, (CBrush*)nullptr);

    EXPECT_EQ(normal.At(2 + 4, 2 + 3), RGB(128, 0, 0));
    EXPECT_EQ(normal.At(2 + 3, 2 + 3), kWhite) << "transparent pixels leave the background";
    // All 48 block pixels keep their colour when drawn normally.
    EXPECT_EQ(normal.Count(RGB(128, 0, 0)), 48);
    // Disabled: the shape in the shadow colour, with a highlight one pixel right and down.
    EXPECT_EQ(disabled.Count(RGB(128, 0, 0)), 0);
    // The shadow covers the block from (6, 5) to (13, 10). The highlight shows at (14, 11), one
    // pixel right and down, and column 5 stays white.
    EXPECT_EQ(disabled.At(6, 5), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(disabled.At(13, 10), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(disabled.At(14, 11), GetSysColor(COLOR_3DHIGHLIGHT));
    EXPECT_EQ(disabled.At(5, 5), kWhite);
    DestroyIcon(icon);
}

TEST(Icon, DrawIconDrawsAtTheSystemIconSizeAndDrawIconExAtTheAskedOne)
{
    HICON icon = gdi::CreateIconFromImage(IconArt()); // 16 x 12, the block at (4, 3)-(11, 8)
    GdiCanvas canvas(80, 40);
    // 32 x 32 scales x by 2 and y by 32 / 12 = 8 / 3, so the block spans x 8 to 23 and y 8 to 23.
    // (6, 16) and (16, 5) fall outside it.
    ASSERT_TRUE(DrawIcon(canvas.dc, 0, 0, icon)); // 32 x 32: twice as wide, 8/3 as high
    EXPECT_EQ(canvas.At(16, 16), RGB(128, 0, 0));
    EXPECT_EQ(canvas.At(6, 16), kWhite) << "transparent pixels leave the background";
    EXPECT_EQ(canvas.At(16, 5), kWhite);
    // At the natural 12 rows, row 20 would lie below the icon altogether.
    EXPECT_EQ(canvas.At(16, 20), RGB(128, 0, 0)) << "row 20 is inside the stretched block only at 32 high";

    // At its own 16 x 12 size at x 40, the block spans x 44 to 51 and y 3 to 8. (43, 3) and (51,
    // 9) fall just outside it.
    ASSERT_TRUE(DrawIconEx(canvas.dc, 40, 0, icon, 16, 12, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.At(40 + 4, 3), RGB(128, 0, 0));
    EXPECT_EQ(canvas.At(40 + 3, 3), kWhite);
    EXPECT_EQ(canvas.At(40 + 11, 9), kWhite);
    // A null icon draws nothing and returns false.
    EXPECT_FALSE(DrawIcon(canvas.dc, 0, 0, nullptr));
    DestroyIcon(icon);
}

TEST(Icon, DisabledLookOfAnIconOnAPlateKeepsTheCaptionNotThePlate)
{
    // A dark opaque plate with a light 4 x 2 caption: the embossed shape is the caption alone.
    QImage art(12, 8, QImage::Format_ARGB32);
    art.fill(QColor(40, 40, 44));
    for (int y = 3; y < 5; ++y)
        for (int x = 4; x < 8; ++x)
            art.setPixelColor(x, y, QColor(200, 200, 200));
    // The caption covers x 4 to 7 and y 3 to 4: 8 pixels.
    HICON icon = gdi::CreateIconFromImage(art);
    GdiCanvas canvas(14, 10, kBlack);
    DrawStateA(canvas.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 0, 0, 0, 0,
               DST_ICON | DSS_DISABLED);
    // Exactly 8 shadow pixels means the shadow covers the highlight where the two overlap. The
    // highlight then shows only along the edge one pixel right and down, at (8, 5) among others.
    EXPECT_EQ(canvas.Count(GetSysColor(COLOR_3DSHADOW)), 8);
    EXPECT_EQ(canvas.At(4, 3), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(canvas.At(8, 5), GetSysColor(COLOR_3DHIGHLIGHT));
    // The plate is opaque but leaves no mark: the black background at (0, 0) survives.
    EXPECT_EQ(canvas.At(0, 0), kBlack);
    DestroyIcon(icon);
}

// Icon files are decoded once per start; the cache must never hand out a stale picture or share a
// handle.
TEST(Icon, AnIconFileLoadedAgainGivesItsOwnHandleAndAChangedFileIsReadAfresh)
{
    TempDir dir;
    const std::string path = WriteIco(dir, "Add.ico", IconArt());
    // Each call reads the file at path afresh through LoadImageA.
    auto load = [&] {
        return static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    };
    HICON first = load(), second = load();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two loads of the same file give two distinct handles.
    EXPECT_NE(first, second);
    EXPECT_TRUE(DestroyIcon(first));
    // Destroying the first handle leaves the second one's 16 x 12 picture intact.
    EXPECT_EQ(gdi::IconImage(second).size(), QSize(16, 12)) << "the other handle still holds its picture";
    EXPECT_TRUE(DestroyIcon(second));

    QImage bigger(24, 24, QImage::Format_ARGB32);
    bigger.fill(QColor(0, 128, 0));
    // The same file is rewritten with a 24 x 24 picture, and the next load must return that size.
    WriteIco(dir, "Add.ico", bigger);
    HICON changed = load();
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(gdi::IconImage(changed).size(), QSize(24, 24));
    DestroyIcon(changed);

    std::filesystem::remove(path);
    // Once the file is removed, the load gives no handle.
    EXPECT_EQ(load(), nullptr) << "a file gone is no icon, whatever was decoded before";
}
