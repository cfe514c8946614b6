// CWnd focus, capture, activation and enabled state, the dialog tab order, and the pointer and key
// state.
#include "platform/wnd/Wnd.h"

#include "platform/wnd/InputRouter.h"
#include "platform/wnd/NativeWindow.h"
#include "platform/wnd/WndInternal.h"

#include <QGuiApplication>
#include <algorithm>

namespace {

CWnd* g_focus = nullptr;
CWnd* g_capture = nullptr;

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

void WndAccess::ForgetWindow(CWnd* w)
{
    if (g_focus == w)
        g_focus = nullptr;
    if (g_capture == w)
        g_capture = nullptr;
    wnd::InputRouter::Forget(w);
}

// ---- focus, capture, activation -------------------------------------------------------------------

CWnd* CWnd::SetFocus()
{
    CWnd* old = g_focus;
    if (old == this || !m_hWnd)
        return old;
    HWND oldH = old ? old->m_hWnd : nullptr;
    g_focus = this;
    if (old)
        old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
    if (g_focus == this)
        SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(oldH), 0);
    return FromHandle(oldH);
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
    CWnd* old = w ? w->SetFocus() : nullptr;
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
