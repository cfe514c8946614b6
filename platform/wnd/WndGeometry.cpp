// CWnd geometry and placement: rectangles, coordinates, moving and sizing, showing and hiding,
// the z-order of top-level windows and hit-testing.
#include "platform/wnd/Wnd.h"

#include "platform/gdi/QtBridge.h"
#include "platform/wnd/NativeWindow.h"
#include "platform/wnd/WndInternal.h"

#include <QWindow>
#include <algorithm>
#include <cstring>

// The list lives in a function-local static, so every source file of the layer shares one
// instance, created on first use; index 0 is the bottom window and back() is the topmost.
std::vector<HWND>& WndAccess::TopLevels()
{
    static std::vector<HWND> tops;
    return tops;
}

void WndAccess::RaiseTopLevel(HWND hWnd)
{
    auto& tops = TopLevels();
    // Erasing before pushing keeps each handle in the list at most once; a window not yet listed
    // is simply added on top.
    tops.erase(std::remove(tops.begin(), tops.end(), hWnd), tops.end());
    tops.push_back(hWnd);
    // Owned windows stay above their owner, in their own order.
    std::vector<HWND> owned;
    // Owned windows are collected bottom to top, and raising each in that order puts them back at
    // the end in the same relative order, each recursive raise also lifting the windows that one
    // owns. Example: with A B C, where A owns B and C, raising A gives B C A, then B gives C A B,
    // then C gives A B C.
    for (HWND h : tops)
        if (CWnd* w = CWnd::FromHandle(h); w && w->m_hOwner == hWnd)
            owned.push_back(h);
    for (HWND h : owned)
        RaiseTopLevel(h);
}

CWnd* WndAccess::LastOwnedPopup(const CWnd* owner)
{
    // Walks from the top of the z-order down, so of several qualifying popups the one raised most
    // recently wins.
    const auto& tops = TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        CWnd* w = CWnd::FromHandle(*it);
        // An owned window that is hidden or disabled is passed over, and a handle with no CWnd is
        // skipped.
        if (w && w->m_hOwner == owner->m_hWnd && w->IsWindowVisible() && w->IsWindowEnabled())
            return w;
    }
    return nullptr;
}

void WndAccess::ApplyOwnership(CWnd* top)
{
    CWnd* owner = CWnd::FromHandle(top->m_hOwner);
    // Nothing is done for a window without an owner, or when either side has no platform window
    // yet.
    if (!owner || !owner->m_native || !top->m_native)
        return;
    // Both platform windows must exist; the owner's may not have been shown yet.
    top->m_native->winId();
    owner->m_native->winId();
    if (QWindow* window = top->m_native->windowHandle())
        window->setTransientParent(owner->m_native->windowHandle());
}

QPoint WndAccess::OriginInTop(const CWnd* w)
{
    // Adds each window's position within its parent, climbing until it reaches a window without a
    // parent; the top-level window's own position is never added, so the result is relative to its
    // client area. Example: a button at (10,20) in a panel at (5,5) on a dialog gives (15,25).
    QPoint origin(0, 0);
    const CWnd* cur = w;
    while (cur && cur->m_hParent) {
        // A window in the chain without a platform window adds nothing, but the climb still
        // continues to its parent.
        if (cur->m_native)
            origin += cur->m_native->pos();
        cur = CWnd::FromHandle(cur->m_hParent);
    }
    return origin;
}

bool WndAccess::IsMouseTransparent(const CWnd* w)
{
    // Static texts and pictures without SS_NOTIFY report HTTRANSPARENT: the click belongs to
    // the window beneath them.
    return std::strcmp(w->GetWndClassName(), "Static") == 0 && !(w->GetStyle() & SS_NOTIFY);
}

