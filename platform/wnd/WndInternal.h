// Layer-internal access to window objects: the handle table, the message stack and the private
// state the source files of CWnd, the router, dialogs and controls of this layer share. Not for
// the system's code.
#pragma once

#include "platform/wnd/Wnd.h"

#include <QPoint>

namespace wnd {
class NativeWindow;
}

struct WndAccess
{
    static HWND Register(CWnd* wnd);
    static void Unregister(HWND hWnd);
    static void Rebind(HWND hWnd, CWnd* wnd);

    static wnd::NativeWindow* Native(const CWnd* w) { return w->m_native; }
    static void SetNative(CWnd* w, wnd::NativeWindow* n) { w->m_native = n; }
    static std::vector<HWND>& Children(CWnd* w) { return w->m_children; }
    static HWND Parent(const CWnd* w) { return w->m_hParent; }
    static HWND Owner(const CWnd* w) { return w->m_hOwner; }
    static CString& Text(CWnd* w) { return w->m_strText; }
    static bool& LayerOwned(CWnd* w) { return w->m_bLayerOwned; }
    static bool Enabled(const CWnd* w) { return w->m_bEnabled; }

    // Top-level windows, bottom first.
    static std::vector<HWND>& TopLevels();
    // Brings a top-level window to the top, with the windows it owns above it.
    static void RaiseTopLevel(HWND hWnd);
    // The visible, enabled window owned by `owner` that was raised last (the one a click on a
    // disabled owner brings forward), or nullptr.
    static CWnd* LastOwnedPopup(const CWnd* owner);
    // Makes a top-level window's platform window transient for its owner's, before it shows.
    static void ApplyOwnership(CWnd* top);

    // Client-area origin of a window in its top-level window's client coordinates.
    static QPoint OriginInTop(const CWnd* w);
    // The deepest visible, enabled-or-not child of w containing the point (w's client coords),
    // skipping windows that let the mouse through (statics without SS_NOTIFY); w itself if none.
    static CWnd* ChildAt(CWnd* w, QPoint clientPoint);
    // Whether a top-level window's shape contains a point of its client area.
    static bool ShapeContains(const CWnd* top, QPoint clientPoint);
    static bool IsMouseTransparent(const CWnd* w);

    // Sets the focus without the messages having been asked for by a window (layer use).
    static void SetFocusWindow(CWnd* w);
    // A window that is being hidden or disabled passes the focus on when it or one of
    // its children has it: a control to the next tab stop of its top-level window (else to its
    // parent), a top-level window to nobody, remembering the control for RestoreFocus.
    static void PassFocusFrom(CWnd* w);
    // Gives the focus back inside a top-level window as the dialog manager does on activation:
    // to `preferred` when that can take it, else to the control the window had last, else to its
    // first tab stop, else to the window itself.
    static void RestoreFocus(CWnd* top, HWND preferred = nullptr);
    static void ForgetWindow(CWnd* w); // drop focus, capture, hover references to a dying window
    // Moves focus, capture and hover references from one object to the one taking its window over.
    static void ReplaceWindow(CWnd* from, CWnd* to);

    // Pushes a message on the stack that Default() reads while the scope lives.
    struct MessageScope
    {
        MessageScope(HWND h, UINT m, WPARAM w, LPARAM l);
        ~MessageScope();
        MessageScope(const MessageScope&) = delete;
        MessageScope& operator=(const MessageScope&) = delete;
    };
};
