// Dialog creation from templates, modal loops and the dialog manager's keys.
#include "platform/wnd/Dialog.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Gdi.h"
#include "platform/wnd/DialogTemplate.h"
#include "platform/wnd/ModalHook.h"
#include "platform/wnd/NativeWindow.h"
#include "platform/wnd/Placement.h"
#include "platform/wnd/Static.h"
#include "platform/wnd/WinApp.h"
#include "platform/wnd/WndFactory.h"
#include "platform/wnd/WndInternal.h"

#include <QEventLoop>
#include <algorithm>
#include <cstring>
#include <map>

namespace wnd {
namespace {
// A function-local static is built on first use, so templates can be registered from any
// translation unit regardless of static initialisation order.
std::map<UINT, DialogTemplate>& Templates()
{
    static std::map<UINT, DialogTemplate> templates;
    return templates;
}
} // namespace

void RegisterDialogTemplate(const DialogTemplate& tmpl)
{
    // Registering an id again overwrites the earlier template.
    Templates()[tmpl.id] = tmpl;
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto it = Templates().find(id);
    // std::map nodes do not move, so the pointer stays valid as other templates are added.
    return it == Templates().end() ? nullptr : &it->second;
}
} // namespace wnd

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    // The window goes before the font, so no control is left holding a deleted font handle.
    if (m_hWnd)
        DestroyWindow();
    DestroyDialogFont();
}

void CDialog::DestroyDialogFont()
{
    if (m_hDialogFont) {
        DeleteObject(m_hDialogFont);
        m_hDialogFont = nullptr;
    }
}

BOOL CDialog::CreateFromTemplate(CWnd* parent)
{
    const DialogTemplate* tmpl = wnd::FindDialogTemplate(m_nIDTemplate);
    // A dialog whose window already exists is not created again; DoModal relies on destroying its
    // window after each run.
    if (!tmpl || m_hWnd)
        return FALSE;
    // Reset before the controls are read, so a template without a BS_DEFPUSHBUTTON falls back to
    // IDOK; when several have it, the last one wins.
    m_nDefId = IDOK;
    // WS_VISIBLE and WS_CHILD are stripped so the dialog starts hidden as a top-level window, and
    // is placed and initialised before Create or DoModal shows it.
    if (!CreateEx(tmpl->exStyle, "#32770", tmpl->caption.c_str(), tmpl->style & ~WS_VISIBLE & ~WS_CHILD,
                  tmpl->rect, parent, 0))
        return FALSE;

    DestroyDialogFont();
    LOGFONTA lf{};
    // For 8 points: (768 + 36) / 72 = 11, so -11; for 9 points: 900 / 72 = 12 after truncation.
    // The negative height asks for that character height.
    lf.lfHeight = -((tmpl->fontPoints * 96 + 36) / 72); // points to pixels at 96 per inch, rounded
    // lf was zeroed, and copying at most LF_FACESIZE - 1 bytes keeps the last byte zero, so the
    // face name stays terminated.
    std::strncpy(lf.lfFaceName, tmpl->fontFace.c_str(), LF_FACESIZE - 1);
    m_hDialogFont = CreateFontIndirectA(&lf);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hDialogFont), FALSE);

    for (const ControlTemplate& ct : tmpl->controls) {
        CWnd* ctl = wnd::CreateDefaultObject(ct.className.c_str());
        WndAccess::LayerOwned(ctl) = true;
        ctl->CreateEx(0, ct.className.c_str(), ct.text.c_str(), ct.style | WS_CHILD, ct.rect, this, ct.id);
        ctl->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hDialogFont), FALSE);
        // Only bitmap statics with an image id get one loaded.
        if (ct.imageId && (ct.style & SS_TYPEMASK) == SS_BITMAP)
            ctl->SendMessage(STM_SETIMAGE, 0,
                             reinterpret_cast<LPARAM>(LoadBitmapA(nullptr, MAKEINTRESOURCEA(ct.imageId))));
        if (std::strcmp(ct.className.c_str(), "Button") == 0 && (ct.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            m_nDefId = ct.id;
    }

    if (tmpl->style & DS_CENTER) {
        // On the owner, or on the primary screen when it has none or it is not shown (as the
        // class library centres a dialog); kept inside the work area of the owner's screen.
        RECT area = wnd::PrimaryWorkArea();
        RECT around = area;
        if (CWnd* owner = GetOwner(); owner && owner->IsWindowVisible() && !owner->IsIconic()) {
            owner->GetWindowRect(&around);
            area = wnd::WorkAreaOf(around);
        }
        const int w = tmpl->rect.Width(), h = tmpl->rect.Height();
        // For an owner from x = 100 to 900 and a 300-pixel dialog: 100 + (800 - 300) / 2 = 350.
        int x = around.left + (around.right - around.left - w) / 2;
        int y = around.top + (around.bottom - around.top - h) / 2;
        // min before max: a dialog wider than the work area keeps its left edge on the area's left
        // edge.
        x = std::max(area.left, std::min(x, area.right - w));
        y = std::max(area.top, std::min(y, area.bottom - h));
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    } else if (!parent && tmpl->rect.left == 0 && tmpl->rect.top == 0) {
        // A window of its own whose template gives it no place comes up in the middle of the
        // primary screen, not in its corner: where no window manager places windows, nothing
        // else would. The program may still move it before it shows.
        const RECT area = wnd::PrimaryWorkArea();
        // The max with 0 keeps an oversized dialog at the area's top-left rather than beyond it.
        const int x = area.left + std::max(0, (area.right - area.left - tmpl->rect.Width()) / 2);
        const int y = area.top + std::max(0, (area.bottom - area.top - tmpl->rect.Height()) / 2);
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // WindowProc routes WM_INITDIALOG to OnInitDialog; a nonzero answer asks for the default
    // focus, while zero leaves whatever focus the handler set.
    if (SendMessage(WM_INITDIALOG, 0, 0)) {
        // The dialog manager gives the focus to the first tab stop.
        if (CWnd* first = GetNextDlgTabItem(nullptr))
            first->SetFocus();
        else
            SetFocus();
    }
    // The WM_INITDIALOG handler may have destroyed the window, so success is judged by whether it
    // still exists.
    return m_hWnd != nullptr;
}

CWnd* CDialog::ModalOwner() const
{
    // The parent's top-level window; without a parent, the application's main window, as the
    // class library chooses it (never the dialog itself).
    CWnd* owner = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->GetTopLevelParent() : nullptr;
    // The main window is the fallback only when no parent was given; a parent without a window
    // gives no owner.
    if (!owner && !m_pParentWnd)
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd && app->m_pMainWnd != this)
            owner = app->m_pMainWnd->m_hWnd ? app->m_pMainWnd->GetTopLevelParent() : nullptr;
    return owner;
}

