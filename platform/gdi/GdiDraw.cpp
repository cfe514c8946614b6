// Lines and rectangles with GDI's pixel rules: a line leaves out its end point, a fill covers
// [left, right) x [top, bottom), a frame lies inside its rectangle, a null pen draws nothing.
#include "platform/gdi/GdiPrivate.h"

#include <algorithm>
#include <cstdlib>

using namespace gdi::detail;

namespace {

const GdiPen* PenOf(HDC dc)
{
    auto* p = static_cast<const GdiPen*>(dc->st.pen);
    if (!p || p->kind != GdiObject::Kind::Pen || p->style == PS_NULL)
        return nullptr;
    return p;
}

// Dash patterns of the styled one-pixel pens, in pixels: on, off, on, off ...
const std::vector<int>& DashPattern(int style)
{
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    static const std::vector<int> none;
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return none;
    }
}

// A solid run of a line. On a memory or image DC whose own painter is set up as this layer sets
// it (no transform, clipped to the image, source over) an opaque colour only sets pixels: they are
// set straight into the image, which costs a fraction of the painter's per-call work. Anything
// else goes through the painter.
void FillRun(HDC dc, QPainter* p, const QRect& run, const QColor& colour)
{
    QImage* img = dc->image;
    const bool direct = dc->kind != GdiDc::Kind::Painter && img && dc->ownPainter &&
                        dc->ownPainter->device() == img && dc->ownPainterClip == img->rect() &&
                        colour.alpha() == 255 && img->isDetached() &&
                        (img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32 ||
                         img->format() == QImage::Format_ARGB32_Premultiplied);
    if (!direct) {
        p->fillRect(run, colour);
        return;
    }
    const QRect r = run.intersected(img->rect());
    const QRgb pixel = colour.rgba();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img->scanLine(y)) + r.left();
        std::fill(line, line + r.width(), pixel);
    }
}

// One-pixel line from a to b in device coordinates, b left out (Bresenham). Runs along the major
// axis are merged so a straight line is one fill.
void PixelLine(HDC dc, QPainter* p, QPoint a, QPoint b, const GdiPen* pen)
{
    const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    const int n = std::max(dx, dy);
    if (n == 0)
        return;
    const QColor on = Color(pen->color);
    const std::vector<int>& pattern = DashPattern(pen->style);
    const bool fillGaps = !pattern.empty() && dc->st.bkMode == OPAQUE;
    const QColor gap = Color(dc->st.bkColor);
    const int sx = b.x() > a.x() ? 1 : -1, sy = b.y() > a.y() ? 1 : -1;

    if (pattern.empty() && (dx == 0 || dy == 0)) {
        const QPoint last = b - QPoint(dx ? sx : 0, dy ? sy : 0);
        FillRun(dc, p,
                QRect(QPoint(std::min(a.x(), last.x()), std::min(a.y(), last.y())),
                      QPoint(std::max(a.x(), last.x()), std::max(a.y(), last.y()))),
                on);
        return;
    }

    std::size_t seg = 0;
    int left = pattern.empty() ? 0 : pattern[0];
    int x = a.x(), y = a.y(), err = (dx > dy ? dx : -dy) / 2;
    // Bresenham's step to the next pixel of the line.
    auto Step = [&] {
        const int e2 = err;
        if (e2 > -dx) {
            err -= dy;
            x += sx;
        }
        if (e2 < dy) {
            err += dx;
            y += sy;
        }
    };
    if (pattern.empty()) {
        // A solid line: the pixels of one column (a steep line) or one row (a flat one) form a
        // run, filled at once; a graph's segment a pixel wide and many tall is two fills.
        QRect run(x, y, 1, 1);
        for (int i = 0; i < n; ++i) {
            if (x == run.left() && run.width() == 1 && (y == run.top() - 1 || y == run.bottom() + 1))
                run.setTop(std::min(run.top(), y)), run.setBottom(std::max(run.bottom(), y));
            else if (y == run.top() && run.height() == 1 && (x == run.left() - 1 || x == run.right() + 1))
                run.setLeft(std::min(run.left(), x)), run.setRight(std::max(run.right(), x));
            else if (x != run.left() || y != run.top() || run.width() != 1 || run.height() != 1) {
                FillRun(dc, p, run, on);
                run = QRect(x, y, 1, 1);
            }
            Step();
        }
        FillRun(dc, p, run, on);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const bool isOn = seg % 2 == 0;
        if (isOn)
            p->fillRect(QRect(x, y, 1, 1), on);
        else if (fillGaps)
            p->fillRect(QRect(x, y, 1, 1), gap);
        if (!pattern.empty() && --left == 0) {
            seg = (seg + 1) % pattern.size();
            left = pattern[seg];
        }
        Step();
    }
}

