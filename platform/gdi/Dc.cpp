// CDC and the map from DC handles to the CDC objects that stand for them.
#include "platform/gdi/Dc.h"

#include "platform/gdi/GdiPrivate.h"

#include <unordered_map>

namespace {

// One wrapper per registered HDC. owned is true only for wrappers that FromHandle creates; those
// are deleted when their entry is dropped. false marks a caller's CDC registered by Attach, which
// the map never deletes.
struct Entry
{
    CDC* dc;
    bool owned;
};

// Allocated on first use and never freed, so the map is still usable from destructors that run at
// program exit.
std::unordered_map<HDC, Entry>& DcWrappers()
{
    static auto* m = new std::unordered_map<HDC, Entry>; // never destroyed, like the handle map
    return *m;
}

// With onlyIf set, the entry is dropped only while it still points to that CDC. A Detach from an
// object whose handle has since been attached elsewhere then leaves the newer entry alone.
void DropDc(HDC hdc, const CDC* onlyIf)
{
    auto& m = DcWrappers();
    auto it = m.find(hdc);
    if (it == m.end() || (onlyIf && it->second.dc != onlyIf))
        return;
    // Copied out because erase invalidates the iterator.
    Entry e = it->second;
    m.erase(it);
    // An owned wrapper never owned its handle. Clearing both handles first makes its destructor
    // skip ::DeleteDC and skip a second DropDc.
    if (e.owned) {
        e.dc->m_hDC = e.dc->m_hAttribDC = nullptr;
        delete e.dc;
    }
}

// A null object leaves the DC untouched. The result wraps the object that was selected before, via
// T::FromHandle. It is nullptr when SelectObject returns no previous object, as it does for a
// region.
template <class T> T* Select(HDC hdc, CGdiObject* obj)
{
    if (!obj)
        return nullptr;
    HGDIOBJ old = ::SelectObject(hdc, obj->m_hObject);
    return old ? T::FromHandle(old) : nullptr;
}

} // namespace

namespace gdi::detail {
// Drops whatever wrapper is registered for hdc, deleting it if the map created it.
void ForgetDcWrapper(HDC hdc)
{
    DropDc(hdc, nullptr);
}
} // namespace gdi::detail

// Detach removes the map entry before the DC is deleted. Owned wrappers reach here with m_hDC
// already cleared, so their handle survives.
CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

// Returns the registered wrapper if there is one, whether attached or earlier temporary. Otherwise
// it creates an owned wrapper that lives until its entry is dropped.
CDC* CDC::FromHandle(HDC hdc)
{
    if (!hdc)
        return nullptr;
    auto& m = DcWrappers();
    auto it = m.find(hdc);
    if (it != m.end())
        return it->second.dc;
    CDC* w = new CDC;
    w->m_hDC = w->m_hAttribDC = hdc;
    m[hdc] = Entry{w, true};
    return w;
}

// Refuses a null handle or an object that already holds one. An earlier wrapper of the same handle
// is dropped, so FromHandle afterwards returns this object.
BOOL CDC::Attach(HDC hdc)
{
    if (!hdc || m_hDC)
        return FALSE;
    DropDc(hdc, nullptr);
    m_hDC = m_hAttribDC = hdc;
    DcWrappers()[hdc] = Entry{this, false};
    return TRUE;
}

// Gives the handle back without deleting it.
HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (h)
        DropDc(h, this);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

// FALSE when no DC is held; otherwise the handle is detached and deleted.
BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

// A null dc passes a null HDC to ::CreateCompatibleDC.
BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

CPen* CDC::SelectObject(CPen* pen)
{
    return Select<CPen>(m_hDC, pen);
}
CBrush* CDC::SelectObject(CBrush* brush)
{
    return Select<CBrush>(m_hDC, brush);
}
CFont* CDC::SelectObject(CFont* font)
{
    return Select<CFont>(m_hDC, font);
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return Select<CBitmap>(m_hDC, bitmap);
}
CGdiObject* CDC::SelectObject(CGdiObject* obj)
{
    if (!obj)
        return nullptr;
    return Select<CGdiObject>(m_hDC, obj);
}

// The previous object comes back as a plain CGdiObject wrapper, whatever its kind.
CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    if (!stock)
        return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, stock);
    return old ? CGdiObject::FromHandle(old) : nullptr;
}

// The returned origin stays 0, 0 if ::SetWindowOrgEx fails to fill it.
CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    SIZE old{0, 0};
    ::SetWindowExtEx(m_hDC, cx, cy, &old);
    return old;
}

CSize CDC::GetWindowExt() const
{
    SIZE s{0, 0};
    ::GetWindowExtEx(m_hDC, &s);
    return s;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    SIZE old{0, 0};
    ::SetViewportExtEx(m_hDC, cx, cy, &old);
    return old;
}

CSize CDC::GetViewportExt() const
{
    SIZE s{0, 0};
    ::GetViewportExtEx(m_hDC, &s);
    return s;
}

// Sizes scale with the extents but ignore the origins.
void CDC::LPtoDP(LPSIZE size) const
{
    // Window extent 100, viewport extent 200, size 5 gives 10. qint64 keeps the product from
    // overflowing LONG. A zero window extent leaves the size unchanged.
    const CSize we = GetWindowExt(), ve = GetViewportExt();
    if (!size || we.cx == 0 || we.cy == 0)
        return;
    size->cx = static_cast<LONG>(qint64(size->cx) * ve.cx / we.cx);
    size->cy = static_cast<LONG>(qint64(size->cy) * ve.cy / we.cy);
}

void CDC::DPtoLP(LPSIZE size) const
{
    const CSize we = GetWindowExt(), ve = GetViewportExt();
    // The inverse scaling. A zero viewport extent leaves the size unchanged.
    if (!size || ve.cx == 0 || ve.cy == 0)
        return;
    size->cx = static_cast<LONG>(qint64(size->cx) * we.cx / ve.cx);
    size->cy = static_cast<LONG>(qint64(size->cy) * we.cy / ve.cy);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush)
{
    return rgn && brush && ::FillRgn(m_hDC, rgn->m_hObject, brush->m_hObject);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (!rect)
        return;
    CRect r(*rect);
    // Normalising lets negative widths or heights fill the mirrored rectangle; Draw3dRect relies
    // on this.
    r.NormalizeRect();
    ::SetBkColor(m_hDC, color);
    if (HBRUSH brush = ::CreateSolidBrush(color)) {
        ::FillRect(m_hDC, &r, brush);
        ::DeleteObject(brush);
    }
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
                   bottomRight);
}

// For 0, 0, 10, 5: top row x 0..8, left column y 0..3. The right edge (10, 0, 9, 5) normalises to
// column x 9, and the bottom (0, 5, 10, 4) to row y 4. So both far corners take bottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    SIZE s{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, count, &s);
    return s;
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush)
{
    // The low four bits select the object kind and are replaced with DST_ICON; the caller's DSS_
    // state bits are kept. The icon handle travels in lData.
    return ::DrawStateA(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, pt.x, pt.y, size.cx,
                        size.cy, (flags & ~0x000Fu) | DST_ICON);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush)
{
    // A null CBrush becomes a null HBRUSH.
    return DrawState(pt, size, icon, flags, brush ? brush->m_hObject : static_cast<HBRUSH>(nullptr));
}