INT_PTR CDialog::DoModal()
{
    m_bEndRequested = false;
    // -1 is what DoModal returns when the loop ends without EndDialog, such as when the window is
    // destroyed.
    m_nModalResult = -1;
    // Only the owner is disabled while the dialog runs; every other window keeps working.
    const HWND focusBefore = ::GetFocus();
    CWnd* owner = ModalOwner();
    const HWND ownerH = owner ? owner->m_hWnd : nullptr;
    // An owner that was already disabled, as under another modal dialog, is left as it is and not
    // re-enabled at the end.
    const bool disableOwner = owner && owner->IsWindowEnabled();
    if (disableOwner)
        owner->EnableWindow(FALSE);
    if (!CreateFromTemplate(owner)) {
        // The owner's handle was saved first, so an owner destroyed in the meantime is not
        // touched.
        if (disableOwner && IsWindow(ownerH))
            owner->EnableWindow(TRUE);
        return -1;
    }
    // EndDialog called during OnInitDialog skips both the answer hook and the loop.
    if (!m_bEndRequested) {
        std::string text;
        for (CWnd* c : GetChildren()) {
            if (std::strcmp(c->GetWndClassName(), "Static") == 0 && c->GetWindowTextLength() > 0) {
                CString t;
                c->GetWindowText(t);
                if (!text.empty())
                    text += "\n";
                text += t.GetString();
            }
        }
        // The texts of the static controls, one per line, and the default button id go to
        // AnswerModal; any answer other than kRunInteractively ends the dialog with that result.
        const int answer =
            wnd::AnswerModal(wnd::ModalRequest{this, text, false, static_cast<int>(LOWORD(GetDefID()))});
        if (answer != wnd::kRunInteractively)
            EndDialog(answer);
    }
    if (!m_bEndRequested && m_hWnd) {
        ShowWindow(SW_SHOW);
        SetForegroundWindow();
        QEventLoop loop;
        // EndDialog and WM_DESTROY exit the loop through m_pLoop, and IsModalRunning reads it.
        m_pLoop = &loop;
        loop.exec();
        m_pLoop = nullptr;
    }
    // Read before the window is destroyed, since teardown messages could still reach handlers.
    const int result = m_nModalResult;
    // The owner is enabled again before the dialog goes, and the focus returns to the control
    // that had it when the dialog started (or to the owner's first tab stop).
    if (disableOwner && IsWindow(ownerH))
        owner->EnableWindow(TRUE);
    if (IsWindow(ownerH))
        WndAccess::RestoreFocus(owner, focusBefore);
    else if (CWnd* before = FromHandle(focusBefore))
        WndAccess::RestoreFocus(before->GetTopLevelParent(), focusBefore);
    // Destroying the window lets the same object run DoModal again.
    if (m_hWnd)
        DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    // Looked up only for WS_VISIBLE, which CreateFromTemplate strips from the window's style.
    const DialogTemplate* tmpl = wnd::FindDialogTemplate(nIDTemplate);
    if (!CreateFromTemplate(pParentWnd))
        return FALSE;
    if (tmpl && (tmpl->style & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEndRequested = true;
    // A modal dialog only leaves its loop here, and DoModal destroys it; a modeless one is merely
    // hidden and keeps its window.
    if (m_pLoop)
        m_pLoop->exit(0);
    else if (m_hWnd)
        ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed validation keeps the dialog open with the controls as they are.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    // FALSE when any DDX call in DoDataExchange set m_bFailed, such as an int field whose text is
    // not a whole number.
    return !dx.m_bFailed;
}

BOOL CDialog::OnCmdMsg(UINT id, int code)
{
    // Only clicks of IDOK and IDCANCEL are handled; anything else returns FALSE so it is handled
    // elsewhere.
    if (code != BN_CLICKED)
        return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    // A modal dialog destroyed while it runs (its owner went) ends its loop.
    if (message == WM_DESTROY && m_pLoop)
        m_pLoop->exit(0);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        HBRUSH brush =
            reinterpret_cast<HBRUSH>(SendMessage(WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(m_hWnd)));
        CRect rc;
        GetClientRect(&rc);
        if (dc && brush)
            ::FillRect(dc->GetSafeHdc(), &rc, brush);
        return 1;
    }
    case WM_CLOSE:
        // Closing goes through the same WM_COMMAND path as a Cancel click, so overrides of
        // OnCancel see it too.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case DM_GETDEFID:
        // The id is in the low word and DC_HASDEFID in the high word, the layout GetDefID also
        // returns.
        return MAKELONG(static_cast<WORD>(m_nDefId), DC_HASDEFID);
    case DM_SETDEFID:
        m_nDefId = static_cast<UINT>(wParam);
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CDialog::SetDefID(UINT id)
{
    // Sent as a message rather than stored directly, so a window procedure handling DM_SETDEFID
    // sees the change.
    SendMessage(DM_SETDEFID, id, 0);
}

DWORD CDialog::GetDefID() const
{
    return MAKELONG(static_cast<WORD>(m_nDefId), DC_HASDEFID);
}

void CDialog::NextDlgCtrl()
{
    // FALSE walks forward through the tab stops and TRUE backward; GotoDlgCtrl ignores a null
    // result.
    GotoDlgCtrl(GetNextDlgTabItem(GetFocus(), FALSE));
}

void CDialog::PrevDlgCtrl()
{
    GotoDlgCtrl(GetNextDlgTabItem(GetFocus(), TRUE));
}

void CDialog::GotoDlgCtrl(CWnd* ctl)
{
    if (ctl)
        ctl->SetFocus();
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return IsDialogMessage(msg);
}

BOOL CDialog::IsDialogMessage(MSG* msg)
{
    // Only key-downs are dialog keys; key-ups and characters pass through.
    if (!msg || msg->message != WM_KEYDOWN || !m_hWnd)
        return FALSE;
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    // Keys aimed at windows outside this dialog are not taken, even while it runs modally.
    if (!target || (target != this && target->GetTopLevelParent() != this))
        return FALSE;
    const UINT code =
        static_cast<UINT>(target->SendMessage(WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
    // A control that wants every key, such as a multiline edit, keeps Tab, Enter and Escape.
    if (code & DLGC_WANTALLKEYS)
        return FALSE;
    switch (msg->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return FALSE;
        // GetKeyState is negative while the high bit 0x8000 is set, meaning Shift is held.
        if (GetKeyState(VK_SHIFT) < 0)
            PrevDlgCtrl();
        else
            NextDlgCtrl();
        return TRUE;
    case VK_RETURN: {
        // A focused push button answers Enter itself; otherwise the default button does.
        UINT id = LOWORD(GetDefID());
        HWND from = nullptr;
        if (target != this && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            id = static_cast<UINT>(target->GetDlgCtrlID());
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) {
            // Enter on a disabled button is swallowed and sends no command.
            if (!button->IsWindowEnabled())
                return TRUE;
            from = button->m_hWnd;
        }
        // Without a control of that id, the command is still sent with no sender handle.
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(from));
        return TRUE;
    }
    case VK_ESCAPE: {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        // Escape always sends IDCANCEL, even when the dialog has no Cancel button.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
        return TRUE;
    }
    default:
        return FALSE;
    }
}
