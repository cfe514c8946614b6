// Line plot: series storage, sampling, painting, grid scrolling and resizing.
#include "controls/Plot.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ScopedSelect.h"
#include "platform/wnd/PaintDC.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <strings.h>
#include <tuple>

namespace rlcuv {

namespace {

// Identifier of the one-shot timer that advances the grid phase.
constexpr UINT_PTR kScrollTimer = 1;
constexpr int kAxisLift = 15;        // curves sit this much higher when the axes are drawn
constexpr int kTickLabelMargin = 30; // the percent labels take this much of the width
constexpr size_t kLabelTail = 8;

// A null name on either side never matches; otherwise the comparison ignores case.
bool SameName(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

// One channel of the blend, cut to 8 bits the way a byte store would.
int BlendChannel(float blend, int base, int series)
{
    // Example: blend 0.25, base 0, series 200 gives 50. A non-finite result gives 0, and the clamp
    // keeps the conversion to long long within range before the low byte is taken.
    const double c = (1.0 - static_cast<double>(blend)) * base + static_cast<double>(blend) * series;
    if (!std::isfinite(c))
        return 0;
    const long long v = static_cast<long long>(std::clamp(c, -1e15, 1e15));
    return static_cast<int>(v & 0xFF);
}

int ClampToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The pixel row of a percentage in the plot area; above 100 stops at the top, below -1 is left
// below the bottom.
int RowOf(const PlotArea& area, int percent)
{
    // Integer division truncates. Example with bottom 101 and height 101: 100 percent gives row 0,
    // 50 gives row 50, and -1 gives row 101.
    int y = ClampToInt(area.bottom - (static_cast<long long>(percent) * area.height) / 101 - 1);
    return y < area.top ? area.top : y;
}

// Draws with whatever pen is selected into the DC and leaves the current position at the end
// point.
void Line(HDC hdc, int x1, int y1, int x2, int y2)
{
    ::MoveToEx(hdc, x1, y1, nullptr);
    ::LineTo(hdc, x2, y2);
}

// Runs draw() with a text colour, a transparent background and a font, then gives the DC its
// previous text colour, background mode and font back.
template <class Draw> void WithTextStyle(HDC hdc, COLORREF colour, HFONT font, Draw draw)
{
    const COLORREF oldText = ::SetTextColor(hdc, colour);
    const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    {
        CScopedSelect selectFont(hdc, font);
        draw();
    }
    ::SetTextColor(hdc, oldText);
    ::SetBkMode(hdc, oldMode);
}

} // namespace

// The font and critical section are created here, so they exist before AddPoint, DrawItem or
// OnSize can take the lock.
CPlot::CPlot() : m_pMemDC(std::make_unique<CDC>())
{
    // "微软雅黑" (Microsoft YaHei); the drawing layer substitutes an installed CJK face.
    m_font = ::CreateFontA(-10, 0, 0, 0, 100, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH,
                           "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91");
    ::InitializeCriticalSection(&m_lock);
}

CPlot::~CPlot()
{
    // Series and the drawing DC are released before the critical section is deleted.
    m_lstSeries.clear();
    m_pMemDC.reset();
    if (m_font)
        ::DeleteObject(m_font);
    ::DeleteCriticalSection(&m_lock);
}

PlotPoint* CPlot::AllocatePoints(int n)
{
    // A negative count gives a zero-length array; allocation failure gives nullptr instead of
    // throwing.
    return new (std::nothrow) PlotPoint[static_cast<size_t>(std::max(0, n))];
}

void CPlot::ResetSeriesStyle(const char* name)
{
    // Every series with a matching name is reset, so duplicates all turn green with zeroed pen
    // style and width.
    for (PlotSeries& s : m_lstSeries) {
        if (SameName(s.name, name)) {
            s.colour = RGB(0, 220, 0);
            s.nPenStyle = 0;
            s.nPenWidth = 0;
        }
    }
    Invalidate();
}

bool CPlot::AddSeries(int nUpper, const char* name, int nLower)
{
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    const int h = rc.Height();
    m_rcPlot.left = 0;
    m_rcPlot.top = 0;
    // The plot area is the client size rounded down to a multiple of 5, plus 1: a 203 x 104 client
    // gives 201 x 101.
    m_rcPlot.right = m_rcPlot.width = (w / 5) * 5 + 1;
    m_rcPlot.bottom = m_rcPlot.height = (h / 5) * 5 + 1;
    // The buffer length is the plot width when m_bAlignBuffers is set, otherwise the raw client
    // width.
    const int n = m_bAlignBuffers ? m_rcPlot.width : w;
    PlotPoint* points = AllocatePoints(n);
    // On allocation failure nothing is added and false is returned.
    if (!points)
        return false;
    PlotSeries s;
    s.name = name;
    s.nLower = nLower;
    s.nUpper = nUpper;
    s.points.reset(points);
    s.count = std::max(0, n);
    m_lstSeries.push_back(std::move(s));
    Invalidate();
    return true;
}

void CPlot::AddPoint(const char* name, int percent, int value, const char* label, bool redraw)
{
    // Held so a paint or resize cannot see a buffer mid-shift.
    os::CriticalSectionLock lock(&m_lock);
    for (PlotSeries& s : m_lstSeries) {
        if (s.count < 1 || !SameName(s.name, name))
            continue;
        PlotPoint* p = s.points.get();
        // The oldest slot falls off; moving keeps the shift free of label copies.
        std::move(p + 1, p + s.count, p);
        PlotPoint& last = p[s.count - 1];
        last.percent = percent;
        last.value = value;
        // A null label is stored as an empty string.
        last.label = label ? label : "";
    }
    if (redraw)
        Invalidate();
}

void CPlot::OnPaint()
{
    if ((GetStyle() & SS_TYPEMASK) != SS_OWNERDRAW) {
        CStatic::OnPaint();
        return;
    }
    // An owner-drawn static asks its parent, which hands the request back to us (reflection).
    CPaintDC dc(this);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = m_hWnd;
    dis.hDC = dc.GetSafeHdc();
    GetClientRect(&dis.rcItem);
    CWnd* parent = GetParent();
    // A parent that returns nonzero has drawn the item, normally by reflecting WM_DRAWITEM back to
    // OnChildNotify; with no parent or a zero reply the control draws itself.
    if (!parent || !parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis)))
        DrawItem(&dis);
}

