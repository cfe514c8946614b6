// Combo box edit field: keys, typing, the selection, the caret and painting.
#include "platform/wnd/ComboEdit.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/wnd/PaintDC.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Width of the first `count` characters of `text` in the font selected into `hdc`.
int TextWidth(HDC hdc, const CString& text, int count)
{
    // No characters need no measuring; a zero or negative count gives width 0.
    if (count <= 0)
        return 0;
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(hdc, text.GetString(), count, &size);
    return size.cx;
}

bool IsEditKey(UINT vk)
{
    // The keys the field handles itself; every other key goes to the combo box.
    return vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END || vk == VK_BACK ||
           vk == VK_DELETE;
}

} // namespace

LRESULT ComboEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT:
        // New text (a selection from the list, or the program's): all of it selected, as a
        // user who goes on typing replaces it.
        CWnd::DefWindowProc(message, wParam, lParam);
        // The selection is kept as an anchor (the fixed end) and a caret (the moving end), either
        // of which may be the larger; setting "Apple" gives anchor 0 and caret 5.
        m_nAnchor = 0;
        m_nCaret = GetWindowTextLength();
        return TRUE;
    case WM_SETFOCUS:
        // Taking focus selects all the text, as new text does.
        m_nAnchor = 0;
        m_nCaret = GetWindowTextLength();
        Invalidate();
        return 0;
    case WM_KILLFOCUS:
        Invalidate();
        // The combo box closes its list unless focus went to the combo box itself.
        if (CComboBox* combo = Combo())
            combo->FocusLeft(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        CComboBox* combo = Combo();
        // A click while the list is open only closes the list; the caret stays where it was.
        if (combo && combo->GetDroppedState()) {
            combo->Drop(false);
            return 0;
        }
        if (GetFocus() != this)
            SetFocus();
        // The click leaves an empty selection at the character boundary nearest the pointer.
        m_nAnchor = m_nCaret = CharAt(GET_X_LPARAM(lParam));
        Invalidate();
        return 0;
    }
    case WM_KEYDOWN: {
        const UINT vk = static_cast<UINT>(wParam);
        if (IsEditKey(vk))
            EditKey(vk);
        else if (CComboBox* combo = Combo())
            combo->KeyDown(vk);
        return 0;
    }
    case WM_CHAR:
        // Printable ASCII only: control characters arrive as their keys, and a lone byte of a
        // multibyte character would leave the text invalid.
        if (wParam >= 0x20 && wParam < 0x7F) {
            const char ch[2] = {static_cast<char>(wParam), '\0'};
            Replace(ch);
        }
        return 0;
    case WM_GETDLGCODE: {
        CComboBox* combo = Combo();
        // DLGC_HASSETSEL is added to the combo box's own answer.
        return (combo ? combo->DlgCode(lParam) : DLGC_WANTARROWS | DLGC_WANTCHARS) | DLGC_HASSETSEL;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

DWORD ComboEdit::GetSel() const
{
    // The smaller end goes in the low word, whichever of anchor and caret it is.
    return MAKELONG(static_cast<WORD>(std::min(m_nAnchor, m_nCaret)),
                    static_cast<WORD>(std::max(m_nAnchor, m_nCaret)));
}

void ComboEdit::SetSel(int start, int end)
{
    const int len = GetWindowTextLength();
    // -1 as the start removes the selection; -1 as the end means the end of the text.
    if (start < 0) {
        // The selection collapses onto the caret, clamped to the text in case the text has got
        // shorter.
        m_nAnchor = m_nCaret = std::clamp(m_nCaret, 0, len);
    } else {
        m_nAnchor = std::min(start, len);
        // Example: SetSel(2, -1) on "Hello" selects 2 to 5; ends past the text are cut to its
        // length.
        m_nCaret = end < 0 ? len : std::min(end, len);
    }
    Invalidate();
}

void ComboEdit::EditKey(UINT vk)
{
    const int len = GetWindowTextLength();
    // GetKeyState is negative while Shift is down, which grows the selection instead of moving it.
    const bool extend = GetKeyState(VK_SHIFT) < 0;
    int caret = m_nCaret;
    switch (vk) {
    case VK_LEFT:
        // Without Shift, Left over a selection goes to its start and Right to its end instead of
        // moving one character.
        caret = (!extend && SelStart() != SelEnd()) ? SelStart() : std::max(0, m_nCaret - 1);
        break;
    case VK_RIGHT:
        caret = (!extend && SelStart() != SelEnd()) ? SelEnd() : std::min(len, m_nCaret + 1);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = len;
        break;
    case VK_BACK:
    case VK_DELETE:
        if (SelStart() == SelEnd()) {
            if (vk == VK_BACK && m_nCaret == 0)
                return;
            if (vk == VK_DELETE && m_nCaret == len)
                return;
            // An empty selection is widened by one character so Replace("") deletes it: "abc" with
            // caret 2 and Backspace deletes "b" and leaves the caret at 1.
            m_nAnchor = vk == VK_BACK ? m_nCaret - 1 : m_nCaret + 1;
        }
        Replace("");
        return;
    default:
        return;
    }
    m_nCaret = caret;
    // Without Shift the anchor follows the caret, leaving no selection.
    if (!extend)
        m_nAnchor = caret;
    Invalidate();
}

void ComboEdit::Replace(const char* with)
{
    CString text;
    GetWindowText(text);
    const std::string old = text.GetString();
    // Both ends are clamped to the current text and hi to at least lo, so a stale selection cannot
    // cut outside it.
    const int lo = std::clamp(SelStart(), 0, static_cast<int>(old.size()));
    const int hi = std::clamp(SelEnd(), lo, static_cast<int>(old.size()));
    const std::string now =
        old.substr(0, static_cast<size_t>(lo)) + with + old.substr(static_cast<size_t>(hi));
    // The base handler stores the text; this class's WM_SETTEXT would select all of it.
    CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(now.c_str()));
    // Afterwards the caret sits just after the inserted text, with nothing selected.
    m_nAnchor = m_nCaret = lo + static_cast<int>(std::strlen(with));
    Invalidate();
    if (CComboBox* combo = Combo()) {
        // The combo box is told the stored text, read back from the window.
        GetWindowText(text);
        combo->EditChanged(text);
    }
}

