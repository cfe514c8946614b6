// Main window: opening the information, settings and BIOS windows beside it, and remembering where
// it is.
#include "panel/KorvaxDlg.h"

#include "platform/wnd/Placement.h"
#include "res/Resource.h"

namespace {
constexpr int kInfoWidth = 305;  // the information window opens flush to the main window's left
constexpr int kBiosHeight = 132; // the BIOS window opens flush with the main window's bottom
constexpr int kSideDialogDrop = 36;

// Creates the window without an owner on its first opening and puts it at (x, y), beside the main
// window `beside`, or as near as the main window's screen allows: a window that would stand off the
// screen goes to the main window's other side, or else is moved just inside. Afterwards it is only
// shown again, wherever the user left it.
void OpenSecondary(CDialog& dlg, UINT templateId, int x, int y, const CWnd& beside)
{
    if (!dlg.m_hWnd) {
        if (!dlg.Create(templateId, nullptr))
            return;
        CRect size, owner;
        dlg.GetWindowRect(&size);
        beside.GetWindowRect(&owner);
        const CRect wanted(x, y, x + size.Width(), y + size.Height());
        const POINT at = wnd::KeepBesideInWorkArea(wanted, owner, wnd::WorkAreaOf(owner));
        dlg.SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    dlg.ShowWindow(SW_SHOW);
}
} // namespace

void CKorvaxDlg::OnInfo()
{
    OpenSecondary(m_dlgInfo, IDD_DLG_INFO, m_nWndLeft - kInfoWidth, m_nDlgTop, *this);
}

void CKorvaxDlg::OnSetting()
{
    OpenSecondary(m_dlgSetting, IDD_DLG_SETTING, m_nWndRight, m_nDlgTop, *this);
}

void CKorvaxDlg::OnUpdateBios()
{
    OpenSecondary(m_dlgBios, IDD_DLG_BIOS, m_nWndRight, m_nWndBottom - kBiosHeight, *this);
}

void CKorvaxDlg::OnMove(int x, int y)
{
    CBkDialogST::OnMove(x, y);
    CRect rc;
    GetWindowRect(&rc);
    m_nWndLeft = rc.left;
    m_nWndRight = rc.right;
    m_nWndBottom = rc.bottom;
    m_nDlgTop = rc.top + kSideDialogDrop;
}
