// Combo box behaviour: items, selection, dropping the list, mouse and keys, painting.
#include "platform/wnd/ComboBox.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/wnd/ComboEdit.h"
#include "platform/wnd/ComboList.h"
#include "platform/wnd/PaintDC.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

CComboBox::CComboBox() = default;

CComboBox::~CComboBox()
{
    // Destroyed here, while this class still handles the window's messages (its list goes too).
    if (m_hWnd)
        DestroyWindow();
    // The list is a top-level window held by m_pList rather than a child, so it is destroyed on
    // its own; its window may already be gone, which the m_hWnd check covers.
    if (m_pList && m_pList->m_hWnd)
        m_pList->DestroyWindow();
}

// No extended style and an empty caption; the low two bits of the style pick the kind of combo
// box, which OnNativeCreated reads.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "ComboBox", "", style, rect, parent, id);
}

void CComboBox::OnNativeCreated()
{
    // Only CBS_DROPDOWNLIST in the low two bits goes without an edit field; every other value of
    // those bits gets one.
    if ((GetStyle() & 0x3) == CBS_DROPDOWNLIST)
        return; // a plain drop-down list paints its selection itself
    m_pEdit = std::make_unique<ComboEdit>();
    CRect rc;
    GetClientRect(&rc);
    // The field is child id 1001, starts at the whole client rectangle and copies WS_DISABLED, so
    // a combo box created disabled gets a disabled field; LayoutEdit then shrinks it to its place.
    m_pEdit->CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | (GetStyle() & WS_DISABLED), rc, this, 1001);
    LayoutEdit();
}

void CComboBox::TakeOverState(CWnd* previous)
{
    // Anything but another CComboBox leaves this object's state untouched.
    auto* from = dynamic_cast<CComboBox*>(previous);
    if (!from)
        return;
    m_items = std::move(from->m_items);
    m_nCurSel = from->m_nCurSel;
    m_nHot = from->m_nHot;
    m_pEdit = std::move(from->m_pEdit);
    m_pList = std::move(from->m_pList);
    // A moved-from vector is only left valid, not surely empty; clearing it and resetting both
    // indexes leaves the old object with no items and no selection.
    from->m_items.clear();
    from->m_nCurSel = from->m_nHot = CB_ERR;
}

void CComboBox::LayoutEdit()
{
    if (!m_pEdit || !m_pEdit->m_hWnd)
        return;
    CRect rc;
    // Example: a 120x24 client area puts the field at (3,3), 120 - 6 - kButtonWidth wide and 18
    // high; std::max keeps a very small combo box from giving a negative size.
    GetClientRect(&rc);
    // Inside the frame, left of the drop button.
    m_pEdit->MoveWindow(3, 3, std::max(0, rc.Width() - 6 - kButtonWidth), std::max(0, rc.Height() - 6));
}

CWnd* CComboBox::GetEditWnd() const
{
    // A child counts only while it has a native window; null means a drop-down list style, or a
    // list not yet created or already destroyed.
    return m_pEdit && m_pEdit->m_hWnd ? m_pEdit.get() : nullptr;
}

CWnd* CComboBox::GetListWnd() const
{
    return m_pList && m_pList->m_hWnd ? m_pList.get() : nullptr;
}

