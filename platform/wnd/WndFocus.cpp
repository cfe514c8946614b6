// CWnd focus, capture, activation and enabled state, the dialog tab order, and the pointer and key
// state.
#include "platform/wnd/Wnd.h"

#include "platform/wnd/InputRouter.h"
#include "platform/wnd/NativeWindow.h"
#include "platform/wnd/WndInternal.h"

#include <QGuiApplication>
#include <algorithm>
#include <unordered_map>

namespace {

CWnd* g_focus = nullptr;
CWnd* g_capture = nullptr;
// The control each top-level window had the focus on when the focus left it (the dialog
// manager's saved focus), given back when the window is shown or activated again.
std::unordered_map<HWND, HWND> g_savedFocus;

bool IsWithin(const CWnd* w, const CWnd* ancestor)
{
    for (const CWnd* cur = w; cur; cur = cur->GetParent())
        if (cur == ancestor)
            return true;
    return false;
}

// Whether a window of `top` can take the focus: alive, enabled and shown, with its parents.
bool CanTakeFocus(const CWnd* w, const CWnd* top)
{
    if (!w || !w->m_hWnd || w->GetTopLevelParent() != top || !top->IsWindowEnabled())
        return false;
    for (const CWnd* cur = w; cur; cur = cur->GetParent())
        if (!cur->IsWindowEnabled() || !(cur->GetStyle() & WS_VISIBLE))
            return false;
    return true;
}

void RememberFocus(CWnd* leaving)
{
    if (leaving && leaving->m_hWnd)
        if (CWnd* top = leaving->GetTopLevelParent(); top && top != leaving)
            g_savedFocus[top->m_hWnd] = leaving->m_hWnd;
}

// Moves the focus, with WM_KILLFOCUS to the window losing it and WM_SETFOCUS to the one taking it.
CWnd* ChangeFocus(CWnd* to)
{
    CWnd* old = g_focus;
    if (old == to)
        return old;
    HWND oldH = old ? old->m_hWnd : nullptr;
    HWND toH = to ? to->m_hWnd : nullptr;
    if (old && (!to || old->GetTopLevelParent() != to->GetTopLevelParent()))
        RememberFocus(old);
    g_focus = to;
    if (old)
        old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(toH), 0);
    if (to && g_focus == to)
        to->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(oldH), 0);
    return CWnd::FromHandle(oldH);
}

} // namespace

void WndAccess::SetFocusWindow(CWnd* w)
{
    g_focus = w;
}

void WndAccess::ReplaceWindow(CWnd* from, CWnd* to)
{
    if (g_focus == from)
        g_focus = to;
    if (g_capture == from)
        g_capture = to;
    wnd::InputRouter::Replace(from, to);
}

void WndAccess::PassFocusFrom(CWnd* w)
{
    if (!g_focus || !IsWithin(g_focus, w))
        return;
    CWnd* next = nullptr;
    if (CWnd* parent = w->GetParent()) {
        // The dialog manager moves on to the next tab stop outside the window, else its parent.
        next = w->GetTopLevelParent()->GetNextDlgTabItem(w);
        if (next && (IsWithin(next, w) || IsWithin(w, next)))
            next = nullptr;
        if (!next)
            next = parent;
    } else {
        RememberFocus(g_focus);
    }
    ChangeFocus(next);
}

void WndAccess::RestoreFocus(CWnd* top, HWND preferred)
{
    if (!top || !top->m_hWnd)
        return;
    auto saved = g_savedFocus.find(top->m_hWnd);
    CWnd* remembered = saved == g_savedFocus.end() ? nullptr : CWnd::FromHandle(saved->second);
    if (!top->IsWindowVisible()) {
        // Kept for when the window shows again.
        if (CWnd* p = CWnd::FromHandle(preferred); p && p->GetTopLevelParent() == top)
            g_savedFocus[top->m_hWnd] = preferred;
        return;
    }
    CWnd* to = CWnd::FromHandle(preferred);
    if (!CanTakeFocus(to, top))
        to = remembered;
    if (!CanTakeFocus(to, top))
        to = top->GetNextDlgTabItem(nullptr);
    if (!CanTakeFocus(to, top))
        to = top->IsWindowEnabled() ? top : nullptr;
    if (to)
        ChangeFocus(to);
}

