// Icons and images: loading from files and from the program's resources, icon information, and
// drawing icons, also in the embossed grey look of a disabled control.
#include "platform/gdi/GdiPrivate.h"
#include "platform/gdi/QtBridge.h"

#include <QImageReader>
#include <QResource>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <unordered_map>

using namespace gdi::detail;

namespace {

constexpr int kDefaultIconSize = 32;

QString ResourcePath(LPCSTR name, UINT type)
{
    const QString folder =
        type == IMAGE_BITMAP ? QStringLiteral(":/korvax/bitmaps/") : QStringLiteral(":/korvax/icons/");
    const QString ext = type == IMAGE_BITMAP ? QStringLiteral(".rgb") : QStringLiteral(".ico");
    if (IS_INTRESOURCE(name))
        return folder + QString::number(reinterpret_cast<std::uintptr_t>(name)) + ext;
    return folder + QString::fromUtf8(name) + ext;
}

// The image of an icon file: the one of the asked size when the file holds several, else the
// first, scaled when a size was asked for.
QImage ReadIcon(const QString& path, int cx, int cy, UINT flags)
{
    if ((cx == 0 || cy == 0) && (flags & LR_DEFAULTSIZE)) {
        cx = cx ? cx : kDefaultIconSize;
        cy = cy ? cy : kDefaultIconSize;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage first, match;
    // Counting the images parses the whole file; only a search for a size needs it.
    const bool search = cx > 0 && cy > 0;
    const int count = search ? std::max(1, reader.imageCount()) : 1;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        QImage img = reader.read();
        if (img.isNull())
            break;
        if (first.isNull())
            first = img;
        if (cx > 0 && cy > 0 && img.width() == cx && img.height() == cy) {
            match = img;
            break;
        }
        if (cx <= 0 || cy <= 0)
            break;
    }
    QImage img = !match.isNull() ? match : first;
    if (img.isNull())
        return img;
    if (cx > 0 && cy > 0 && img.size() != QSize(cx, cy))
        img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img.convertToFormat(QImage::Format_ARGB32);
}

QImage DecodeBitmap(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    // A loaded bitmap is a device bitmap: colour only, as GDI keeps it.
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

// A bitmap of the program's own resources: raw pixels written at build time (a 16-byte header of
// magic, width, height and bytes per line, then RGB32 rows), stored uncompressed. The image is
// the resource's own memory, shared and never copied unless someone writes to it.
QImage MapRawBitmap(const QString& path)
{
    constexpr quint32 kMagic = 0x4252584Bu;
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() < 16)
        return {};
    quint32 header[4];
    std::memcpy(header, resource.data(), sizeof(header));
    const qint64 width = header[1], height = header[2], bytesPerLine = header[3];
    if (header[0] != kMagic || width <= 0 || height <= 0 || bytesPerLine < width * 4 ||
        resource.size() < 16 + bytesPerLine * height)
        return {};
    return QImage(resource.data() + 16, static_cast<int>(width), static_cast<int>(height),
                  static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32);
}

QImage ReadBitmap(const QString& path, int cx, int cy)
{
    // The program's own resources never change: each is looked up once (the skin is loaded for
    // its background and again for its shape). A shared QImage copies itself on first change.
    static std::map<QString, QImage> decodedResources;
    QImage img;
    if (path.startsWith(QLatin1String(":/"))) {
        auto it = decodedResources.find(path);
        if (it == decodedResources.end())
            it = decodedResources.emplace(path, MapRawBitmap(path)).first;
        img = it->second;
    } else {
        img = DecodeBitmap(path);
    }
    if (img.isNull())
        return img;
    if (cx > 0 || cy > 0)
        img = img.scaled(cx > 0 ? cx : img.width(), cy > 0 ? cy : img.height());
    return img;
}

// Icon files are decoded once per start: the panel loads the same few again and again (the minus
// and plus buttons of every row). A decoded image stands while its file keeps its identity, size
// and modification time.
QImage ReadIconFile(const std::string& name, const QString& path, const struct stat& st, int cx, int cy,
                    UINT flags)
{
    struct Entry
    {
        dev_t dev;
        ino_t ino;
        off_t size;
        timespec mtime;
        QImage image;
    };
    // Keyed by the name the caller gave: the path read from names an open descriptor, whose number
    // another file may have next time.
    static std::map<std::tuple<std::string, int, int, UINT>, Entry> decoded;
    const auto key = std::make_tuple(name, cx, cy, flags & LR_DEFAULTSIZE);
    auto it = decoded.find(key);
    if (it != decoded.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.size == st.st_size && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return it->second.image;
    QImage img = ReadIcon(path, cx, cy, flags);
    decoded[key] = Entry{st.st_dev, st.st_ino, st.st_size, st.st_mtim, img};
    return img;
}

GdiIcon* NewIcon(QImage img)
{
    auto* i = new GdiIcon;
    i->image = std::move(img);
    Register(i);
    return i;
}

struct FileHandle
{
    int fd = -1;
    ~FileHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

HANDLE LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    (void)inst; // one module: every resource is the program's own
    if (!name || (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR))
        return nullptr;
    QString path;
    struct stat st = {};
    FileHandle file;
    const bool fromFile = flags & LR_LOADFROMFILE;
    if (fromFile) {
        if (IS_INTRESOURCE(name))
            return nullptr;
        // Qt names files in Unicode, and a folder name with bytes that are no UTF-8 has no such
        // name: the file is opened by its bytes and read through its descriptor's name.
        file.fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
            return nullptr;
        path = QStringLiteral("/proc/self/fd/%1").arg(file.fd);
    } else {
        path = ResourcePath(name, type);
    }
    if (type == IMAGE_BITMAP) {
        QImage img = ReadBitmap(path, cx, cy);
        return img.isNull() ? nullptr : gdi::CreateBitmapFromImage(img);
    }
    QImage img = fromFile ? ReadIconFile(name, path, st, cx, cy, flags) : ReadIcon(path, cx, cy, flags);
    return img.isNull() ? nullptr : NewIcon(std::move(img));
}

HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name)
{
    return static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

HICON LoadIconA(HINSTANCE inst, LPCSTR name)
{
    return static_cast<HICON>(LoadImageA(inst, name, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

BOOL DestroyIcon(HICON icon)
{
    if (!IsIcon(icon))
        return FALSE;
    Unregister(icon);
    delete icon;
    return TRUE;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    if (!IsIcon(icon) || !info)
        return FALSE;
    const QImage& img = icon->image;
    // The AND mask: white where the icon is transparent, black where it covers.
    QImage mask(img.size(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            out[x] = qAlpha(src[x]) < 128 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    info->fIcon = TRUE;
    info->xHotspot = DWORD(img.width() / 2);
    info->yHotspot = DWORD(img.height() / 2);
    info->hbmMask = gdi::CreateBitmapFromImage(mask);
    info->hbmColor = gdi::CreateBitmapFromImage(img);
    return info->hbmMask && info->hbmColor;
}

namespace gdi::detail {

QImage MonoImage(const QImage& src, const QColor& color)
{
    // GDI's monochrome conversion: a pixel belongs to the shape when, drawn over the background,
    // it differs from the background. GDI's background is white; ours is the picture's commonest
    // colour over white, which is white for an icon on transparency and the plate's colour for an
    // icon drawn on a plate, whose caption then keeps its shape instead of the whole plate.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    QImage flat(img.size(), QImage::Format_RGB32);
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        auto* f = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(s[x]);
            auto over = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
            f[x] = qRgb(over(qRed(s[x])), over(qGreen(s[x])), over(qBlue(s[x])));
            ++counts[f[x]];
        }
    }
    QRgb background = qRgb(255, 255, 255);
    int best = 0;
    for (const auto& [c, n] : counts)
        if (n > best || (n == best && c == qRgb(255, 255, 255)))
            best = n, background = c;
    // Brightness apart from the background by this much belongs to the shape; gradients and
    // antialiased fringes of a plate stay below it.
    constexpr int kThreshold = 64;
    auto luma = [](QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; };
    const int backLuma = luma(background);
    QImage out(img.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const QRgb on = color.rgb() | 0xFF000000u;
    for (int y = 0; y < img.height(); ++y) {
        const auto* f = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int diff = std::abs(luma(f[x]) - backLuma);
            if (diff >= kThreshold)
                d[x] = on;
        }
    }
    return out;
}

QImage EmbossedImage(const QImage& src)
{
    QImage out(src.width() + 1, src.height() + 1, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(1, 1, MonoImage(src, Color(GetSysColor(COLOR_3DHIGHLIGHT))));
    p.drawImage(0, 0, MonoImage(src, Color(GetSysColor(COLOR_3DSHADOW))));
    p.end();
    return out;
}

} // namespace gdi::detail

namespace {

// Draws an image with alpha at a device rectangle.
BOOL DrawImageAt(HDC dc, const QRect& target, const QImage& img)
{
    QPainter* p = Painter(dc);
    if (!p)
        return FALSE;
    p->drawImage(target, img);
    return TRUE;
}

} // namespace

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags)
{
    (void)step; // one picture per icon: no animation steps
    if (!IsDc(dc) || !IsIcon(icon) || (flags & DI_NORMAL) != DI_NORMAL)
        return FALSE;
    const QImage& img = icon->image;
    if (cx == 0)
        cx = (flags & DI_DEFAULTSIZE) ? kDefaultIconSize : img.width();
    if (cy == 0)
        cy = (flags & DI_DEFAULTSIZE) ? kDefaultIconSize : img.height();
    if (flicker) {
        const RECT r{x, y, x + cx, y + cy};
        FillRect(dc, &r, flicker);
    }
    const QImage drawn = img.size() == QSize(cx, cy)
                             ? img
                             : img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return DrawImageAt(dc, QRect(ToDevice(dc, x, y), drawn.size()), drawn);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM lData, WPARAM wData, int x, int y, int cx,
                int cy, UINT flags)
{
    (void)brush, (void)proc, (void)wData;
    auto icon = reinterpret_cast<HICON>(lData);
    if (!IsDc(dc) || (flags & 0x000F) != DST_ICON || !IsIcon(icon))
        return FALSE;
    QImage img = icon->image;
    if (img.isNull())
        return TRUE;
    if (cx == 0)
        cx = img.width();
    if (cy == 0)
        cy = img.height();
    if (img.size() != QSize(cx, cy))
        img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (flags & DSS_DISABLED)
        img = EmbossedImage(img);
    return DrawImageAt(dc, QRect(ToDevice(dc, x, y), img.size()), img);
}