CWnd* WndAccess::ChildAt(CWnd* w, QPoint p)
{
    // Children are tried in m_children order and the first whose rectangle contains the point
    // wins, so between overlapping siblings the earlier one in the list takes it.
    for (HWND h : w->m_children) {
        CWnd* c = CWnd::FromHandle(h);
        // A child counts only when it is visible relative to w and not explicitly hidden; disabled
        // children are not skipped.
        if (!c || !c->m_native || !c->m_native->isVisibleTo(w->m_native) || c->m_native->isHidden())
            continue;
        if (IsMouseTransparent(c))
            continue;
        QRect g = c->m_native->geometry();
        // The point is moved into the child's client coordinates before descending. Example: p
        // (30,40) over a child at (10,10) continues as (20,30).
        if (g.contains(p))
            return ChildAt(c, p - g.topLeft());
    }
    // Reached when no child contains the point, including when w has no children at all.
    return w;
}

bool WndAccess::ShapeContains(const CWnd* top, QPoint p)
{
    // Without a region the whole window rectangle counts as the shape.
    if (!top->m_hRgn)
        return true;
    return gdi::RegionOf(top->m_hRgn).contains(p);
}

// ---- geometry -----------------------------------------------------------------------------------

void CWnd::GetClientRect(LPRECT rect) const
{
    // A null rect is ignored; a window without a platform window reports an empty rectangle.
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    // The client rectangle starts at (0,0) and spans the platform window's full size, so it has
    // the same width and height as the window rectangle.
    if (m_native)
        *rect = RECT{0, 0, m_native->width(), m_native->height()};
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (!m_native)
        return;
    // From the layer's own geometry, which the offscreen platform keeps as faithfully as a screen.
    QPoint tl = m_native->pos();
    // A child's screen position is its top-level window's position plus the offset OriginInTop
    // finds. Example: a top-level window at (100,50) and a control at (15,25) within it give a
    // left-top of (115,75).
    if (m_hParent)
        tl = GetTopLevelParent()->m_native->pos() + WndAccess::OriginInTop(this);
    *rect = RECT{tl.x(), tl.y(), tl.x() + m_native->width(), tl.y() + m_native->height()};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    // SWP_NOZORDER keeps the z-order, and a FALSE repaint adds SWP_NOREDRAW so the parent is not
    // refreshed.
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    // The rectangle becomes position plus size: left 10 and right 110 give a width of 100; a null
    // rect does nothing.
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// The insert-after window is ignored, so the z-order never changes here; FALSE comes back only
// when there is no platform window.
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_native)
        return FALSE;
    const QPoint oldPos = m_native->pos();
    const QSize oldSize = m_native->size();
    QPoint pos = (flags & SWP_NOMOVE) ? oldPos : QPoint(x, y);
    // Negative sizes are clamped to 0, and SWP_NOMOVE or SWP_NOSIZE keep the current value in
    // place of x,y or cx,cy.
    QSize size = (flags & SWP_NOSIZE) ? oldSize : QSize(std::max(0, cx), std::max(0, cy));
    if (size != oldSize) {
        // A top-level window gets a fixed size, which in Qt sets both its minimum and maximum, so
        // its frame cannot resize it; a child is simply resized.
        if (!m_hParent)
            m_native->setFixedSize(size);
        else
            m_native->resize(size);
    }
    if (pos != oldPos)
        m_native->move(pos);
    // NotifyGeometry is called even when neither size nor position changed.
    m_native->NotifyGeometry();
    // Showing and hiding come after the new geometry is applied; with both flags the window ends
    // up hidden.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    // The parent repaints what the window uncovered; a call that moved nothing uncovers nothing.
    if (!(flags & SWP_NOREDRAW) && (pos != oldPos || size != oldSize) && m_native->parentWidget())
        m_native->parentWidget()->update();
    return TRUE;
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    if (!point)
        return;
    // The window rectangle's top-left serves as the client origin, matching GetClientRect's (0,0)
    // with the same size.
    CRect wr;
    GetWindowRect(&wr);
    point->x += wr.left;
    point->y += wr.top;
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    if (!rect)
        return;
    // RECT's left and top, and its right and bottom, are laid out as two POINTs, so each corner is
    // converted in place.
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    if (!point)
        return;
    // The inverse of ClientToScreen. Example: screen point (120,80) over a window at (100,50)
    // gives (20,30).
    CRect wr;
    GetWindowRect(&wr);
    point->x -= wr.left;
    point->y -= wr.top;
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    if (!rect)
        return;
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->right));
}