void WndAccess::ForgetWindow(CWnd* w)
{
    g_savedFocus.erase(w->m_hWnd);
    if (g_focus == w)
        g_focus = nullptr;
    if (g_capture == w)
        g_capture = nullptr;
    wnd::InputRouter::Forget(w);
}

// ---- focus, capture, activation -------------------------------------------------------------------

CWnd* CWnd::SetFocus()
{
    if (!m_hWnd)
        return g_focus;
    return ChangeFocus(this);
}

CWnd* CWnd::GetFocus()
{
    return g_focus;
}

CWnd* CWnd::SetCapture()
{
    CWnd* old = g_capture;
    g_capture = this;
    if (old && old != this)
        old->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return old;
}

CWnd* CWnd::GetCapture()
{
    return g_capture;
}

BOOL CWnd::SetForegroundWindow()
{
    if (!m_native)
        return FALSE;
    CWnd* top = GetTopLevelParent();
    if (top && top->m_native) {
        if (QGuiApplication::platformName() != "offscreen") {
            top->m_native->raise();
            top->m_native->activateWindow();
        }
        WndAccess::RaiseTopLevel(top->m_hWnd);
        // Activation gives the window back the control that had its focus.
        if (!g_focus || g_focus->GetTopLevelParent() != top)
            WndAccess::RestoreFocus(top);
    }
    return TRUE;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    const BOOL wasDisabled = !m_bEnabled;
    if (bool(m_bEnabled) == bool(enable))
        return wasDisabled;
    m_bEnabled = enable != FALSE;
    if (m_bEnabled)
        m_dwStyle &= ~WS_DISABLED;
    else
        m_dwStyle |= WS_DISABLED;
    if (!m_bEnabled && (g_capture == this))
        g_capture = nullptr;
    SendMessage(WM_ENABLE, enable ? TRUE : FALSE, 0);
    // A disabled window cannot keep the focus.
    if (!m_bEnabled && m_hWnd)
        WndAccess::PassFocusFrom(this);
    Invalidate();
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_hWnd && m_bEnabled;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    std::vector<CWnd*> stops;
    for (CWnd* c : GetChildren())
        // The control's own visibility: a dialog sets its first focus before it is shown.
        if ((c->GetStyle() & WS_TABSTOP) && (c->GetStyle() & WS_VISIBLE) && c->IsWindowEnabled())
            stops.push_back(c);
    if (stops.empty())
        return nullptr;
    // A control's own child (a combo box's edit field) stands for the control.
    while (control && control->GetParent() && control->GetParent() != this)
        control = control->GetParent();
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end()) {
        // A control that is no tab stop itself: the next one after it in creation order.
        auto kids = GetChildren();
        auto pos = std::find(kids.begin(), kids.end(), control);
        if (pos == kids.end())
            return previous ? stops.back() : stops.front();
        if (!previous) {
            for (auto k = pos + 1; k != kids.end(); ++k)
                if (std::find(stops.begin(), stops.end(), *k) != stops.end())
                    return *k;
            return stops.front();
        }
        for (auto k = std::make_reverse_iterator(pos); k != kids.rend(); ++k)
            if (std::find(stops.begin(), stops.end(), *k) != stops.end())
                return *k;
        return stops.back();
    }
    const std::size_t i = static_cast<std::size_t>(it - stops.begin());
    const std::size_t n = stops.size();
    return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

// ---- Windows-spelling functions -----------------------------------------------------------------

HWND GetFocus()
{
    return g_focus ? g_focus->m_hWnd : nullptr;
}

HWND SetFocus(HWND hWnd)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    if (hWnd && !w)
        return nullptr;
    // A null handle takes the focus from every window.
    CWnd* old = w ? w->SetFocus() : ChangeFocus(nullptr);
    return old ? old->m_hWnd : nullptr;
}

HWND GetCapture()
{
    return g_capture ? g_capture->m_hWnd : nullptr;
}

BOOL ReleaseCapture()
{
    CWnd* old = g_capture;
    g_capture = nullptr;
    if (old)
        old->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = wnd::InputRouter::CursorPos();
    return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme)
        return FALSE;
    wnd::InputRouter::TrackLeave(CWnd::FromHandle(tme->hwndTrack), !(tme->dwFlags & TME_CANCEL));
    return TRUE;
}

short GetKeyState(int vk)
{
    return wnd::InputRouter::KeyState(vk);
}
