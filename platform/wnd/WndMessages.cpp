// CWnd messages: sending and posting, the message stack behind Default(), the dispatch of messages
// to handlers, the window class's default behaviour, command routing and timers.
#include "platform/wnd/Wnd.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/QtBridge.h"
#include "platform/wnd/InputRouter.h"
#include "platform/wnd/MessageQueue.h"
#include "platform/wnd/NativeWindow.h"
#include "platform/wnd/PaintDC.h"
#include "platform/wnd/TimerQueue.h"
#include "platform/wnd/WndInternal.h"

#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The messages being handled, innermost last, so Default() knows what to pass on.
std::vector<MSG>& MessageStack()
{
    // One stack is shared by every window, so a message sent from inside a handler for another
    // window sits above it and Default() always sees the innermost.
    static std::vector<MSG> stack;
    return stack;
}

} // namespace

WndAccess::MessageScope::MessageScope(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Scopes must end in reverse order of creation, since the destructor pops whatever is on top;
    // copying is deleted so one scope cannot pop twice.
    MessageStack().push_back({h, m, w, l});
}

WndAccess::MessageScope::~MessageScope()
{
    MessageStack().pop_back();
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A CWnd without a handle neither pushes nor dispatches anything and returns 0.
    if (!m_hWnd)
        return 0;
    // The scope keeps the message on the stack for exactly the duration of WindowProc, so a
    // handler that calls Default() passes on these same arguments.
    WndAccess::MessageScope scope(m_hWnd, message, wParam, lParam);
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return FALSE;
    // The message is queued for later delivery; TRUE only says this object has a handle.
    wnd::MessageQueue::Post(m_hWnd, message, wParam, lParam);
    return TRUE;
}

const MSG* CWnd::GetCurrentMessage() const
{
    auto& stack = MessageStack();
    // The pointer is into the stack's storage, so it holds only until the next push or pop; null
    // when no message is being handled.
    return stack.empty() ? nullptr : &stack.back();
}

LRESULT CWnd::Default()
{
    const MSG* m = GetCurrentMessage();
    // Outside any message Default() does nothing and returns 0.
    if (!m)
        return 0;
    // The innermost message goes to this object's DefWindowProc, whichever window it was sent to.
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    // The base lets every message through untranslated.
    return FALSE;
}

