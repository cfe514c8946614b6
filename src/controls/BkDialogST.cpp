// Skinned dialog background, shape and drag.
#include "controls/BkDialogST.h"

#include "app/AppDir.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ScopedSelect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>

CBkDialogST::CBkDialogST(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_hNullBrush(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)))
{
}

CBkDialogST::~CBkDialogST()
{
    if (m_hBkBitmap)
        DeleteObject(m_hBkBitmap);
}

int CBkDialogST::SetBitmap(HBITMAP hBitmap)
{
    if (m_hBkBitmap) {
        DeleteObject(m_hBkBitmap);
        m_hBkBitmap = nullptr;
    }
    m_nBkWidth = 0;
    m_nBkHeight = 0;
    if (hBitmap) {
        BITMAP bm{};
        if (!GetObjectA(hBitmap, sizeof(bm), &bm)) {
            DeleteObject(hBitmap);
            return 1;
        }
        m_hBkBitmap = hBitmap;
        m_nBkWidth = bm.bmWidth;
        m_nBkHeight = bm.bmHeight;
    }
    Invalidate(TRUE);
    return 0;
}

void CBkDialogST::CreateRegionFromBitmap(UINT nBitmapId)
{
    // The skins never change while the program runs: each shape is built from its bitmap once and
    // kept, and every window (a dialog opened again, a second main window) gets its own copy.
    static std::map<UINT, HRGN> shapes;
    if (auto it = shapes.find(nBitmapId); it != shapes.end()) {
        HRGN copy = CreateRectRgn(0, 0, 0, 0);
        if (CombineRgn(copy, it->second, nullptr, RGN_COPY) != ERROR) {
            SetWindowRgn(copy, TRUE); // the window owns the region from here on
            return;
        }
        DeleteObject(copy);
    }
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(nBitmapId));
    if (!bitmap)
        return; // the window keeps its rectangular shape
    BITMAP bm{};
    GetObjectA(bitmap, sizeof(bm), &bm);
    // Every pixel in one read, rows top-down, rather than a GetPixel call for each (a quarter of a
    // million for the main window's skin).
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Filled by the read, so left uninitialised.
    const size_t count =
        static_cast<size_t>(std::max(0, bm.bmWidth)) * static_cast<size_t>(std::max(0, bm.bmHeight));
    std::unique_ptr<RGBQUAD[]> pixels(count ? new (std::nothrow) RGBQUAD[count] : nullptr);
    const bool read = pixels && GetDIBits(mem, bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels.get(), &info,
                                          DIB_RGB_COLORS) == bm.bmHeight;
    DeleteObject(bitmap);
    if (!read)
        return; // the window keeps its rectangular shape

    // Each pixel's colour compared as one word (the unused fourth byte masked off), in whatever
    // order the machine keeps the bytes: a quarter of a million comparisons for the main window.
    auto word = [](const RGBQUAD& q) {
        std::uint32_t w;
        std::memcpy(&w, &q, sizeof(w));
        return w;
    };
    const std::uint32_t colourMask = word(RGBQUAD{0xFF, 0xFF, 0xFF, 0});
    const std::uint32_t keyWord =
        word(RGBQUAD{GetBValue(kSkinKeyColour), GetGValue(kSkinKeyColour), GetRValue(kSkinKeyColour), 0});
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < bm.bmHeight; ++y) {
        const RGBQUAD* row = &pixels[static_cast<size_t>(y) * static_cast<size_t>(bm.bmWidth)];
        auto isKey = [&](int x) { return (word(row[x]) & colourMask) == keyWord; };
        int x = 0;
        while (x < bm.bmWidth) {
            while (x < bm.bmWidth && isKey(x))
                ++x;
            const int x0 = x;
            while (x < bm.bmWidth && !isKey(x))
                ++x;
            if (x > x0) {
                HRGN run = CreateRectRgn(x0, y, x, y + 1);
                CombineRgn(region, region, run, RGN_OR);
                DeleteObject(run);
            }
        }
    }
    HRGN kept = CreateRectRgn(0, 0, 0, 0);
    if (CombineRgn(kept, region, nullptr, RGN_COPY) != ERROR)
        shapes.emplace(nBitmapId, kept);
    else
        DeleteObject(kept);
    SetWindowRgn(region, TRUE); // the window owns the region from here on
}

