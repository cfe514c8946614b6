// CWnd painting requests: invalidation, immediate repaints, device contexts outside a paint and
// the window shape.
#include "platform/wnd/Wnd.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/QtBridge.h"
#include "platform/wnd/NativeWindow.h"
#include "platform/wnd/PaintDC.h"

#include <QGuiApplication>

// ---- painting -----------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL)
{
    if (m_native)
        m_native->update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL)
{
    if (!m_native)
        return;
    if (rect)
        m_native->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else
        m_native->update();
}

void CWnd::UpdateWindow()
{
    if (m_native && m_native->isVisible())
        m_native->repaint();
}

BOOL CWnd::RedrawWindow(const RECT* rect, CRgn*, UINT flags)
{
    if (!m_native)
        return FALSE;
    if (flags & RDW_INVALIDATE)
        InvalidateRect(rect, flags & RDW_ERASE);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow();
    return TRUE;
}

void CWnd::SetPaintsWholeClient(bool whole)
{
    if (m_native)
        m_native->setAttribute(Qt::WA_OpaquePaintEvent, whole);
}

CDC* CWnd::GetDC()
{
    // Drawing outside a paint reaches a scratch image of the client size.
    auto* dc = new CClientDC(this);
    return dc;
}

int CWnd::ReleaseDC(CDC* dc)
{
    delete dc;
    return 1;
}

int CWnd::SetWindowRgn(HRGN rgn, BOOL redraw)
{
    if (!m_native)
        return 0;
    if (m_hRgn)
        DeleteObject(m_hRgn);
    m_hRgn = rgn;
    // The layer hit-tests against the region itself; the platform's mask only matters where
    // there is a real screen (the offscreen platform has none and would complain).
    if (QGuiApplication::platformName() != "offscreen") {
        // A Wayland compositor takes a window's mask for its input only: what lies outside the
        // region is painted transparent instead (the window's own surface must have an alpha
        // channel, so this has to be known before the window first shows).
        if (rgn && !m_hParent && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            m_native->setAttribute(Qt::WA_TranslucentBackground);
        if (rgn)
            m_native->setMask(gdi::RegionOf(rgn));
        else
            m_native->clearMask();
    }
    if (redraw)
        Invalidate();
    return 1;
}
