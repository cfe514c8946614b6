// CWnd: the handle table, creation and destruction, subclassing, the window tree, styles, text,
// font and icons.
#include "platform/wnd/Wnd.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/QtBridge.h"
#include "platform/wnd/NativeWindow.h"
#include "platform/wnd/TimerQueue.h"
#include "platform/wnd/WndFactory.h"
#include "platform/wnd/WndInternal.h"

#include <QIcon>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <unordered_map>

namespace {

std::unordered_map<HWND, CWnd*>& Handles()
{
    static std::unordered_map<HWND, CWnd*> table;
    return table;
}

std::uintptr_t g_nextHandle = 0x1000;

} // namespace

// ---- handle table -------------------------------------------------------------------------------

HWND WndAccess::Register(CWnd* wnd)
{
    g_nextHandle += 4;
    HWND h = reinterpret_cast<HWND>(g_nextHandle);
    Handles()[h] = wnd;
    return h;
}

void WndAccess::Unregister(HWND hWnd)
{
    Handles().erase(hWnd);
}

void WndAccess::Rebind(HWND hWnd, CWnd* wnd)
{
    Handles()[hWnd] = wnd;
}

// ---- CWnd ---------------------------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_hWnd)
        DestroyWindow();
    delete m_pClientDC;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    auto it = Handles().find(hWnd);
    return it == Handles().end() ? nullptr : it->second;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id)
{
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id)
{
    if (m_hWnd)
        return FALSE;
    const bool child = (style & WS_CHILD) && parent && parent->m_hWnd;
    m_strClass = className ? className : "";
    m_strText = windowName ? windowName : "";
    m_dwStyle = style;
    m_dwExStyle = exStyle;
    m_nID = child ? id : 0;
    m_bEnabled = !(style & WS_DISABLED);
    m_hWnd = WndAccess::Register(this);
    m_hParent = child ? parent->m_hWnd : nullptr;

    auto* native = new wnd::NativeWindow(this, child ? parent->m_native : nullptr, !child);
    m_native = native;
    const CRect r(rect);
    native->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    if (child) {
        parent->m_children.push_back(m_hWnd);
        // The top-level window routes all input of its children itself.
        native->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        WndAccess::TopLevels().push_back(m_hWnd);
        // The user never resizes a window of the layer: its minimum and maximum sizes are its size
        // (a Wayland compositor, which places and sizes by them, would otherwise let it stretch).
        native->setFixedSize(native->size());
        // A window given for a top-level one is its owner; only a top-level window can own.
        if (parent && parent->m_hWnd) {
            m_hOwner = parent->GetTopLevelParent()->m_hWnd;
            // An owned window is a dialog to the window manager: no taskbar entry of its own.
            native->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        }
        native->setWindowTitle(QString::fromUtf8(m_strText.GetString()));
    }
    OnNativeCreated();
    SendMessage(WM_CREATE, 0, 0);
    // The size and place of a new window reach the object that created it, and only it: a later
    // subclass (a control of a dialog template) sees no WM_SIZE unless the window is resized.
    native->NotifyGeometry();
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND self = m_hWnd;
    // The windows this one owns go first, newest first, as Windows takes them along.
    const std::vector<HWND> tops = WndAccess::TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (CWnd* owned = FromHandle(*it); owned && owned->m_hOwner == self)
            owned->DestroyWindow();
    if (!m_hWnd)
        return TRUE; // an owned window's end took this one along
    // A dying window loses the focus without messages (its object may be half destroyed); a
    // modal dialog's end or the window's next activation gives the focus back.
    SendMessage(WM_DESTROY, 0, 0);
    // Children first, newest first.
    std::vector<HWND> kids = m_children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (CWnd* c = FromHandle(*it))
            c->DestroyWindow();
    }
    m_children.clear();
    wnd::TimerQueue::KillAll(self);
    WndAccess::ForgetWindow(this);
    if (CWnd* parent = FromHandle(m_hParent)) {
        auto& siblings = parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    }
    auto& topLevels = WndAccess::TopLevels();
    topLevels.erase(std::remove(topLevels.begin(), topLevels.end(), self), topLevels.end());
    if (m_native) {
        m_native->setOwner(nullptr);
        m_native->hide();
        // A widget whose own event is being handled goes when that handler has returned.
        if (m_native->isDispatching())
            m_native->deleteLater();
        else
            delete m_native;
        m_native = nullptr;
    }
    if (m_hRgn) {
        DeleteObject(m_hRgn);
        m_hRgn = nullptr;
    }
    WndAccess::Unregister(self);
    m_hWnd = nullptr;
    m_hParent = nullptr;
    m_hOwner = nullptr;
    {
        WndAccess::MessageScope scope(self, WM_NCDESTROY, 0, 0);
        PostNcDestroy();
    }
    // The layer's own objects (a dialog's controls no member took over) go with their window,
    // however it was destroyed.
    if (m_bLayerOwned)
        delete this;
    return TRUE;
}

void CWnd::AttachNative(wnd::NativeWindow* native)
{
    m_native = native;
    if (native)
        native->setOwner(this);
}