int CComboBox::AddString(const char* text)
{
    // The item operations go through messages and are done in DefWindowProc below, so a message
    // sent by other code and a call here take the same path.
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(int index)
{
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index), 0));
}
void CComboBox::ResetContent()
{
    SendMessage(CB_RESETCONTENT, 0, 0);
}
int CComboBox::GetCount() const
{
    // Count and selection are read straight from the stored state, without a message.
    return static_cast<int>(m_items.size());
}
int CComboBox::GetCurSel() const
{
    return m_nCurSel;
}
int CComboBox::SetCurSel(int index)
{
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}
int CComboBox::GetLBTextLen(int index) const
{
    // Length in bytes of the stored text, or CB_ERR for an index outside 0 to count - 1.
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    return static_cast<int>(m_items[static_cast<size_t>(index)].size());
}
int CComboBox::GetLBText(int index, CString& text) const
{
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    text = m_items[static_cast<size_t>(index)].c_str();
    return text.GetLength();
}
void CComboBox::ShowDropDown(BOOL show)
{
    SendMessage(CB_SHOWDROPDOWN, show, 0);
}
BOOL CComboBox::GetDroppedState() const
{
    // The list is hidden on close and kept, not destroyed, so dropped means the list window exists
    // and is visible.
    return GetListWnd() && GetListWnd()->IsWindowVisible();
}
DWORD CComboBox::GetEditSel() const
{
    auto* edit = dynamic_cast<ComboEdit*>(GetEditWnd());
    // The selection start is in the low word and the end in the high word, from ComboEdit::GetSel;
    // with no edit field the result is CB_ERR as a DWORD.
    return edit ? edit->GetSel() : static_cast<DWORD>(CB_ERR);
}
BOOL CComboBox::SetEditSel(int start, int end)
{
    // Each end is cut to 16 bits, so -1 travels as 0xFFFF; the CB_SETEDITSEL handler casts the
    // words back to short, which turns it into -1 again.
    return static_cast<BOOL>(
        SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end))));
}