BOOL CPlot::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CStatic::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    // The result is set to TRUE so the parent reports the draw as handled.
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

BOOL CPlot::OnEraseBkgnd(CDC*)
{
    // Nothing is erased here; DrawItem covers the whole client area, so an erase would only
    // flicker.
    return TRUE;
}

void CPlot::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Held for the whole paint so AddPoint and ResizeBuffers cannot replace a buffer while it is
    // read.
    os::CriticalSectionLock lock(&m_lock);
    if (!lpDrawItemStruct || !IsWindowVisible())
        return;
    HDC target = lpDrawItemStruct->hDC;
    CRect rc;
    GetClientRect(&rc);
    CDC& mem = *m_pMemDC;
    if (!target || !mem.Attach(::CreateCompatibleDC(target)))
        return;
    {
        // The frame is kept from paint to paint: the background copied into it covers it whole.
        BITMAP frame{};
        // The frame bitmap is recreated only when the client size changes.
        if (!m_bmpFrame.m_hObject || !m_bmpFrame.GetBitmap(&frame) || frame.bmWidth != rc.Width() ||
            frame.bmHeight != rc.Height()) {
            m_bmpFrame.DeleteObject();
            m_bmpFrame.Attach(::CreateCompatibleBitmap(target, rc.Width(), rc.Height()));
        }
        CScopedSelect selectBitmap(mem, m_bmpFrame);
        // The target is touched only when the background copy and the series both draw; otherwise
        // the last image stays on screen.
        if (selectBitmap.Selected() && CopyBackground(mem, rc.Width(), rc.Height()) && DrawSeries(mem))
            ::BitBlt(target, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    }
    // The scoped selection has already ended, so the frame bitmap is out of the DC before the DC
    // is deleted.
    mem.DeleteDC();
}

