// CRgn: a region object.
#pragma once

#include "platform/gdi/GdiObject.h"

class CRgn : public CGdiObject
{
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom)
    {
        return Attach(::CreateRectRgn(left, top, right, bottom));
    }
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        // A null CRgn passes a null handle, which CombineRgn rejects with ERROR, except the second
        // one under RGN_COPY.
        return ::CombineRgn(m_hObject, a ? a->m_hObject : nullptr, b ? b->m_hObject : nullptr, mode);
    }
    int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    operator HRGN() const { return m_hObject; }
    static CRgn* FromHandle(HRGN handle) { return FromHandleAs<CRgn>(handle); }
};
