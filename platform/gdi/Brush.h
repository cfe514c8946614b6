// CBrush: a brush object.
#pragma once

#include "platform/gdi/GdiObject.h"

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    // The shared brush of a system colour; deleting it later is harmless.
    BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
    int GetLogBrush(LOGBRUSH* out) const { return ::GetObjectA(m_hObject, sizeof(LOGBRUSH), out); }
    operator HBRUSH() const { return m_hObject; }
    static CBrush* FromHandle(HBRUSH handle) { return FromHandleAs<CBrush>(handle); }
};