bool CPlot::BackgroundKey::operator==(const BackgroundKey& o) const
{
    return std::tie(w, h, background, grid, axes, majorTicks, minorTicks, penStyle, phase, majors, minors,
                    font, left, right, top, bottom) ==
           std::tie(o.w, o.h, o.background, o.grid, o.axes, o.majorTicks, o.minorTicks, o.penStyle, o.phase,
                    o.majors, o.minors, o.font, o.left, o.right, o.top, o.bottom);
}

// Gathers every input DrawBackground reads, so a change to any of them, including the grid phase
// moved by the timer, forces a redraw.
CPlot::BackgroundKey CPlot::CurrentBackgroundKey(int w, int h) const
{
    BackgroundKey k;
    k.w = w;
    k.h = h;
    k.background = m_crBackground;
    k.grid = m_bShowGrid;
    k.axes = m_bShowAxes;
    k.majorTicks = m_bShowMajorTicks;
    k.minorTicks = m_bShowMinorTicks;
    k.penStyle = m_nPenStyle;
    k.phase = m_nGridPhase;
    k.majors = m_nMajorDivisions;
    k.minors = m_nMinorDivisions;
    k.font = m_font;
    k.left = m_rcPlot.left;
    k.right = m_rcPlot.right;
    k.top = m_rcPlot.top;
    k.bottom = m_rcPlot.bottom;
    return k;
}

bool CPlot::CopyBackground(HDC hdc, int w, int h)
{
    const BackgroundKey key = CurrentBackgroundKey(w, h);
    // A missing bitmap or a changed key means the background is drawn again; otherwise the cached
    // bitmap is only copied.
    const bool redraw = !m_bmpBackground.m_hObject || !(key == m_backgroundKey);
    if (redraw) {
        m_bmpBackground.DeleteObject();
        if (!m_bmpBackground.Attach(::CreateCompatibleBitmap(hdc, w, h)))
            return false;
    }
    HDC kept = ::CreateCompatibleDC(hdc);
    if (!kept)
        return false;
    bool ok = false;
    {
        CScopedSelect select(kept, m_bmpBackground);
        ok = select.Selected() && (!redraw || DrawBackground(kept, w, h)) &&
             ::BitBlt(hdc, 0, 0, w, h, kept, 0, 0, SRCCOPY);
    }
    ::DeleteDC(kept);
    if (!ok)
        m_bmpBackground.DeleteObject(); // drawn again, whole, next time
    else
        m_backgroundKey = key;
    return ok;
}