namespace {

CPoint PointOf(LPARAM lp)
{
    return CPoint(lp);
}

// The messages whose handlers take the same arguments, each family dispatched from one table.
using MouseHandler = void (CWnd::*)(UINT nFlags, CPoint point);
using KeyHandler = void (CWnd::*)(UINT nChar, UINT nRepCnt, UINT nFlags);

// A linear search over a small table; N is deduced from the array so the tables need no
// terminator, and nullptr means the message is not in that family.
template <typename Handler, size_t N>
Handler HandlerFor(const std::pair<UINT, Handler> (&rows)[N], UINT message)
{
    for (const auto& row : rows)
        if (row.first == message)
            return row.second;
    return nullptr;
}

// The colour requests, one message per kind of control, numbered in a row.
bool IsCtlColor(UINT message)
{
    // Relies on the colour messages having consecutive numbers from the message box kind up to the
    // static kind.
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

} // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    static const std::pair<UINT, MouseHandler> kMouse[] = {
        {WM_LBUTTONDOWN, &CWnd::OnLButtonDown},     {WM_LBUTTONUP, &CWnd::OnLButtonUp},
        {WM_LBUTTONDBLCLK, &CWnd::OnLButtonDblClk}, {WM_RBUTTONDOWN, &CWnd::OnRButtonDown},
        {WM_RBUTTONUP, &CWnd::OnRButtonUp},         {WM_MOUSEMOVE, &CWnd::OnMouseMove}};
    static const std::pair<UINT, KeyHandler> kKeys[] = {
        {WM_KEYDOWN, &CWnd::OnKeyDown}, {WM_KEYUP, &CWnd::OnKeyUp}, {WM_CHAR, &CWnd::OnChar}};
    const DWORD data = static_cast<DWORD>(lParam); // its two halves for the handlers that take them
    if (MouseHandler handler = HandlerFor(kMouse, message)) {
        (this->*handler)(static_cast<UINT>(wParam), PointOf(lParam));
        return 0;
    }
    if (KeyHandler handler = HandlerFor(kKeys, message)) {
        (this->*handler)(static_cast<UINT>(wParam), LOWORD(data), HIWORD(data));
        return 0;
    }
    if (IsCtlColor(message)) {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        CWnd* ctl = FromHandle(reinterpret_cast<HWND>(lParam));
        // The control kind is the offset from the first colour message, 0 for a message box; the
        // brush handle travels back as the result.
        return reinterpret_cast<LRESULT>(OnCtlColor(dc, ctl, message - WM_CTLCOLORMSGBOX));
    }
    switch (message) {
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND: {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        return OnEraseBkgnd(dc);
    }
    case WM_SIZE:
        // Width is in lParam's low word and height in its high word, both unsigned.
        OnSize(static_cast<UINT>(wParam), LOWORD(data), HIWORD(data));
        return 0;
    case WM_MOVE:
        // Move coordinates are read as signed, so a window left of or above its parent's origin
        // keeps its negative position.
        OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_MOUSELEAVE:
        // Handlers whose return value matters, like this one, WM_GETDLGCODE and WM_SETCURSOR,
        // return it directly; the rest report 0.
        return OnMouseLeave(wParam, lParam);
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        return 0;
    case WM_CANCELMODE:
        OnCancelMode();
        return 0;
    case WM_ACTIVATE:
        // The activation state is in wParam's low word and the minimised flag in its high word;
        // lParam names the other window.
        OnActivate(LOWORD(static_cast<DWORD>(wParam)), FromHandle(reinterpret_cast<HWND>(lParam)),
                   HIWORD(static_cast<DWORD>(wParam)));
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    case WM_GETDLGCODE:
        return OnGetDlgCode();
    case WM_SETCURSOR:
        return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(data), HIWORD(data));
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return 0;
    case WM_COMMAND:
        // A command no handler took falls through to the default processing, which answers 0.
        if (OnCommand(wParam, lParam))
            return 0;
        return DefWindowProc(message, wParam, lParam);
    case WM_DRAWITEM: {
        // Owner-draw requests are reflected to the control that asked.
        CWnd* ctl = GetDlgItem(static_cast<int>(wParam));
        LRESULT result = 0;
        // wParam carries the control's ID; TRUE tells the sender the item was drawn.
        if (ctl && ctl->OnChildNotify(message, wParam, lParam, &result))
            return TRUE;
        return DefWindowProc(message, wParam, lParam);
    }
    default:
        // Any message not listed above goes straight to the default processing.
        return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsCtlColor(message)) {
        // Text fields and lists on the window colour, every other control on the face colour.
        const int face =
            message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE;
        // The colours are set only when the handle maps to a device context, but the brush is
        // returned either way.
        if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) {
            dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
            dc->SetBkColor(GetSysColor(face));
        }
        return reinterpret_cast<LRESULT>(GetSysColorBrush(face));
    }
    switch (message) {
    case WM_PAINT: {
        // Validates the window; erasing happens on the way.
        CPaintDC dc(this);
        // Constructing and destroying the paint DC is what marks the window valid; nothing is
        // drawn.
        return 0;
    }
    case WM_ERASEBKGND: {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        CRect rc;
        GetClientRect(&rc);
        if (dc)
            dc->FillRect(&rc, CBrush::FromHandle(GetSysColorBrush(COLOR_BTNFACE)));
        // Returning 1 reports the background as erased even when there was no device context to
        // fill.
        return 1;
    }
    case WM_SETTEXT:
        // lParam carries a NUL-terminated byte string; a child's text is stored without touching
        // any platform title.
        m_strText = reinterpret_cast<const char*>(lParam);
        // A top-level window's text is its title (window manager, task switcher, screen reader).
        if (m_native && !m_hParent)
            m_native->setWindowTitle(QString::fromUtf8(m_strText.GetString()));
        // Every text change repaints the window.
        Invalidate();
        return TRUE;
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        int max = static_cast<int>(wParam);
        // A null buffer or a non-positive size copies nothing and returns 0.
        if (!buf || max <= 0)
            return 0;
        // One byte is kept for the terminator, so the text is cut to max-1 bytes. Example: max 5
        // with the text "Hello world" copies "Hell" and returns 4.
        int n = std::min(max - 1, m_strText.GetLength());
        std::memcpy(buf, m_strText.GetString(), static_cast<std::size_t>(n));
        buf[n] = '\0';
        return n;
    }
    case WM_SETFONT:
        m_hFont = reinterpret_cast<HFONT>(wParam);
        // lParam is the redraw flag: the font is always stored, but the window repaints only when
        // it is set.
        if (lParam)
            Invalidate();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_hFont);
    case WM_SETICON: {
        // A non-zero wParam selects the big icon and zero the small one; the previous icon of that
        // size is returned.
        HICON old = wParam ? m_hIconBig : m_hIconSmall;
        (wParam ? m_hIconBig : m_hIconSmall) = reinterpret_cast<HICON>(lParam);
        // Only the big icon of a top-level window becomes the platform window's icon.
        if (wParam && m_native && !m_hParent)
            m_native->setWindowIcon(QIcon(QPixmap::fromImage(gdi::IconImage(m_hIconBig))));
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETDLGCODE:
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before comparing.
        if ((wParam & 0xFFF0) == SC_MOVE)
            wnd::InputRouter::BeginWindowMove(GetTopLevelParent());
        else if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        // Closing destroys the window unless a WM_CLOSE handler stopped before reaching the
        // default processing.
        DestroyWindow();
        return 0;
    case WM_SETCURSOR:
        // FALSE reports that no cursor was set here.
        return FALSE;
    case WM_QUERYDRAGICON:
        return 0;
    default:
        return 0;
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The command ID is in wParam's low word and the notification code in its high word; lParam is
    // the sending control's handle.
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    const int code = HIWORD(static_cast<DWORD>(wParam));
    if (lParam) {
        CWnd* ctl = FromHandle(reinterpret_cast<HWND>(lParam));
        LRESULT result = 0;
        // The sending control gets the first chance at its own notification (reflection); a window
        // never reflects to itself.
        if (ctl && ctl != this && ctl->OnChildNotify(WM_COMMAND, wParam, lParam, &result))
            return TRUE;
    }
    // Otherwise the command is routed by ID; the base routes nowhere and returns FALSE, which
    // sends WindowProc on to DefWindowProc.
    return OnCmdMsg(id, code);
}

