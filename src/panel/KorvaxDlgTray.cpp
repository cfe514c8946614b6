// Main window: hiding to the notification area and coming back, the icon's menu, and the
// minimised window's icon.
#include "panel/KorvaxDlg.h"

#include "platform/shell/Menu.h"
#include "platform/shell/TrayIcon.h"
#include "platform/wnd/PaintDC.h"
#include "res/Resource.h"

#include <cstring>

namespace {
constexpr char kTrayTip[] = "Korvax";

NOTIFYICONDATAA TrayIconData(HWND hWnd, HICON hIcon)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(data);
    data.hWnd = hWnd;
    data.uID = CKorvaxDlg::kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    data.hIcon = hIcon;
    std::strncpy(data.szTip, kTrayTip, sizeof(data.szTip) - 1);
    return data;
}
} // namespace

void CKorvaxDlg::HideToTray()
{
    NOTIFYICONDATAA data = TrayIconData(m_hWnd, m_hIcon);
    // Without a notification area a hidden window could never come back: it is minimised instead,
    // and the desktop's own window list restores it. An icon already shown (a second hide) stays.
    if (Shell_NotifyIconA(NIM_ADD, &data) || Shell_NotifyIconA(NIM_MODIFY, &data))
        ShowWindow(SW_HIDE);
    else
        ShowWindow(SW_MINIMIZE);
}

void CKorvaxDlg::RemoveTrayIcon()
{
    NOTIFYICONDATAA data = TrayIconData(m_hWnd, m_hIcon);
    Shell_NotifyIconA(NIM_DELETE, &data);
}

void CKorvaxDlg::OnMinimize()
{
    HideSecondaryWindows();
    HideToTray();
}

void CKorvaxDlg::HideSecondaryWindows()
{
    // Cancelling a modeless window only hides it: it keeps its place for the next time it opens.
    CDialog* const windows[] = {&m_dlgInfo, &m_dlgSetting, &m_dlgBios};
    for (CDialog* dlg : windows)
        if (dlg->m_hWnd)
            dlg->OnCancel();
}

LRESULT CKorvaxDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kTrayIconId)
        return 1;
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONDBLCLK:
        ShowWindow(SW_SHOW);
        RemoveTrayIcon();
        break;
    case WM_RBUTTONUP: {
        CPoint point;
        GetCursorPos(&point);
        SetForegroundWindow();
        CMenu menu;
        menu.LoadMenu(IDR_MENU_TRAY);
        CMenu* popup = menu.GetSubMenu(0);
        const UINT command = popup ? static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                                             point.x, point.y, this))
                                   : 0;
        if (command == ID_TRAY_OPEN) {
            ShowWindow(SW_SHOWNORMAL);
            RemoveTrayIcon();
        } else if (command == ID_TRAY_EXIT) {
            OnOK();
        }
        menu.DestroyMenu();
        break;
    }
    default:
        break;
    }
    return 0;
}

void CKorvaxDlg::OnPaint()
{
    if (!IsIconic()) {
        CBkDialogST::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect rc;
    GetClientRect(&rc);
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    DrawIconEx(dc.GetSafeHdc(), (rc.Width() - cx + 1) / 2, (rc.Height() - cy + 1) / 2, m_hIcon, cx, cy, 0,
               nullptr, DI_NORMAL);
}

HICON CKorvaxDlg::OnQueryDragIcon()
{
    return m_hIcon;
}