bool CPlot::DrawBackground(HDC hdc, int w, int h)
{
    const CBrush background(m_crBackground);
    CRgn client;
    client.CreateRectRgn(0, 0, w, h);
    if (!background.m_hObject || !client.m_hObject || !::FillRgn(hdc, client, background))
        return false;

    // Same rounding as the plot area: with w = 203, vertical lines fall at phase + 0, 5, ..., 200
    // and horizontal lines run from x = -1 to 199.
    const int gridW = (w / 5) * 5 + 1;
    const int gridH = (h / 5) * 5 + 1;
    if (m_bShowGrid) {
        const CPen grid(m_nPenStyle, 1, RGB(90, 90, 90));
        if (!grid.m_hObject)
            return false;
        CScopedSelect selectGrid(hdc, grid);
        for (int k = 0; k < gridW; k += 5)
            Line(hdc, m_nGridPhase + k, 0, m_nGridPhase + k, gridH);
        for (int k = 0; k < gridH; k += 5)
            Line(hdc, -1, k, (w / 5) * 5 - 1, k);
    }

    const bool ticks = m_bShowMajorTicks || m_bShowMinorTicks;
    if (!m_bShowAxes && !ticks)
        return true;
    const CPen axes(m_nPenStyle, 1, RGB(255, 255, 0));
    if (!axes.m_hObject)
        return false;
    CScopedSelect selectAxes(hdc, axes);
    const PlotArea& a = m_rcPlot;
    if (m_bShowAxes) {
        Line(hdc, a.left - 1, a.bottom - 1, a.right - 2, a.bottom - 1);
        Line(hdc, a.left - 1, a.bottom - 1, a.left - 1, a.top - 1);
    }
    if (ticks) {
        const int R = w;
        const int hh = m_bShowAxes ? h - kAxisLift : h;
        // Zero divisions give zero spacing, and the loop below then draws no ticks. Example: h =
        // 116 with axes gives hh = 101; 4 majors give 25 and 5 minors give 5, so major ticks fall
        // at rows 101, 76, 51, 26 and 1.
        const int major = m_nMajorDivisions != 0 ? hh / m_nMajorDivisions : 0;
        const int minor = m_nMinorDivisions != 0 ? major / m_nMinorDivisions : 0;
        int prev = 0;
        // Major ticks go on both edges: a short mark beside the labels and one against the right
        // edge.
        for (int t = hh; t >= 0 && major > 0; t -= major) {
            if (m_bShowMajorTicks) {
                Line(hdc, 28, t, 33, t);
                Line(hdc, R, t, R - 4, t);
            }
            if (m_bShowMinorTicks) {
                // Minor ticks of the interval just passed: from the previous major tick upwards,
                // while more than one minor step of the interval remains.
                if (prev >= t) {
                    int gap = prev - t;
                    int y = prev;
                    while (t >= 0 && minor > 0) {
                        if (gap > minor) {
                            Line(hdc, 29, y, 32, y);
                            Line(hdc, R, y, R - 3, y);
                        }
                        gap -= minor;
                        y -= minor;
                        if (y < t)
                            break;
                    }
                }
                prev = t;
            }
        }
        // The three labels sit at the top, the middle and the bottom of the tick range.
        WithTextStyle(hdc, RGB(255, 255, 0), m_font, [&] {
            ::TextOutA(hdc, 0, 0, "100%", 4);
            ::TextOutA(hdc, 0, hh / 2 - 10, " 50%", 4);
            ::TextOutA(hdc, 0, hh - 10, "  0%", 4);
        });
    }
    return true;
}

bool CPlot::DrawSeries(HDC hdc)
{
    const PlotArea& a = m_rcPlot;
    // With axes shown, every curve is raised by kAxisLift pixels; the positions stored into the
    // points are not raised.
    const int lift = m_bShowAxes ? kAxisLift : 0;

    // Where the pointer is, for the readout of the sample in its column.
    POINT screen{};
    const bool haveCursor = ::GetCursorPos(&screen) != 0;
    POINT client = screen;
    ScreenToClient(&client);
    CRect parentRect;
    bool overParent = false;
    if (CWnd* parent = GetParent()) {
        parent->GetWindowRect(&parentRect);
        // Only the pointer's vertical position is tested against the parent window; the column
        // test comes later, per sample.
        overParent = haveCursor && screen.y >= parentRect.top && screen.y <= parentRect.bottom;
    }

    for (PlotSeries& s : m_lstSeries) {
        // Each series colour is mixed channel by channel toward m_crBlendBase by m_fBlend.
        const COLORREF colour = RGB(BlendChannel(m_fBlend, GetRValue(m_crBlendBase), GetRValue(s.colour)),
                                    BlendChannel(m_fBlend, GetGValue(m_crBlendBase), GetGValue(s.colour)),
                                    BlendChannel(m_fBlend, GetBValue(m_crBlendBase), GetBValue(s.colour)));
        const CPen pen(s.nPenStyle, s.nPenWidth, colour);
        if (!pen.m_hObject)
            return false;
        CScopedSelect selectPen(hdc, pen);
        PlotPoint* p = s.points.get();
        // The segments go out as runs of joined lines, one drawing call each. A run ends at an
        // empty slot, and at the hovered column: its readout lies over the segments drawn before
        // it and under those drawn after.
        std::vector<POINT> run;
        run.reserve(static_cast<size_t>(std::max(0, s.count)));
        const auto drawRun = [&] {
            if (run.size() >= 2)
                ::Polyline(hdc, run.data(), static_cast<int>(run.size()));
            run.clear();
        };
        // Slot i is drawn as a segment to slot i + 1; a starting slot of -1 ends the current run,
        // and that segment is not drawn.
        for (int i = 0; i + 1 < s.count; ++i) {
            if (p[i].percent == -1) {
                drawRun();
                continue;
            }
            const int y1 = RowOf(a, p[i].percent);
            const int y2 = RowOf(a, p[i + 1].percent);
            // Sample i lies at column left + i - 1, so slot 0 falls one pixel left of the plot
            // area.
            const int x1 = a.left + i - 1;
            const int x2 = a.left + i;
            // The computed pixel positions are stored back into both slots of the segment.
            p[i].y = y1;
            p[i].x = x1;
            p[i + 1].y = y2;
            p[i + 1].x = x2;
            const POINT from{x1, ClampToInt(static_cast<long long>(y1) - lift)};
            // Consecutive segments share an end point, so a run grows with one point each; a new
            // run begins only after a break.
            if (run.empty() || run.back().x != from.x || run.back().y != from.y) {
                drawRun();
                run.push_back(from);
            }
            run.push_back(POINT{x2, ClampToInt(static_cast<long long>(y2) - lift)});
            // The run so far is drawn first, so the readout lies over it.
            if (overParent && client.x == x1) {
                drawRun();
                WithTextStyle(hdc, RGB(222, 222, 222), m_font, [&] {
                    char text[16];
                    // The value goes 15 pixels above the sample, and the label's last kLabelTail
                    // characters go at the bottom edge: a 12-character label shows its last 8.
                    const int len = std::snprintf(text, sizeof(text), "%d", p[i].value);
                    ::TextOutA(hdc, x1, y1 - 15, text, len);
                    const std::string& label = p[i].label;
                    const size_t from = label.size() > kLabelTail ? label.size() - kLabelTail : 0;
                    ::TextOutA(hdc, x1, a.bottom, label.c_str() + from,
                               static_cast<int>(label.size() - from));
                });
            }
        }
        drawRun();
    }
    return true;
}