// A pen wider than one pixel: round ends, centred on the path.
void WideLine(QPainter* p, QPoint a, QPoint b, const GdiPen* pen)
{
    QPen qpen(Color(pen->color), pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p->setPen(qpen);
    p->setBrush(Qt::NoBrush);
    p->drawLine(QPointF(a) + QPointF(0.5, 0.5), QPointF(b) + QPointF(0.5, 0.5));
    p->setPen(Qt::NoPen);
}

void DeviceLine(HDC dc, QPainter* p, QPoint a, QPoint b)
{
    const GdiPen* pen = PenOf(dc);
    if (!pen)
        return;
    if (pen->width <= 1)
        PixelLine(dc, p, a, b, pen);
    else
        WideLine(p, a, b, pen);
}

} // namespace

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old)
{
    if (!IsDc(dc))
        return FALSE;
    if (old)
        *old = POINT{dc->st.position.x(), dc->st.position.y()};
    dc->st.position = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    if (!IsDc(dc))
        return FALSE;
    const QPoint from = dc->st.position;
    dc->st.position = QPoint(x, y);
    if (QPainter* p = Painter(dc))
        DeviceLine(dc, p, ToDevice(dc, from.x(), from.y()), ToDevice(dc, x, y));
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    if (!IsDc(dc) || !points || count < 2)
        return FALSE;
    QPainter* p = Painter(dc);
    if (!p)
        return TRUE;
    // Without a scaling map mode a point only shifts: one offset for the lot.
    const bool shiftOnly = dc->st.mapMode == MM_TEXT;
    const QPoint shift = ToDevice(dc, 0, 0);
    const auto device = [&](const POINT& pt) {
        return shiftOnly ? QPoint(pt.x + shift.x(), pt.y + shift.y()) : ToDevice(dc, pt.x, pt.y);
    };
    QPoint from = device(points[0]);
    for (int i = 1; i < count; ++i) {
        const QPoint to = device(points[i]);
        DeviceLine(dc, p, from, to);
        from = to;
    }
    return TRUE;
}

namespace {

// A brush handle may also be a system colour index plus one, as window classes give them.
GdiObject* ResolveBrush(HBRUSH brush)
{
    const auto v = reinterpret_cast<std::uintptr_t>(brush);
    if (v >= 1 && v <= 25)
        return GetSysColorBrush(int(v) - 1);
    return IsObject(brush) && brush->kind == GdiObject::Kind::Brush ? brush : nullptr;
}

} // namespace

int FillRect(HDC dc, LPCRECT rect, HBRUSH brush)
{
    GdiObject* b = ResolveBrush(brush);
    if (!IsDc(dc) || !rect || !b)
        return 0;
    FillDeviceRect(dc, ToDevice(dc, *rect), QtBrush(dc, b));
    return 1;
}

int FrameRect(HDC dc, LPCRECT rect, HBRUSH brush)
{
    GdiObject* b = ResolveBrush(brush);
    if (!IsDc(dc) || !rect || !b)
        return 0;
    const QRect r = ToDevice(dc, *rect);
    if (r.isEmpty())
        return 1;
    const QRegion frame = QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1)));
    FillDeviceRegion(dc, frame, QtBrush(dc, b));
    return 1;
}

BOOL DrawFocusRect(HDC dc, LPCRECT rect)
{
    if (!IsDc(dc) || !rect)
        return FALSE;
    const QRect r = ToDevice(dc, *rect);
    if (r.isEmpty())
        return TRUE;
    // Every other pixel of the one-pixel frame, on the device's checkerboard, inverted.
    QVector<QRect> dots;
    const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            dots.push_back(QRect(x, y, 1, 1));
    };
    for (int x = l; x <= rr; ++x) {
        dot(x, t);
        if (b != t)
            dot(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        dot(l, y);
        if (rr != l)
            dot(rr, y);
    }
    InvertDeviceRects(dc, dots);
    return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags)
{
    if (!IsDc(dc) || !rect)
        return FALSE;
    RECT r = *rect;
    struct Layer
    {
        UINT raised, sunken;
        int raisedTl, raisedBr, sunkenTl, sunkenBr;
    };
    const Layer layers[] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW,
         COLOR_3DHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW,
         COLOR_3DLIGHT},
    };
    for (const Layer& layer : layers) {
        const bool raised = edge & layer.raised, sunken = edge & layer.sunken;
        if (!raised && !sunken)
            continue;
        int tl = raised ? layer.raisedTl : layer.sunkenTl, br = raised ? layer.raisedBr : layer.sunkenBr;
        if (flags & BF_MONO)
            tl = br = COLOR_WINDOWFRAME;
        else if (flags & BF_FLAT)
            tl = br = COLOR_3DSHADOW;
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w <= 0 || h <= 0)
            break;
        HBRUSH tlb = GetSysColorBrush(tl), brb = GetSysColorBrush(br);
        RECT s;
        if (flags & BF_TOP)
            s = RECT{r.left, r.top, r.right - 1, r.top + 1}, FillRect(dc, &s, tlb);
        if (flags & BF_LEFT)
            s = RECT{r.left, r.top, r.left + 1, r.bottom - 1}, FillRect(dc, &s, tlb);
        if (flags & BF_BOTTOM)
            s = RECT{r.left, r.bottom - 1, r.right, r.bottom}, FillRect(dc, &s, brb);
        if (flags & BF_RIGHT)
            s = RECT{r.right - 1, r.top, r.right, r.bottom}, FillRect(dc, &s, brb);
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush)
{
    auto* r = As<GdiRegion>(rgn, GdiObject::Kind::Region);
    GdiObject* b = ResolveBrush(brush);
    if (!IsDc(dc) || !r || !b)
        return FALSE;
    FillDeviceRegion(dc, r->Region(), QtBrush(dc, b));
    return TRUE;
}
