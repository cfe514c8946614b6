// Skinned combo box: frame, arrow and the colours of its edit field and list.
#include "controls/PrettifyCombox.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ScopedSelect.h"
#include "platform/wnd/PaintDC.h"
#include "res/Resource.h"

// The background brush is made from m_crBk when the combo box is built; if CreateSolidBrush fails
// the handle stays null and OnCtlColor hands every colour request to the base class.
CPrettifyCombox::CPrettifyCombox() : m_hBkBrush(::CreateSolidBrush(m_crBk)) {}

// The combo box owns both GDI handles; the null checks cover a brush that was never made and an
// arrow never loaded.
CPrettifyCombox::~CPrettifyCombox()
{
    if (m_hBkBrush)
        ::DeleteObject(m_hBkBrush);
    if (m_hArrow)
        ::DeleteObject(m_hArrow);
}

// The old brush is freed before the new one is made, so OnCtlColor returns the new colour from its
// next call on.
void CPrettifyCombox::SetBkColor(COLORREF colour)
{
    m_crBk = colour;
    if (m_hBkBrush)
        ::DeleteObject(m_hBkBrush);
    m_hBkBrush = ::CreateSolidBrush(m_crBk);
}

// A repeated load frees the earlier arrow bitmap first, so only one arrow handle is ever held.
void CPrettifyCombox::LoadArrowBitmap()
{
    if (m_hArrow)
        ::DeleteObject(m_hArrow);
    m_hArrow = ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(IDB_COMBO_ARROW));
}

// Only the edit field and the drop-down list take the skin colours, with text drawn transparently
// over the returned brush; any other part, or a missing brush, goes to the base class.
HBRUSH CPrettifyCombox::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if ((nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_LISTBOX) && pDC && m_hBkBrush) {
        ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
        ::SetTextColor(pDC->GetSafeHdc(), m_crText);
        return m_hBkBrush;
    }
    return CComboBox::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CPrettifyCombox::OnPaint()
{
    CPaintDC dc(this);
    HDC hdc = dc.GetSafeHdc();
    CRect rc;
    GetClientRect(&rc);
    // The frame: top and left edges in the first colour, bottom and right in the second.
    const CBrush topLeft(m_crFrameTopLeft), bottomRight(m_crFrameBottomRight);
    // When either brush cannot be made the frame is skipped whole rather than drawn with two edges
    // only.
    if (topLeft.m_hObject && bottomRight.m_hObject) {
        // The bottom and right edges run to the corners: for a 100x20 client the top edge fills x
        // 0 to 98 and the right edge x 99, so the top-right pixel takes the second colour.
        const RECT top{rc.left, rc.top, rc.right - 1, rc.top + 1};
        const RECT left{rc.left, rc.top, rc.left + 1, rc.bottom - 1};
        const RECT bottom{rc.left, rc.bottom - 1, rc.right, rc.bottom};
        const RECT right{rc.right - 1, rc.top, rc.right, rc.bottom};
        ::FillRect(hdc, &top, topLeft);
        ::FillRect(hdc, &left, topLeft);
        ::FillRect(hdc, &bottom, bottomRight);
        ::FillRect(hdc, &right, bottomRight);
    }

    BITMAP bm{};
    CDC mem;
    // For a 120x22 client the whole arrow bitmap is stretched into x 100 to 117, y 2 to 19;
    // nothing is drawn when the bitmap, its size or the memory DC is missing.
    if (m_hArrow && ::GetObject(m_hArrow, sizeof(bm), &bm) && mem.CreateCompatibleDC(&dc)) {
        CScopedSelect arrow(mem, m_hArrow);
        ::StretchBlt(hdc, rc.right - 20, rc.top + 2, 18, rc.Height() - 4, mem, 0, 0, bm.bmWidth, bm.bmHeight,
                     SRCCOPY);
    }
}