void CPlot::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kScrollTimer) {
        // The timer is one-shot and is re-armed below, so a change to m_nScrollPeriod takes effect
        // on the next tick.
        KillTimer(kScrollTimer);
        if (IsWindowVisible() && m_nScrollPeriod != -1 && m_bShowGrid) {
            // Starting at 0 the phase goes to 5, then cycles 5, 3, 1; a phase above 5 set
            // elsewhere that is still above 5 here is reset to 0.
            m_nGridPhase -= 2;
            if (m_nGridPhase > 5)
                m_nGridPhase = 0;
            if (m_nGridPhase < 0)
                m_nGridPhase = 5;
            Invalidate();
        }
        SetTimer(kScrollTimer, static_cast<UINT>(m_nScrollPeriod));
    }
    Default();
}

void CPlot::OnSize(UINT nType, int cx, int cy)
{
    CStatic::OnSize(nType, cx, cy);
    // Hidden or zero-sized resizes leave the buffers alone.
    if (!IsWindowVisible() || cx <= 0 || cy <= 0)
        return;
    os::CriticalSectionLock lock(&m_lock);
    if (ResizeBuffers(cx))
        Invalidate();
}

bool CPlot::ResizeBuffers(int cx)
{
    // Buffers span the width less kTickLabelMargin while ticks are shown, otherwise the full
    // width; the plot area itself is not recomputed here.
    const int n = std::max(0, (m_bShowMajorTicks || m_bShowMinorTicks) ? cx - kTickLabelMargin : cx);
    for (PlotSeries& s : m_lstSeries) {
        // On allocation failure this series is emptied, later series keep their old buffers, and
        // false is returned.
        PlotPoint* fresh = AllocatePoints(n);
        if (!fresh) {
            s.points.reset();
            s.count = 0;
            return false;
        }
        for (int k = 0; k < n; ++k)
            fresh[k].percent = s.nLower;
        // The newest samples stay right-aligned: [a b c d e] resized to 3 gives [c d e], and to 7
        // gives two nLower slots followed by a to e. Only the percentages are carried over.
        for (int k = n - 1, j = s.count - 1; k >= 0 && j >= 0; --k, --j)
            fresh[k].percent = s.points[j].percent;
        s.points.reset(fresh);
        s.count = n;
    }
    return true;
}

} // namespace rlcuv