void CBkDialogST::ApplySkin(UINT nBitmapId)
{
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, MAKEINTRESOURCEA(nBitmapId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    BITMAP bm{};
    if (bitmap && GetObjectA(bitmap, sizeof(bm), &bm))
        SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
    SetBitmap(bitmap);
    CreateRegionFromBitmap(nBitmapId);
    m_bDragAnywhere = true;
}

void CBkDialogST::StartSkinnedWindow(int width, int height, CString& strAppDir, CString& strResourceDir,
                                     UINT nBitmapId)
{
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    strAppDir = GetWindowAppDir(m_hWnd).c_str();
    strResourceDir = strAppDir + "/Resource/";
    ApplySkin(nBitmapId);
}

BOOL CBkDialogST::OnEraseBkgnd(CDC* pDC)
{
    const BOOL result = CDialog::OnEraseBkgnd(pDC);
    if (!m_hBkBitmap || !pDC || m_nBkWidth <= 0 || m_nBkHeight <= 0)
        return result;
    CRect client;
    GetClientRect(&client);
    HDC target = pDC->GetSafeHdc();
    // Only the part being repainted is composed: a clock tick repaints a few small rectangles,
    // not the whole skin.
    CRect clip, box;
    if (pDC->GetClipBox(&clip) == ERROR || !box.IntersectRect(clip, client))
        return result;

    // The usual case, a skin the size of the window: the box lies within one tile and is copied
    // straight from it.
    const int firstX = box.left / m_nBkWidth * m_nBkWidth;
    const int firstY = box.top / m_nBkHeight * m_nBkHeight;
    if (box.right <= firstX + m_nBkWidth && box.bottom <= firstY + m_nBkHeight) {
        CDC tile;
        tile.CreateCompatibleDC(pDC);
        CScopedSelect selectTile(tile, m_hBkBitmap);
        BitBlt(target, box.left, box.top, box.Width(), box.Height(), tile, box.left - firstX,
               box.top - firstY, SRCCOPY);
        return result;
    }

    // Compose off-screen, then one block copy, so the skin never flickers.
    CDC compose, tile;
    compose.CreateCompatibleDC(pDC);
    tile.CreateCompatibleDC(pDC);
    CBitmap image;
    image.Attach(CreateCompatibleBitmap(target, box.Width(), box.Height()));
    CScopedSelect selectImage(compose, image);
    const CRect area(0, 0, box.Width(), box.Height());
    FillRect(compose, &area, CBrush(GetBkColor(target)));
    {
        CScopedSelect selectTile(tile, m_hBkBitmap);
        // The tiles that meet the box, placed where they lie on the client.
        for (int y = firstY; y < box.bottom; y += m_nBkHeight)
            for (int x = firstX; x < box.right; x += m_nBkWidth)
                BitBlt(compose, x - box.left, y - box.top, m_nBkWidth, m_nBkHeight, tile, 0, 0, SRCCOPY);
    }
    BitBlt(target, box.left, box.top, box.Width(), box.Height(), compose, 0, 0, SRCCOPY);
    return result;
}

void CBkDialogST::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_hBkBitmap)
        Invalidate(TRUE);
}

void CBkDialogST::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bDragAnywhere)
        SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0); // as if the title bar had been grabbed
    CDialog::OnLButtonDown(nFlags, point);
}

HBRUSH CBkDialogST::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (m_bTransparentStatics && nCtlColor == CTLCOLOR_STATIC && pWnd) {
        char className[256] = {};
        GetClassNameA(pWnd->m_hWnd, className, 255);
        if (std::strcmp(className, "msctls_trackbar32") == 0)
            return brush;
        pDC->SetBkMode(TRANSPARENT);
        return m_hNullBrush;
    }
    return brush;
}