int ComboEdit::CharAt(int x)
{
    CString text;
    GetWindowText(text);
    CDC* dc = GetDC();
    HDC hdc = dc->GetSafeHdc();
    // The combo box's font is selected as in Paint, so the widths measured here match the drawn
    // text.
    if (CComboBox* combo = Combo())
        if (HFONT font = combo->GetFontHandle())
            ::SelectObject(hdc, font);
    // Each of the len + 1 boundaries is tried against x, shifted by kTextLeft and the scroll; on a
    // tie the earlier boundary wins.
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i <= text.GetLength(); ++i) {
        const int distance = std::abs(kTextLeft + TextWidth(hdc, text, i) - m_nScroll - x);
        if (distance < bestDistance)
            best = i, bestDistance = distance;
    }
    ReleaseDC(dc);
    return best;
}

void ComboEdit::Paint()
{
    CComboBox* combo = Combo();
    CPaintDC dc(this);
    HDC hdc = dc.GetSafeHdc();
    CRect rc;
    GetClientRect(&rc);
    if (combo)
        if (HFONT font = combo->GetFontHandle())
            ::SelectObject(hdc, font);
    // WM_CTLCOLOREDIT goes to the combo box, which asks its parent in its own name; a null brush
    // means the window colour.
    HBRUSH brush =
        combo ? reinterpret_cast<HBRUSH>(combo->SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hdc),
                                                            reinterpret_cast<LPARAM>(m_hWnd)))
              : nullptr;
    ::FillRect(hdc, &rc, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    if (!IsWindowEnabled())
        ::SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    CString text;
    GetWindowText(text);
    const bool focused = GetFocus() == this;
    const int len = text.GetLength();
    const int caretX = TextWidth(hdc, text, std::clamp(m_nCaret, 0, len));
    // Scroll just enough to keep the caret inside the field.
    const int room = std::max(1, rc.Width() - 2 * kTextLeft);
    if (caretX - m_nScroll > room)
        m_nScroll = caretX - room;
    if (caretX < m_nScroll)
        m_nScroll = caretX;
    if (TextWidth(hdc, text, len) <= room)
        m_nScroll = 0;

    CRect textRc = rc;
    textRc.left += kTextLeft - m_nScroll;
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    ::DrawTextA(hdc, text.GetString(), -1, &textRc, format);
    // Without focus neither the selection nor the caret is drawn.
    if (!focused)
        return;
    const int lo = std::clamp(SelStart(), 0, len), hi = std::clamp(SelEnd(), 0, len);
    if (lo != hi) {
        // The selection is filled with the highlight colour and its text drawn again on top in the
        // highlight text colour.
        CRect sel(textRc.left + TextWidth(hdc, text, lo), rc.top + 1, textRc.left + TextWidth(hdc, text, hi),
                  rc.bottom - 1);
        ::FillRect(hdc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ::SetBkMode(hdc, TRANSPARENT);
        CRect selText(sel.left, rc.top, rc.right, rc.bottom);
        ::DrawTextA(hdc, text.GetString() + lo, hi - lo, &selText, format);
    } else {
        SIZE size{0, 0};
        ::GetTextExtentPoint32A(hdc, "|", 1, &size);
        // The caret is as high as the font's "|", at most the field height less 2 and at least 1,
        // centred in the field.
        const int h = std::min<int>(rc.Height() - 2, std::max<int>(size.cy, 1));
        const int top = (rc.Height() - h) / 2;
        // A brush in the current text colour is made and deleted on each paint, so a disabled
        // field's caret is grey.
        HBRUSH caret = ::CreateSolidBrush(::GetTextColor(hdc));
        const RECT line{textRc.left + caretX, top, textRc.left + caretX + 1, top + h};
        ::FillRect(hdc, &line, caret);
        ::DeleteObject(caret);
    }
}