// ---- showing and hiding -------------------------------------------------------------------------

BOOL CWnd::ShowWindow(int cmdShow)
{
    if (!m_native)
        return FALSE;
    // A child that is not explicitly hidden counts as visible even while an ancestor hides it, so
    // this follows the style rather than what is on screen.
    const BOOL wasVisible = m_native->isVisible() || (m_hParent && !m_native->isHidden());
    // Every command but SW_HIDE, the minimising ones included, shows the window and sets
    // WS_VISIBLE.
    const bool show = cmdShow != SW_HIDE;
    if (show)
        m_dwStyle |= WS_VISIBLE;
    else
        m_dwStyle &= ~WS_VISIBLE;
    // WM_SHOWWINDOW is sent only when visibility actually changes, and before the platform window
    // is touched.
    if (bool(wasVisible) != show)
        SendMessage(WM_SHOWWINDOW, show, 0);
    if (!m_native)
        return wasVisible; // the window went while it was told
    // Ownership is applied before showing, so the platform window opens transient for its owner's.
    if (show && !m_hParent)
        WndAccess::ApplyOwnership(this);
    switch (cmdShow) {
    case SW_HIDE:
        m_native->hide();
        // Hiding hands the focus on if this window or one of its children had it.
        WndAccess::PassFocusFrom(this);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        m_native->showMinimized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        if (!m_hParent) {
            m_native->showNormal();
            WndAccess::RaiseTopLevel(m_hWnd);
        } else {
            m_native->show();
        }
        break;
    default:
        m_native->show();
        // Showing a top-level window raises it and its owned windows to the top of the layer's
        // z-order; minimising does not.
        if (!m_hParent)
            WndAccess::RaiseTopLevel(m_hWnd);
        break;
    }
    // A top-level window shown again gets back the control that had the focus when it went.
    if (show && !m_hParent && !CWnd::GetFocus() && IsWindowEnabled() && cmdShow != SW_SHOWNOACTIVATE &&
        cmdShow != SW_SHOWNA && cmdShow != SW_MINIMIZE && cmdShow != SW_SHOWMINIMIZED)
        WndAccess::RestoreFocus(this);
    // Returns whether the window was visible before the call, not after it.
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    if (!m_native)
        return FALSE;
    // Visibility follows the WS_VISIBLE style up the parent chain, not the platform window's
    // state; one hidden ancestor makes every descendant invisible.
    if (!(m_dwStyle & WS_VISIBLE))
        return FALSE;
    const CWnd* parent = GetParent();
    return parent ? parent->IsWindowVisible() : TRUE;
}

BOOL CWnd::IsIconic() const
{
    // Only a top-level window can be minimised; a child always reports FALSE.
    return m_native && !m_hParent && m_native->isMinimized();
}

// ---- Windows-spelling functions -----------------------------------------------------------------

HWND WindowFromPoint(POINT pt)
{
    auto& tops = WndAccess::TopLevels();
    // Top-level windows are tried topmost first, so the first hit is the one on top.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        CWnd* top = CWnd::FromHandle(*it);
        // Hidden and minimised windows let the point through to the windows beneath.
        if (!top || !top->IsWindowVisible() || top->IsIconic())
            continue;
        CRect wr;
        top->GetWindowRect(&wr);
        if (!wr.PtInRect(pt))
            continue;
        QPoint client(pt.x - wr.left, pt.y - wr.top);
        // A point inside the rectangle but outside the window's region falls through to the window
        // below.
        if (!WndAccess::ShapeContains(top, client))
            continue;
        // The deepest child under the point answers, else the top-level window itself.
        return WndAccess::ChildAt(top, client)->m_hWnd;
    }
    return nullptr;
}

BOOL ShowWindow(HWND hWnd, int cmdShow)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    // An unknown handle yields FALSE, the same as a window that was hidden before.
    return w ? w->ShowWindow(cmdShow) : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    // A null or unknown handle counts as not visible.
    return w ? w->IsWindowVisible() : FALSE;
}
