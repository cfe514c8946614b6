// CDC: the class library's device context, over the drawing layer's HDC. Objects returned by
// SelectObject and FromHandle are the attached objects, or wrappers that live as long as their
// handles; the caller never deletes them.
#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Geometry.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Rgn.h"

// Non-copyable: the destructor deletes the held DC, so two copies would delete one handle twice.
class CDC
{
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Attach, FromHandle and Detach always set m_hAttribDC equal to m_hDC.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    operator HDC() const { return m_hDC; }
    // nullptr when no DC is held, as after Detach or DeleteDC.
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC hdc);
    // FALSE for a null handle or when a DC is already held.
    BOOL Attach(HDC hdc); // takes ownership: the destructor deletes the DC
    // Returns the handle and leaves it undeleted; the object then holds nothing.
    HDC Detach();
    virtual BOOL DeleteDC();
    BOOL CreateCompatibleDC(CDC* dc);
    // Always FALSE: no DC here prints.
    BOOL IsPrinting() const { return FALSE; }

    // Objects
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Any GDI object. A null obj returns nullptr without touching the DC.
    CGdiObject* SelectObject(CGdiObject* obj);
    CGdiObject* SelectStockObject(int index);

    // Attributes
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    // Returns the previous colour, as SetTextColor does.
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }

    // Coordinates
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    // Returns the previous origin.
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    // Returns the previous extent; in MM_TEXT the call is ignored.
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const;
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const;
    // Points go through the full mapping, origins included.
    void LPtoDP(LPPOINT pts, int count = 1) const { ::LPtoDP(m_hDC, pts, count); }
    // The rectangle is read as two POINTs, its top-left and bottom-right corners.
    void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    // Sizes scale with the extents only; origins do not move them.
    void LPtoDP(LPSIZE size) const;
    void DPtoLP(LPPOINT pts, int count = 1) const { ::DPtoLP(m_hDC, pts, count); }
    void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void DPtoLP(LPSIZE size) const;

    // In logical coordinates, covering the DC's whole drawing area.
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }

    // Lines and shapes
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // The end point is not drawn and becomes the current position.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
    // A null brush reaches ::FillRect as a null HBRUSH.
    void FillRect(LPCRECT rect, CBrush* brush)
    {
        ::FillRect(m_hDC, rect, brush ? brush->m_hObject : nullptr);
    }
    void FrameRect(LPCRECT rect, CBrush* brush)
    {
        ::FrameRect(m_hDC, rect, brush ? brush->m_hObject : nullptr);
    }
    BOOL FillRgn(CRgn* rgn, CBrush* brush);
    // Fills with a colour through the background colour, which stays set to it afterwards.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    // cx or cy may be negative: the rectangle is normalised before filling.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    // One-pixel frame: top and left edges in topLeft, bottom and right edges in bottomRight.
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }

    // Text
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format)
    {
        return ::DrawTextA(m_hDC, text, count, rect, format);
    }
    // Count -1 draws up to the terminating zero.
    int DrawText(LPCSTR text, LPRECT rect, UINT format) { return ::DrawTextA(m_hDC, text, -1, rect, format); }
    BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
    BOOL TextOut(int x, int y, LPCSTR text) { return ::TextOutA(m_hDC, x, y, text, -1); }
    CSize GetTextExtent(LPCSTR text, int count) const;
    // Measures up to the terminating zero.
    CSize GetTextExtent(LPCSTR text) const { return GetTextExtent(text, -1); }

    // Pixels and blocks
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop)
    {
        // A null source passes a null HDC.
        return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, scx, scy, rop);
    }

    // Icons and states
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush);
    // The brush plays no part when drawing an icon.
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush = nullptr);
};