void CComboBox::Notify(WORD code)
{
    // wParam holds the control id in its low word and the notification code in its high word,
    // lParam this window's handle; without a parent nothing is sent.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CComboBox::Select(int index, bool notify)
{
    // Any index out of range, CB_ERR included, clears the selection, and the list's highlighted
    // row follows the selection.
    m_nCurSel = (index >= 0 && index < GetCount()) ? index : CB_ERR;
    m_nHot = m_nCurSel;
    const char* text = m_nCurSel == CB_ERR ? "" : m_items[static_cast<size_t>(m_nCurSel)].c_str();
    if (CWnd* edit = GetEditWnd())
        edit->SetWindowText(text);
    // The base handler stores the combo box's own text; this class's WM_SETTEXT is bypassed
    // because it would write the edit field a second time.
    CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    if (CWnd* list = GetListWnd())
        list->Invalidate();
    Invalidate();
    // Only user actions (keys, typed letters) pass notify; CB_SETCURSEL, deletion and reset change
    // the selection silently.
    if (notify)
        Notify(CBN_SELCHANGE);
}

void CComboBox::EditChanged(const CString& text)
{
    // Called by the edit field after each change: the combo box's text follows the field without
    // being written back into it.
    CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
    // Typed text selects nothing while the list is closed; an open list follows with the first
    // item the text begins.
    int match = CB_ERR;
    // Example: items "Apple" and "Banana" with the list open, typing "ba" selects 1 (case
    // ignored); "c" matches nothing and clears the selection.
    if (GetDroppedState() && !text.IsEmpty()) {
        for (int i = 0; i < GetCount() && match == CB_ERR; ++i)
            if (strncasecmp(m_items[static_cast<size_t>(i)].c_str(), text.GetString(),
                            static_cast<size_t>(text.GetLength())) == 0)
                match = i;
    }
    m_nCurSel = m_nHot = match;
    if (CWnd* list = GetListWnd())
        list->Invalidate();
    Notify(CBN_EDITCHANGE);
}

bool CComboBox::HasFocusWithin() const
{
    CWnd* focus = GetFocus();
    // The combo box and its edit field count as one for focus, so clicking the box does not take
    // focus from its own field.
    return focus && (focus == this || focus == GetEditWnd());
}

void CComboBox::FocusLeft(HWND newFocus)
{
    // Called from the WM_KILLFOCUS of both the combo box and its field, with the window taking
    // focus; a move between the two keeps the list open, and any other window or none closes it.
    if (newFocus && (newFocus == m_hWnd || (GetEditWnd() && newFocus == GetEditWnd()->m_hWnd)))
        return;
    Drop(false);
}

void CComboBox::Drop(bool show)
{
    // Asking for the state already in place does nothing, so the closes that come from capture
    // loss, focus loss and keys can repeat without harm.
    if (show == (GetDroppedState() != FALSE))
        return;
    if (!show) {
        // Hidden first: losing the capture below closes the list too.
        m_pList->ShowWindow(SW_HIDE);
        // On close the list's highlighted row goes back to the real selection.
        m_nHot = m_nCurSel;
        if (GetCapture() == this)
            ReleaseCapture();
        Notify(CBN_CLOSEUP);
        return;
    }
    // Opening needs a created, visible and enabled combo box.
    if (!m_hWnd || !IsWindowVisible() || !IsWindowEnabled())
        return;
    // CBN_DROPDOWN goes out before the list is sized, so items the parent adds in its answer count
    // towards the height.
    Notify(CBN_DROPDOWN);
    CRect wr; // the combo box in screen coordinates; the list, a top-level window, goes below it
    GetWindowRect(&wr);
    // Example: 5 items give a list 5 * kItemHeight + 2 * ComboList::kFrame high, starting at the
    // combo box's bottom edge; an empty combo box still gets one row.
    const int rows = std::max(1, GetCount());
    const CRect listRect(wr.left, wr.bottom, wr.right,
                         wr.bottom + rows * kItemHeight + 2 * ComboList::kFrame);
    // The list is made on the first drop and kept, hidden, for later drops; if creating it fails
    // the object is dropped and the list stays closed.
    if (!m_pList) {
        m_pList = std::make_unique<ComboList>(m_hWnd);
        if (!m_pList->CreateEx(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP, listRect, this, 0)) {
            m_pList.reset();
            return;
        }
        // Placed exactly, above the dialog, and never taking the keyboard from it (a window
        // manager's matter: the offscreen platform has none and would complain).
        QWidget* w = m_pList->GetNativeWidget();
        if (w && QGuiApplication::platformName() != "offscreen") {
            w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
            w->setAttribute(Qt::WA_ShowWithoutActivating);
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
    // Placed again on every drop, as the combo box may have moved or its item count changed.
    m_pList->MoveWindow(&listRect);
    m_nHot = m_nCurSel;
    // SW_SHOWNOACTIVATE keeps the keyboard with the dialog while the list shows.
    m_pList->ShowWindow(SW_SHOWNOACTIVATE);
    m_pList->Invalidate();
    // The combo box takes the pointer of its window: a press anywhere but on the list closes it.
    SetCapture();
}

void CComboBox::KeyDown(UINT vk)
{
    // Both the combo box and its edit field bring keys here; the field first keeps the keys it
    // edits with.
    const bool noEdit = GetEditWnd() == nullptr;
    switch (vk) {
    case VK_DOWN:
    case VK_UP: {
        if (GetCount() == 0)
            return;
        // Example: with 3 items and none selected, Down or Up selects 0; with item 2 selected,
        // Down stays at 2, so nothing changes and nothing is sent.
        int next = m_nCurSel == CB_ERR ? 0 : m_nCurSel + (vk == VK_DOWN ? 1 : -1);
        next = std::clamp(next, 0, GetCount() - 1);
        if (next != m_nCurSel)
            Select(next, true);
        return;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
        // Without an edit field these move through the items as well.
        if (noEdit && GetCount() > 0) {
            int next = vk == VK_HOME ? 0 : vk == VK_END ? GetCount() - 1 : m_nCurSel;
            if (vk == VK_LEFT || vk == VK_RIGHT)
                next = std::clamp(m_nCurSel == CB_ERR ? 0 : m_nCurSel + (vk == VK_RIGHT ? 1 : -1), 0,
                                  GetCount() - 1);
            if (next != m_nCurSel)
                Select(next, true);
        }
        return;
    case VK_F4:
        Drop(!GetDroppedState());
        return;
    case VK_RETURN:
    case VK_ESCAPE:
        // Enter and Escape close the list and leave the selection as it is.
        Drop(false);
        return;
    default:
        return;
    }
}

UINT CComboBox::DlgCode(LPARAM msgParam) const
{
    // The edit field asks here too, so the dialog gets the same answer whichever of the two has
    // focus; msgParam points at the MSG being checked, or is 0.
    UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // An open list takes Enter and Escape for itself; closed, they belong to the dialog.
    const MSG* msg = reinterpret_cast<const MSG*>(msgParam);
    if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) &&
        GetDroppedState())
        code |= DLGC_WANTALLKEYS;
    return code;
}

void CComboBox::Paint()
{
    CPaintDC dc(this);
    HDC hdc = dc.GetSafeHdc();
    CRect rc;
    GetClientRect(&rc);
    ::FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
    ::DrawEdge(hdc, &rc, EDGE_SUNKEN, BF_RECT);
    // The drop button is kButtonWidth wide, inset 2 pixels from the frame on the right, top and
    // bottom.
    CRect button(rc.right - 2 - kButtonWidth, 2, rc.right - 2, rc.bottom - 2);
    ::FillRect(hdc, &button, GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(hdc, &button, EDGE_RAISED, BF_RECT);
    // The arrow: a small downward triangle in the middle of the button.
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    for (int i = 0; i < 4; ++i) {
        // Each row loses a pixel on each side: widths 7, 5, 3 and 1 for i from 0 to 3.
        RECT row{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
        ::FillRect(hdc, &row, GetSysColorBrush(COLOR_BTNTEXT));
    }
    // With no edit field the combo box draws the selected item's text itself, in the field area
    // left of the button.
    if (!GetEditWnd()) {
        CString text;
        GetWindowText(text);
        CRect field(3, 3, button.left, rc.bottom - 3);
        // Sent to itself, this reaches the WM_CTLCOLORLISTBOX case below, which asks the parent; a
        // null brush falls back to the window colour.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(m_hWnd)));
        ::FillRect(hdc, &field, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        if (HFONT font = GetFontHandle())
            ::SelectObject(hdc, font);
        ::DrawTextA(hdc, text.GetString(), -1, &field, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased; Paint fills the whole client area itself.
        return 1;
    case WM_SIZE:
        LayoutEdit();
        return 0;
    case WM_SETTEXT:
        // The text of a combo box with an edit field is the field's.
        if (CWnd* edit = GetEditWnd())
            edit->SetWindowText(reinterpret_cast<const char*>(lParam));
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        // The children's colour requests go to the parent in the combo box's name.
        if (CWnd* parent = GetParent())
            return parent->SendMessage(message, wParam, reinterpret_cast<LPARAM>(m_hWnd));
        return CWnd::DefWindowProc(message, wParam, lParam);
    case CB_ADDSTRING:
        // A null string adds an empty item; items are only appended, never sorted.
        m_items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        if (CWnd* list = GetListWnd())
            list->Invalidate();
        // The new item's index, always the last one.
        return static_cast<LRESULT>(m_items.size() - 1);
    case CB_DELETESTRING: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= GetCount())
            return CB_ERR;
        m_items.erase(m_items.begin() + index);
        // Deleting the selected item clears the selection silently; deleting one before it shifts
        // the index down, e.g. selection 3 and delete 1 leaves selection 2 on the same text.
        if (m_nCurSel == index)
            Select(CB_ERR, false);
        else if (m_nCurSel > index)
            m_nHot = --m_nCurSel;
        if (CWnd* list = GetListWnd())
            list->Invalidate();
        // Returns the count left after the deletion.
        return GetCount();
    }
    case CB_RESETCONTENT:
        m_items.clear();
        // Empties the text and the edit field too, without a notification.
        Select(CB_ERR, false);
        return 0;
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return m_nCurSel;
    case CB_SETCURSEL: {
        const int index = static_cast<int>(wParam);
        Select(index, false);
        // Returns the index asked for, or CB_ERR when it was out of range and the selection was
        // cleared.
        return (index >= 0 && index < GetCount()) ? index : CB_ERR;
    }
    case CB_GETLBTEXTLEN:
        return GetLBTextLen(static_cast<int>(wParam));
    case CB_GETLBTEXT: {
        const int index = static_cast<int>(wParam);
        char* out = reinterpret_cast<char*>(lParam);
        if (index < 0 || index >= GetCount() || !out)
            return CB_ERR;
        const std::string& item = m_items[static_cast<size_t>(index)];
        // Copies the text with its terminating zero; the result leaves the zero out.
        std::memcpy(out, item.c_str(), item.size() + 1);
        return static_cast<LRESULT>(item.size());
    }
    case CB_SHOWDROPDOWN:
        Drop(wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return GetDroppedState();
    case CB_GETEDITSEL:
        return static_cast<LRESULT>(GetEditSel());
    case CB_SETEDITSEL: {
        auto* edit = dynamic_cast<ComboEdit*>(GetEditWnd());
        if (!edit)
            return CB_ERR;
        // The words are read as signed shorts, so 0xFFFF arrives as -1 (see SetEditSel).
        edit->SetSel(static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                     static_cast<short>(HIWORD(static_cast<DWORD>(lParam))));
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        // While the list is open the combo box holds the capture: any press here closes it.
        if (GetDroppedState()) {
            Drop(false);
            return 0;
        }
        // Focus moves first; with an edit field, WM_SETFOCUS passes it on to the field.
        if (!HasFocusWithin())
            SetFocus();
        Drop(true);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window taking the capture; the combo box taking it itself is not a loss.
        if (reinterpret_cast<HWND>(lParam) != m_hWnd)
            Drop(false);
        return 0;
    case WM_KEYDOWN:
        KeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        // Without an edit field a letter selects the next item it begins.
        if (GetEditWnd() || GetCount() == 0 || wParam < 0x20 || wParam >= 0x7F)
            return 0;
        const int c = std::tolower(static_cast<int>(wParam));
        for (int step = 1; step <= GetCount(); ++step) {
            // The search starts after the current item and wraps: with "Cat", "Car", "Dog" and
            // item 1 selected, 'c' skips "Dog" and reaches "Cat" at 0; with no selection it starts
            // at 0.
            const int i = ((m_nCurSel == CB_ERR ? -1 : m_nCurSel) + step) % GetCount();
            const std::string& item = m_items[static_cast<size_t>(i)];
            if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) == c) {
                if (i != m_nCurSel)
                    Select(i, true);
                break;
            }
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DlgCode(lParam);
    case WM_SETFOCUS:
        // The edit field takes the keyboard of a combo box that has one.
        if (CWnd* edit = GetEditWnd())
            edit->SetFocus();
        return 0;
    case WM_KILLFOCUS:
        // wParam is the window taking the focus.
        FocusLeft(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_ENABLE:
        // Disabling closes the list; the edit field is enabled or disabled with the combo box.
        if (!wParam)
            Drop(false);
        if (CWnd* edit = GetEditWnd())
            edit->EnableWindow(static_cast<BOOL>(wParam));
        return 0;
    case WM_SHOWWINDOW:
        if (!wParam)
            Drop(false);
        return 0;
    case WM_DESTROY:
        // Quietly: the parent may be going as well, so it is told nothing.
        if (m_pList && m_pList->m_hWnd)
            m_pList->DestroyWindow();
        // The capture is let go only if this window still holds it.
        if (GetCapture() == this)
            ReleaseCapture();
        return CWnd::DefWindowProc(message, wParam, lParam);
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
