// CScopedSelect: selects a drawing object into a device context for one scope and selects the
// previous object back when the scope ends, however it ends; a paint routine cannot leave a pen,
// font or bitmap behind in a DC, nor delete an object that is still selected.
#pragma once

#include "platform/gdi/Gdi.h"

class CScopedSelect
{
public:
    // Takes a CDC or a CPen, CBrush, CFont or CBitmap as well (they convert to their handles).
    CScopedSelect(HDC dc, HGDIOBJ obj) : m_hDC(dc), m_hOld(dc && obj ? ::SelectObject(dc, obj) : nullptr) {}
    ~CScopedSelect()
    {
        if (m_hOld)
            ::SelectObject(m_hDC, m_hOld);
    }
    CScopedSelect(const CScopedSelect&) = delete;
    CScopedSelect& operator=(const CScopedSelect&) = delete;

    // False when the DC refused the object (a bitmap selected into another DC, a stale handle).
    bool Selected() const { return m_hOld != nullptr; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};
