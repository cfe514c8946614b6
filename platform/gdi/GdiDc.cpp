// Device contexts: memory DCs on bitmaps, DCs on images and on borrowed painters, their state,
// coordinates, object selection, pixels and block transfers.
#include "platform/gdi/GdiPrivate.h"
#include "platform/gdi/QtBridge.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace gdi::detail {

namespace {

// The 1 x 1 bitmap a new memory DC holds, shared by all of them like the system's stock bitmap.
GdiBitmap* StockBitmap()
{
    // Built once, on the first call. The stock flag keeps SelectObject from recording an owner for
    // it, so any number of memory DCs can hold it at the same time.
    static GdiBitmap* b = [] {
        auto* bm = new GdiBitmap;
        bm->image = QImage(1, 1, QImage::Format_RGB32);
        bm->image.fill(Qt::black);
        bm->stock = true;
        Register(bm);
        return bm;
    }();
    return b;
}

// A new DC starts with the black pen, the white brush and the system font. Each one is AddRef'd
// here so that ReleaseState balances them at DeleteDC. A memory DC also holds the shared stock
// bitmap, and Painter refuses to draw on it until another bitmap is selected.
GdiDc* NewDc(GdiDc::Kind kind)
{
    auto* dc = new GdiDc;
    dc->kind = kind;
    dc->st.pen = GetStockObject(BLACK_PEN);
    dc->st.brush = GetStockObject(WHITE_BRUSH);
    dc->st.font = GetStockObject(SYSTEM_FONT);
    AddRef(dc->st.pen);
    AddRef(dc->st.brush);
    AddRef(dc->st.font);
    if (kind == GdiDc::Kind::Memory) {
        dc->st.bitmap = StockBitmap();
        AddRef(dc->st.bitmap);
        dc->image = &StockBitmap()->image;
    }
    Register(dc);
    return dc;
}

// Drops the four references the state holds, then clears the pointers so the state keeps no handle
// it no longer counts.
void ReleaseState(DcState& s)
{
    Release(s.pen);
    Release(s.brush);
    Release(s.font);
    Release(s.bitmap);
    s.pen = s.brush = s.font = s.bitmap = nullptr;
}

// Divides and rounds to the nearest integer, with halves going away from zero. A zero divisor
// gives 0. Examples: 7/2 gives 4, -7/2 gives -4, and 5/-2 is first turned into -5/2, which gives
// -3.
int RoundDiv(qint64 num, qint64 den)
{
    if (den == 0)
        return 0;
    if (den < 0)
        num = -num, den = -den;
    return int(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

} // namespace

// A painter DC is bounded by the clip box it was created with. An image or memory DC is bounded by
// its whole image, or by an empty rectangle when it has no image.
QRect DeviceBounds(HDC dc)
{
    switch (dc->kind) {
    case GdiDc::Kind::Painter:
        return dc->bounds;
    case GdiDc::Kind::Image:
    case GdiDc::Kind::Memory:
        return dc->image ? dc->image->rect() : QRect();
    }
    return {};
}

// MM_TEXT is a pure shift. Otherwise x maps to (x - windowOrg) * viewportExt / windowExt +
// viewportOrg, with the product taken in 64 bits. Example: origins 0, window extent 100, viewport
// extent 50 and x = 25 give 1250 / 100, which rounds to 13. MM_ISOTROPIC takes the same path, with
// the extents used as set and no aspect correction.
QPoint ToDevice(HDC dc, int x, int y)
{
    const DcState& s = dc->st;
    if (s.mapMode == MM_TEXT)
        return {x - s.windowOrg.x() + s.viewportOrg.x(), y - s.windowOrg.y() + s.viewportOrg.y()};
    return {RoundDiv(qint64(x - s.windowOrg.x()) * s.viewportExt.width(), s.windowExt.width()) +
                s.viewportOrg.x(),
            RoundDiv(qint64(y - s.windowOrg.y()) * s.viewportExt.height(), s.windowExt.height()) +
                s.viewportOrg.y()};
}

// The inverse of ToDevice. Because both directions round, a round trip in a scaling mode can move
// a point. With the extents above, 25 maps to 13, and 13 maps back to 26.
QPoint ToLogical(HDC dc, int x, int y)
{
    const DcState& s = dc->st;
    if (s.mapMode == MM_TEXT)
        return {x - s.viewportOrg.x() + s.windowOrg.x(), y - s.viewportOrg.y() + s.windowOrg.y()};
    return {RoundDiv(qint64(x - s.viewportOrg.x()) * s.windowExt.width(), s.viewportExt.width()) +
                s.windowOrg.x(),
            RoundDiv(qint64(y - s.viewportOrg.y()) * s.windowExt.height(), s.viewportExt.height()) +
                s.windowOrg.y()};
}

// Maps both corners and orders them, so negative extents still give a normal rectangle. The right
// and bottom stay exclusive: in MM_TEXT, {0, 0, 10, 5} becomes QRect(0, 0, 10, 5), which covers
// pixel columns 0 to 9.
QRect ToDevice(HDC dc, const RECT& r)
{
    const QPoint a = ToDevice(dc, r.left, r.top);
    const QPoint b = ToDevice(dc, r.right, r.bottom);
    const int l = std::min(a.x(), b.x()), rr = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bb = std::max(a.y(), b.y());
    return QRect(l, t, rr - l, bb - t);
}

// Returns the image that holds the DC's pixels, plus the offset to add to device coordinates to
// reach image coordinates. For image and memory DCs the offset is always zero.
QImage* DcImage(HDC dc, QPoint* offset)
{
    if (offset)
        *offset = QPoint(0, 0);
    if (dc->kind != GdiDc::Kind::Painter)
        return dc->image;
    // A borrowed painter on an image (a window rendered off screen) can be read back too, when
    // its coordinates are only shifted.
    QPaintDevice* dev = dc->extPainter ? dc->extPainter->device() : nullptr;
    // QTransform types are ordered, so anything beyond a translation (scaling, rotation,
    // projection) makes the pixels unreachable by a plain offset.
    if (!dev || dev->devType() != QInternal::Image || dc->baseTransform.type() > QTransform::TxTranslate)
        return nullptr;
    if (offset)
        *offset = QPoint(qRound(dc->baseTransform.dx()), qRound(dc->baseTransform.dy()));
    return static_cast<QImage*>(dev);
}

// Ends and discards the DC's own painter, so the next Painter call begins a fresh one on whatever
// image the DC then has. It must run before that image changes or the DC goes away.
void EndPainter(HDC dc)
{
    if (dc && dc->ownPainter) {
        if (dc->ownPainter->isActive())
            dc->ownPainter->end();
        dc->ownPainter.reset();
    }
}

// Ends the painter of whichever DC the bitmap is selected into, so its image is not left with an
// active painter.
void EndPainter(GdiBitmap* bitmap)
{
    if (bitmap && bitmap->owner)
        EndPainter(bitmap->owner);
}

// Hands out a painter that works in device coordinates, or null when there is nothing to draw on.
// A borrowed painter is set up again on every call. A DC's own painter is begun lazily, kept, and
// set up again only when it is new or its bounds change.
QPainter* Painter(HDC dc)
{
    QPainter* p = nullptr;
    if (dc->kind == GdiDc::Kind::Painter) {
        p = dc->extPainter;
        if (!p || !p->isActive())
            return nullptr;
        // Puts back the transform captured at creation, undoing whatever the painter's owner set
        // on it since.
        p->setWorldTransform(dc->baseTransform);
    } else {
        if (!dc->image || dc->image->isNull())
            return nullptr;
        if (dc->kind == GdiDc::Kind::Memory && dc->st.bitmap == StockBitmap())
            return nullptr; // nothing to draw on until a bitmap is selected
        bool fresh = false;
        if (!dc->ownPainter) {
            // Returns null rather than beginning a second painter on an image another painter
            // already has open.
            if (dc->image->paintingActive())
                return nullptr; // someone else paints on this image right now
            dc->ownPainter = std::make_unique<QPainter>();
            if (!dc->ownPainter->begin(dc->image)) {
                dc->ownPainter.reset();
                return nullptr;
            }
            fresh = true;
        }
        p = dc->ownPainter.get();
        // Only this layer paints with its own painter, and whatever changes the state set up below
        // (a raster operation's composition mode) puts it back: set up once, it stays so while the
        // bounds stay. Setting it all again cost more than the one-pixel fill of a line segment.
        const QRect bounds = DeviceBounds(dc);
        // Set-up is skipped on reuse. This relies on every caller that changes the composition
        // mode restoring SourceOver before returning.
        if (!fresh && dc->ownPainterClip == bounds)
            return p;
        dc->ownPainterClip = bounds;
        p->resetTransform();
    }
    // Aliased, unscaled pixel drawing, clipped to the device bounds: the clip box for a borrowed
    // painter, the whole image otherwise.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setOpacity(1.0);
    p->setBrushOrigin(0, 0);
    p->setClipRect(DeviceBounds(dc));
    return p;
}

// Only solid brushes become a Qt brush. Any other style yields NoBrush, which FillDeviceRegion
// treats as nothing to draw.
QBrush QtBrush(HDC dc, GdiObject* obj)
{
    (void)dc;
    if (!obj || obj->kind != GdiObject::Kind::Brush)
        return QBrush(Qt::NoBrush);
    auto* b = static_cast<GdiBrush*>(obj);
    switch (b->style) {
    case BS_SOLID:
        return QBrush(Color(b->color));
    default:
        return QBrush(Qt::NoBrush);
    }
}

// Takes a region in device coordinates. Empty input or NoBrush returns before any painter is
// created, and the region's rectangles are then filled one by one.
void FillDeviceRegion(HDC dc, const QRegion& r, const QBrush& brush)
{
    if (brush.style() == Qt::NoBrush || r.isEmpty())
        return;
    QPainter* p = Painter(dc);
    if (!p)
        return;
    for (const QRect& rc : r)
        p->fillRect(rc, brush);
}

void FillDeviceRect(HDC dc, const QRect& r, const QBrush& brush)
{
    if (r.isEmpty())
        return;
    FillDeviceRegion(dc, QRegion(r), brush);
}

// RasterOp_NotDestination ignores the black source and inverts each destination pixel. SourceOver
// is restored afterwards because Painter's cached set-up assumes it.
void InvertDeviceRects(HDC dc, const QVector<QRect>& rects)
{
    QPainter* p = Painter(dc);
    if (!p)
        return;
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect& r : rects)
        p->fillRect(r, Qt::black);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace gdi::detail

using namespace gdi::detail;

// ---- Creation ------------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC)
{
    // The DC argument is ignored: the result is always a memory DC holding the stock bitmap.
    return NewDc(GdiDc::Kind::Memory);
}

// Deletion runs in a fixed order. The own painter ends first, while its image is still alive. Then
// the bitmap's ownership is cleared so another DC may select it, the references are released, and
// a borrowed painter gets back the state saved at creation. Only then is the DC unregistered and
// freed.
BOOL DeleteDC(HDC dc)
{
    if (!IsDc(dc))
        return FALSE;
    EndPainter(dc);
    // The kind is checked before the static_cast to GdiBitmap.
    if (dc->st.bitmap && dc->st.bitmap->kind == GdiObject::Kind::Bitmap) {
        auto* bm = static_cast<GdiBitmap*>(dc->st.bitmap);
        if (bm->owner == dc)
            bm->owner = nullptr;
    }
    ReleaseState(dc->st);
    // Pairs with the save() in CreateDCOnPainter. It is skipped if the painter has already ended.
    if (dc->kind == GdiDc::Kind::Painter && dc->extPainter && dc->extPainter->isActive())
        dc->extPainter->restore();
    ForgetDcWrapper(dc);
    Unregister(dc);
    delete dc;
    return TRUE;
}

namespace gdi {

// The painter is borrowed, not owned: the caller keeps it alive and active until DeleteDC. save()
// comes first so that DeleteDC's restore returns the painter to the caller's state. The clip box
// is normalised so a box given with negative width or height still contains points.
HDC CreateDCOnPainter(QPainter* painter, const QRect& clipBox)
{
    if (!painter || !painter->isActive())
        return nullptr;
    GdiDc* dc = NewDc(GdiDc::Kind::Painter);
    dc->extPainter = painter;
    painter->save();
    dc->baseTransform = painter->worldTransform();
    dc->bounds = clipBox.normalized();
    return dc;
}

// The image is borrowed, not owned. No bitmap is selected into this kind of DC.
HDC CreateDCOnImage(QImage* image)
{
    if (!image || image->isNull())
        return nullptr;
    GdiDc* dc = NewDc(GdiDc::Kind::Image);
    dc->image = image;
    return dc;
}

} // namespace gdi

// ---- Selection -----------------------------------------------------------------------------------

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj)
{
    // Returns the previously selected object of the same kind, or null on failure.
    if (!IsDc(dc) || !IsObject(obj))
        return nullptr;
    GdiObject** slot = nullptr;
    switch (obj->kind) {
    case GdiObject::Kind::Pen:
        slot = &dc->st.pen;
        break;
    case GdiObject::Kind::Brush:
        slot = &dc->st.brush;
        break;
    case GdiObject::Kind::Font:
        slot = &dc->st.font;
        break;
    case GdiObject::Kind::Region:
        return nullptr; // no clip regions: nothing in the program selects one
    case GdiObject::Kind::Bitmap: {
        // Only memory DCs take bitmaps. Image and painter DCs draw on images they were given.
        if (dc->kind != GdiDc::Kind::Memory)
            return nullptr;
        auto* bm = static_cast<GdiBitmap*>(obj);
        // The stock bitmap may be shared, but any other bitmap refuses a second DC.
        if (!bm->stock && bm->owner && bm->owner != dc)
            return nullptr; // a bitmap can be selected into one DC at a time
        GdiObject* old = dc->st.bitmap;
        // Selecting the object already selected changes no reference counts.
        if (old == obj)
            return old;
        // Ends the painter before the image pointer moves, otherwise it would keep drawing on the
        // old bitmap.
        EndPainter(dc);
        if (old && static_cast<GdiBitmap*>(old)->owner == dc)
            static_cast<GdiBitmap*>(old)->owner = nullptr;
        if (!bm->stock)
            bm->owner = dc;
        dc->image = &bm->image;
        AddRef(obj);
        dc->st.bitmap = obj;
        // The previous bitmap is handed back to the caller; a pending delete completes here.
        if (old && old->refs == 1 && old->deletePending) {
            Release(old);
            return nullptr;
        }
        Release(old);
        return old;
    }
    }
    // The same hand-over as for bitmaps: the new object is referenced before the old one is
    // released.
    GdiObject* old = *slot;
    if (old == obj)
        return old;
    AddRef(obj);
    *slot = obj;
    if (old && old->refs == 1 && old->deletePending) {
        Release(old);
        return nullptr;
    }
    Release(old);
    return old;
}

// ---- Attributes ----------------------------------------------------------------------------------

#define GDI_SETTER(Name, Type, field, invalid)                                                               \
    Type Set##Name(HDC dc, Type value)                                                                       \
    {                                                                                                        \
        if (!IsDc(dc))                                                                                       \
            return invalid;                                                                                  \
        const Type old = dc->st.field;                                                                       \
        dc->st.field = value;                                                                                \
        return old;                                                                                          \
    }                                                                                                        \
    Type Get##Name(HDC dc)                                                                                   \
    {                                                                                                        \
        return IsDc(dc) ? dc->st.field : invalid;                                                            \
    }

// Each generated pair returns the previous value, or CLR_INVALID for a handle that is not a DC.
// The colour itself is not checked.
GDI_SETTER(TextColor, COLORREF, textColor, CLR_INVALID)
GDI_SETTER(BkColor, COLORREF, bkColor, CLR_INVALID)
#undef GDI_SETTER

int SetBkMode(HDC dc, int mode)
{
    // Only TRANSPARENT and OPAQUE are accepted. 0 reports failure.
    if (!IsDc(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}

// ---- Coordinates ---------------------------------------------------------------------------------

int SetMapMode(HDC dc, int mode)
{
    // Returns the previous mode, or 0 on failure. Entering MM_TEXT resets both extents to 1:1.
    // Because of that, switching from MM_TEXT to a scaling mode keeps the identity mapping until
    // the extents are set.
    if (!IsDc(dc) || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC))
        return 0;
    const int old = dc->st.mapMode;
    dc->st.mapMode = mode;
    if (mode == MM_TEXT) {
        dc->st.windowExt = QSize(1, 1);
        dc->st.viewportExt = QSize(1, 1);
    }
    return old;
}
int GetMapMode(HDC dc)
{
    return IsDc(dc) ? dc->st.mapMode : 0;
}

namespace {

// Reports the old extent even when nothing changes. In MM_TEXT the call succeeds without storing
// anything. A zero component is refused, but a negative one is stored and flips that axis: window
// extent (1, 1) with viewport extent (1, -1) sends y = 5 to -5.
BOOL SetExt(HDC dc, QSize DcState::*field, int cx, int cy, LPSIZE old)
{
    if (!IsDc(dc))
        return FALSE;
    QSize& s = dc->st.*field;
    if (old)
        *old = SIZE{s.width(), s.height()};
    if (dc->st.mapMode == MM_TEXT)
        return TRUE; // extents are fixed at 1:1 in MM_TEXT
    if (cx == 0 || cy == 0)
        return FALSE;
    s = QSize(cx, cy);
    return TRUE;
}

BOOL GetExt(HDC dc, QSize DcState::*field, LPSIZE out)
{
    if (!IsDc(dc) || !out)
        return FALSE;
    *out = SIZE{(dc->st.*field).width(), (dc->st.*field).height()};
    return TRUE;
}

} // namespace

// The origin is stored in every map mode, MM_TEXT included.
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old)
{
    if (!IsDc(dc))
        return FALSE;
    if (old)
        *old = POINT{dc->st.windowOrg.x(), dc->st.windowOrg.y()};
    dc->st.windowOrg = QPoint(x, y);
    return TRUE;
}
BOOL SetWindowExtEx(HDC dc, int cx, int cy, LPSIZE old)
{
    return SetExt(dc, &DcState::windowExt, cx, cy, old);
}
BOOL SetViewportExtEx(HDC dc, int cx, int cy, LPSIZE old)
{
    return SetExt(dc, &DcState::viewportExt, cx, cy, old);
}
BOOL GetWindowExtEx(HDC dc, LPSIZE s)
{
    return GetExt(dc, &DcState::windowExt, s);
}
BOOL GetViewportExtEx(HDC dc, LPSIZE s)
{
    return GetExt(dc, &DcState::viewportExt, s);
}

// Converts in place. A count of zero or less converts nothing and succeeds, even with a null
// array.
BOOL LPtoDP(HDC dc, LPPOINT pts, int count)
{
    if (!IsDc(dc) || (!pts && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPoint d = ToDevice(dc, pts[i].x, pts[i].y);
        pts[i] = POINT{d.x(), d.y()};
    }
    return TRUE;
}

BOOL DPtoLP(HDC dc, LPPOINT pts, int count)
{
    if (!IsDc(dc) || (!pts && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPoint l = ToLogical(dc, pts[i].x, pts[i].y);
        pts[i] = POINT{l.x(), l.y()};
    }
    return TRUE;
}

// ---- Clip box ------------------------------------------------------------------------------------

int GetClipBox(HDC dc, LPRECT rect)
{
    // Maps the device bounds back to logical units, using the exclusive corner left + width and
    // top + height. Example: a 100 x 50 image in MM_TEXT with window origin (10, 0) gives {10, 0,
    // 110, 50}.
    if (!IsDc(dc) || !rect)
        return ERROR;
    const QRect b = DeviceBounds(dc);
    if (b.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    const QPoint a = ToLogical(dc, b.left(), b.top());
    const QPoint c = ToLogical(dc, b.left() + b.width(), b.top() + b.height());
    *rect =
        RECT{std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::max(a.x(), c.x()), std::max(a.y(), c.y())};
    return SIMPLEREGION;
}

// ---- Pixels --------------------------------------------------------------------------------------

// Reads straight from the image's scan lines: building a window region reads every pixel of a skin.
COLORREF GetPixel(HDC dc, int x, int y)
{
    // A memory DC still holding the stock bitmap reads its single black pixel.
    if (!dc)
        return CLR_INVALID;
    QPoint shift;
    // A painter DC is read through its image with the shift from DcImage. Other DCs read their own
    // image directly.
    const QImage* img = dc->kind == GdiDc::Kind::Painter ? DcImage(dc, &shift) : dc->image;
    if (!img)
        return CLR_INVALID;
    const DcState& s = dc->st;
    QPoint d = s.mapMode == MM_TEXT
                   ? QPoint(x - s.windowOrg.x() + s.viewportOrg.x(), y - s.windowOrg.y() + s.viewportOrg.y())
                   : ToDevice(dc, x, y);
    // A painter DC rejects points outside its clip box before the shift is applied, even when the
    // image has pixels there.
    if (dc->kind == GdiDc::Kind::Painter && !dc->bounds.contains(d))
        return CLR_INVALID;
    d += shift;
    if (d.x() < 0 || d.y() < 0 || d.x() >= img->width() || d.y() >= img->height())
        return CLR_INVALID;
    const QImage::Format f = img->format();
    // The 32-bit formats are read straight from the scan line. Other formats go through
    // QImage::pixel. Alpha is dropped in both cases.
    const QRgb px = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
                        ? reinterpret_cast<const QRgb*>(img->constScanLine(d.y()))[d.x()]
                        : img->pixel(d);
    return RGB(qRed(px), qGreen(px), qBlue(px));
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT count, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    // Only DIB_RGB_COLORS is handled.
    const QImage* img = IsDc(dc) && info && usage == DIB_RGB_COLORS ? gdi::BitmapImage(bitmap) : nullptr;
    if (!img)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const int width = img->width(), height = img->height();
    // With no buffer, the call fills the header for a bottom-up 32-bit DIB and returns the row
    // count. A 3 x 2 image reports 24 bytes.
    if (!bits) {
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(width) * DWORD(height) * 4;
        return height;
    }
    // A negative biHeight asks for top-down rows. Width, height magnitude, bit count and
    // compression must all match the header a query would have filled in.
    const bool topDown = h.biHeight < 0;
    if (h.biWidth != width || (topDown ? -h.biHeight : h.biHeight) != height || h.biBitCount != 32 ||
        h.biCompression != BI_RGB || start >= UINT(height))
        return 0;
    // Rows are clamped to those left after start. With height 10, start 8 and count 5, two rows
    // are copied.
    const int rows = int(std::min<UINT>(count, UINT(height) - start));
    // A 32-bit image row is already a row of RGBQUADs (blue, green, red, alpha in memory); the
    // alpha byte becomes the reserved zero.
    auto* out = static_cast<quint32*>(bits);
    for (int i = 0; i < rows; ++i) {
        const int dibRow = int(start) + i;
        const auto* in =
            reinterpret_cast<const quint32*>(img->constScanLine(topDown ? dibRow : height - 1 - dibRow));
        for (int x = 0; x < width; ++x)
            out[x] = in[x] & 0x00FFFFFFu;
        out += width;
    }
    return rows;
}

// ---- Block transfers -----------------------------------------------------------------------------

BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, DWORD rop)
{
    if (!IsDc(dst))
        return FALSE;
    // 0 is reported for any raster operation other than SRCCOPY.
    if (!IsDc(src) || rop != SRCCOPY) // the only raster operation this program uses
        return FALSE;
    QPoint shift;
    // The source may be a painter DC on an image, with a shift. If its pixels cannot be reached,
    // the transfer fails.
    const QImage* srcImg = DcImage(src, &shift);
    if (!srcImg)
        return FALSE;
    // Negative extents mirror the picture, as GDI does: the span then runs leftwards (upwards)
    // from the start pixel, which it includes.
    auto span = [](int start, int extent, int& lo, int& len) {
        // Example: start 10 with extent -3 gives lo 8 and len 3, covering pixels 8, 9 and 10.
        lo = extent >= 0 ? start : start + extent + 1;
        len = std::abs(extent);
    };
    // Each rectangle goes through its own DC's mapping, so the two may scale differently and the
    // copy stretches to fit.
    const QPoint d0 = ToDevice(dst, x, y), d1 = ToDevice(dst, x + cx, y + cy);
    const QPoint s0 = ToDevice(src, sx, sy), s1 = ToDevice(src, sx + scx, sy + scy);
    int dl, dw, dt, dh, sl, sw, st, sh;
    span(d0.x(), d1.x() - d0.x(), dl, dw);
    span(d0.y(), d1.y() - d0.y(), dt, dh);
    span(s0.x(), s1.x() - s0.x(), sl, sw);
    span(s0.y(), s1.y() - s0.y(), st, sh);
    // The picture is mirrored only when exactly one of the two rectangles runs backwards. When
    // both do, the orientations cancel.
    const bool flipX = (d1.x() < d0.x()) != (s1.x() < s0.x());
    const bool flipY = (d1.y() < d0.y()) != (s1.y() < s0.y());
    const QRect dr(dl, dt, dw, dh), sr(sl, st, sw, sh);
    if (dr.isEmpty() || sr.isEmpty())
        return TRUE;
    // Only the part of the source inside its bitmap is copied; the rest of the target stays.
    const QRect srcPart = sr.translated(shift).intersected(srcImg->rect()).translated(-shift);
    if (srcPart.isEmpty())
        return TRUE;
    const double fx = double(dr.width()) / sr.width(), fy = double(dr.height()) / sr.height();
    // Places the clipped part where it falls in the stretched target, counting from the opposite
    // edge when mirrored. Example: sr spans 0 to 9, the image is 6 wide, and dr is 20 wide, so fx
    // is 2. Without a flip the target starts at dr.left and is 12 wide. With a flip it starts at
    // dr.left + (9 - 5) * 2, which is dr.left + 8, so it covers the right 12 pixels.
    const QRectF target(dr.left() + (flipX ? sr.right() - srcPart.right() : srcPart.left() - sr.left()) * fx,
                        dr.top() + (flipY ? sr.bottom() - srcPart.bottom() : srcPart.top() - sr.top()) * fy,
                        srcPart.width() * fx, srcPart.height() * fy);
    // The painter is fetched only after every check that can return early.
    QPainter* p = Painter(dst);
    if (!p)
        return FALSE;
    // Source mode copies the source's alpha as well instead of blending. SourceOver is restored
    // afterwards because Painter's cached set-up relies on it.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    if (flipX || flipY || srcImg == DcImage(dst)) {
        // A copy first: mirroring needs one, and so does a transfer within one image.
        p->drawImage(target, srcImg->copy(srcPart.translated(shift)).mirrored(flipX, flipY));
    } else {
        // The source rectangle here is in image coordinates, hence the shift.
        p->drawImage(target, *srcImg, QRectF(srcPart.translated(shift)));
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop)
{
    // Both handles are checked before ToDevice dereferences them.
    if (!IsDc(src) || !IsDc(dst))
        return FALSE;
    // The source extent is the target extent in the source's own units.
    const QPoint d0 = ToDevice(dst, x, y), d1 = ToDevice(dst, x + cx, y + cy);
    // The target's device extent is re-expressed in the source's logical units, so StretchBlt maps
    // the source back to the same number of device pixels. Example: a destination in MM_TEXT with
    // cx 10 and a source whose window extent is twice its viewport extent gives a source extent of
    // 20. The start is sx taken through a round trip, so rounding puts it on the device pixel
    // StretchBlt will compute.
    const QPoint s0 = ToLogical(src, ToDevice(src, sx, sy).x(), ToDevice(src, sx, sy).y());
    const QPoint s1 = ToLogical(src, ToDevice(src, sx, sy).x() + (d1.x() - d0.x()),
                                ToDevice(src, sx, sy).y() + (d1.y() - d0.y()));
    return StretchBlt(dst, x, y, cx, cy, src, s0.x(), s0.y(), s1.x() - s0.x(), s1.y() - s0.y(), rop);
}
