// Off-screen drawing for one paint.
#include "controls/MemDC.h"

#include "platform/gdi/Gdi.h"

CMemDC::CMemDC(CDC* pDC, const CRect* pRect, bool bCopyFirst) : m_pDC(pDC)
{
    HDC target = pDC ? pDC->GetSafeHdc() : nullptr;
    if (!target)
        return;
    if (pRect)
        m_rect = *pRect;
    else
        ::GetClipBox(target, &m_rect);

    // There is no printer device here, so a memory image is always wanted; when one cannot be
    // made the drawing falls back to the target itself rather than being lost.
    HDC mem = ::CreateCompatibleDC(target);
    if (mem) {
        CRect device = m_rect;
        ::LPtoDP(target, reinterpret_cast<LPPOINT>(&device), 2);
        if (m_bitmap.Attach(::CreateCompatibleBitmap(target, device.Width(), device.Height()))) {
            m_selectBitmap.emplace(mem, m_bitmap);
            ::SetMapMode(mem, ::GetMapMode(target));
            SIZE ext{};
            ::GetWindowExtEx(target, &ext);
            ::SetWindowExtEx(mem, ext.cx, ext.cy, nullptr);
            ::GetViewportExtEx(target, &ext);
            ::SetViewportExtEx(mem, ext.cx, ext.cy, nullptr);
            ::DPtoLP(target, reinterpret_cast<LPPOINT>(&device), 2);
            m_rect = device;
            ::SetWindowOrgEx(mem, m_rect.left, m_rect.top, nullptr);
            m_bMemDC = true;
        } else {
            ::DeleteDC(mem);
            mem = nullptr;
        }
    }
    Attach(m_bMemDC ? mem : target);

    HDC hdc = GetSafeHdc();
    if (bCopyFirst) {
        if (m_bMemDC)
            ::BitBlt(hdc, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), target, m_rect.left,
                     m_rect.top, SRCCOPY);
    } else if (const CBrush back(::GetBkColor(target)); back.m_hObject) {
        ::FillRect(hdc, &m_rect, back);
    }
}

// The members then deselect and delete the bitmap, and the base class deletes the memory DC.
CMemDC::~CMemDC()
{
    if (!m_bMemDC) {
        Detach(); // the target's own handle, only borrowed
        return;
    }
    ::BitBlt(m_pDC->GetSafeHdc(), m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), GetSafeHdc(),
             m_rect.left, m_rect.top, SRCCOPY);
}
