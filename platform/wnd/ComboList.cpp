// Combo box pop-up list: highlighting under the pointer, choosing a row, painting.
#include "platform/wnd/ComboList.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/wnd/PaintDC.h"

LRESULT ComboList::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CComboBox* combo = Combo();
    switch (message) {
    case WM_PAINT:
        Paint(combo);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so the erase step is reported as done and left
        // to Paint.
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        const int row = RowAt(combo, GET_Y_LPARAM(lParam));
        // The hot row changes only when the pointer reaches a different existing row, so moves
        // within one row, past the last item or over the frame cause no repaint.
        if (combo && row != CB_ERR && row != combo->m_nHot) {
            combo->m_nHot = row;
            Invalidate();
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!combo)
            return 0;
        const int row = RowAt(combo, GET_Y_LPARAM(lParam));
        // The release closes the list even when it lands outside every row; the combo is told to
        // select only when the row differs from its current selection.
        if (row != CB_ERR && row != combo->m_nCurSel)
            combo->Select(row, true);
        combo->Drop(false);
        return 0;
    }
    case WM_KEYDOWN:
        if (combo)
            combo->KeyDown(static_cast<UINT>(wParam));
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

int ComboList::RowAt(const CComboBox* combo, int y)
{
    if (!combo || y < kFrame)
        return CB_ERR;
    // With an item height of 16, y = 40 gives (40 - 1) / 16 = 2, the third row; y above the frame
    // or below the last item gives CB_ERR.
    const int row = (y - kFrame) / CComboBox::kItemHeight;
    return row < combo->GetCount() ? row : CB_ERR;
}

void ComboList::Paint(CComboBox* combo)
{
    // The paint DC is taken before the null check, so the paint is begun and ended even when the
    // combo box is gone.
    CPaintDC dc(this);
    if (!combo)
        return;
    HDC hdc = dc.GetSafeHdc();
    CRect rc;
    GetClientRect(&rc);
    if (HFONT font = combo->GetFontHandle())
        ::SelectObject(hdc, font);
    // The combo box answers WM_CTLCOLORLISTBOX with a brush and may set colours on hdc; without a
    // brush the window colour is used.
    HBRUSH brush = reinterpret_cast<HBRUSH>(combo->SendMessage(
        WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(m_hWnd)));
    ::FillRect(hdc, &rc, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    ::FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    // Read after the colour message, so non-highlighted rows keep whatever text colour its handler
    // chose.
    const COLORREF text = ::GetTextColor(hdc);
    ::SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < combo->GetCount(); ++i) {
        CRect line(kFrame, kFrame + i * CComboBox::kItemHeight, rc.right - kFrame,
                   kFrame + (i + 1) * CComboBox::kItemHeight);
        if (i == combo->m_nHot) {
            ::FillRect(hdc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
            ::SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            ::SetTextColor(hdc, text);
        }
        line.left += 2;
        ::DrawTextA(hdc, combo->m_items[static_cast<size_t>(i)].c_str(), -1, &line,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}