BOOL CWnd::OnCmdMsg(UINT, int)
{
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    // The base handles no reflected message, so the parent keeps its own handling.
    return FALSE;
}

HBRUSH CWnd::CtlColor(CDC*, UINT)
{
    // A null brush leaves the choice of colours to the parent.
    return nullptr;
}

HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The control may answer for itself (reflection); otherwise the default colours.
    if (pWnd && pWnd != this) {
        if (HBRUSH brush = pWnd->CtlColor(pDC, nCtlColor))
            return brush;
    }
    // Reached through SendMessage, Default() works on the colour message being handled, so
    // DefWindowProc sets the system colours and returns the system brush.
    return reinterpret_cast<HBRUSH>(Default());
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
    if (!m_hWnd)
        return 0;
    // The given ID is returned as is; the third argument is ignored, and what setting an ID again
    // does is left to TimerQueue.
    wnd::TimerQueue::Set(m_hWnd, id, elapse);
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    // FALSE for a window without a handle, otherwise whatever TimerQueue::Kill reports.
    return m_hWnd && wnd::TimerQueue::Kill(m_hWnd, id);
}

// ---- Windows-spelling functions -----------------------------------------------------------------

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    // An unknown handle is not dispatched and yields 0.
    return w ? w->SendMessage(message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Unlike the member version, the free function checks that the handle names a live window
    // before queuing.
    if (!IsWindow(hWnd))
        return FALSE;
    wnd::MessageQueue::Post(hWnd, message, wParam, lParam);
    return TRUE;
}