void CWnd::DetachNative()
{
    m_native = nullptr;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    CWnd* old = FromHandle(hWnd);
    if (!old || old == this || m_hWnd)
        return FALSE;
    m_hWnd = hWnd;
    m_strClass = old->m_strClass;
    m_strText = old->m_strText;
    m_dwStyle = old->m_dwStyle;
    m_dwExStyle = old->m_dwExStyle;
    m_nID = old->m_nID;
    m_hParent = old->m_hParent;
    m_hOwner = old->m_hOwner;
    m_children = std::move(old->m_children);
    m_hFont = old->m_hFont;
    m_hIconBig = old->m_hIconBig;
    m_hIconSmall = old->m_hIconSmall;
    m_hRgn = old->m_hRgn;
    m_bEnabled = old->m_bEnabled;
    AttachNative(old->m_native);
    WndAccess::Rebind(hWnd, this);
    WndAccess::ReplaceWindow(old, this);
    old->m_native = nullptr;
    old->m_hWnd = nullptr;
    old->m_hRgn = nullptr;
    old->m_children.clear();
    TakeOverState(old);
    if (old->m_bLayerOwned)
        delete old;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The window goes back to a plain object of its class, owned by the layer.
    if (!m_hWnd)
        return nullptr;
    HWND h = m_hWnd;
    CWnd* plain = wnd::CreateDefaultObject(m_strClass.GetString());
    plain->m_bLayerOwned = true;
    plain->m_hWnd = h;
    plain->m_strClass = m_strClass;
    plain->m_strText = m_strText;
    plain->m_dwStyle = m_dwStyle;
    plain->m_dwExStyle = m_dwExStyle;
    plain->m_nID = m_nID;
    plain->m_hParent = m_hParent;
    plain->m_hOwner = m_hOwner;
    plain->m_children = std::move(m_children);
    plain->m_hFont = m_hFont;
    plain->m_hRgn = m_hRgn;
    plain->m_bEnabled = m_bEnabled;
    plain->AttachNative(m_native);
    WndAccess::Rebind(h, plain);
    WndAccess::ReplaceWindow(this, plain);
    m_native = nullptr;
    m_hWnd = nullptr;
    m_hRgn = nullptr;
    plain->TakeOverState(this);
    return h;
}

int CWnd::SetDlgCtrlID(int id)
{
    int old = static_cast<int>(m_nID);
    m_nID = static_cast<UINT>(id);
    return old;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    for (HWND h : m_children) {
        CWnd* c = FromHandle(h);
        if (c && static_cast<int>(c->m_nID) == id)
            return c;
    }
    return nullptr;
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(m_hParent);
}

CWnd* CWnd::GetOwner() const
{
    return FromHandle(m_hOwner);
}

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* cur = this;
    while (cur && cur->m_hParent)
        cur = FromHandle(cur->m_hParent);
    return const_cast<CWnd*>(cur);
}

std::vector<CWnd*> CWnd::GetChildren() const
{
    std::vector<CWnd*> out;
    for (HWND h : m_children)
        if (CWnd* c = FromHandle(h))
            out.push_back(c);
    return out;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD old = m_dwStyle;
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if (flags & SWP_FRAMECHANGED)
        Invalidate();
    return old != m_dwStyle;
}

LONG CWnd::GetWindowLong(int index) const
{
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(m_dwStyle);
    case GWL_EXSTYLE:
        return static_cast<LONG>(m_dwExStyle);
    case GWL_ID:
        return static_cast<LONG>(m_nID);
    default:
        return 0;
    }
}

LONG CWnd::SetWindowLong(int index, LONG value)
{
    LONG old = GetWindowLong(index);
    switch (index) {
    case GWL_STYLE:
        m_dwStyle = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        m_dwExStyle = static_cast<DWORD>(value);
        break;
    case GWL_ID:
        m_nID = static_cast<UINT>(value);
        break;
    default:
        break;
    }
    return old;
}

// ---- text, font, icons --------------------------------------------------------------------------

void CWnd::SetWindowText(const char* text)
{
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CWnd::GetWindowText(CString& text) const
{
    text = m_strText;
}

int CWnd::GetWindowText(char* buffer, int maxCount) const
{
    if (!buffer || maxCount <= 0)
        return 0;
    int n = std::min(maxCount - 1, m_strText.GetLength());
    std::memcpy(buffer, m_strText.GetString(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

int CWnd::GetWindowTextLength() const
{
    return m_strText.GetLength();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT,
                reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr), redraw);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bigIcon ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL bigIcon) const
{
    return bigIcon ? m_hIconBig : m_hIconSmall;
}

QWidget* CWnd::GetNativeWidget() const
{
    return m_native;
}

// ---- Windows-spelling functions -----------------------------------------------------------------

BOOL IsWindow(HWND hWnd)
{
    return CWnd::FromHandle(hWnd) != nullptr;
}

int GetClassNameA(HWND hWnd, char* buffer, int maxCount)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    if (!w || !buffer || maxCount <= 0)
        return 0;
    const char* name = w->GetWndClassName();
    int n = std::min(maxCount - 1, static_cast<int>(std::strlen(name)));
    std::memcpy(buffer, name, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId)
{
    if (!IsWindow(hWnd))
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return 1;
}

LONG GetWindowLongA(HWND hWnd, int index)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->GetWindowLong(index) : 0;
}
