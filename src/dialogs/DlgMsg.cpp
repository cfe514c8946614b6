// The skinned message dialog.
#include "dialogs/DlgMsg.h"

#include "res/Resource.h"
#include "res/SkinText.h"

#include <cstring>

namespace {
constexpr int kWidth = 351;
constexpr int kHeight = 127;
// The message area holds four lines of this height, which fits the longest notice.
constexpr int kMessageFontPixels = 12;
} // namespace

CDlgMsg::CDlgMsg(CWnd* pParent) : CBkDialogST(IDD_DLG_MSG, pParent) {}

CDlgMsg::~CDlgMsg() = default;

INT_PTR CDlgMsg::Show(CWnd* pParent, const char* text)
{
    CDlgMsg dlg(pParent);
    dlg.SetMessage(text);
    return dlg.DoModal();
}

void CDlgMsg::DoDataExchange(CDataExchange* pDX)
{
    CBkDialogST::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnYes);
    DDX_Control(pDX, IDCANCEL, m_btnNo);
    DDX_Text(pDX, IDC_MSG_TEXT, m_strMessage);
}

BOOL CDlgMsg::OnInitDialog()
{
    CBkDialogST::OnInitDialog();
    StartSkinnedWindow(kWidth, kHeight, m_strAppDir, m_strResourceDir, IDB_MSG_SKIN);

    m_btnYes.MoveWindow(94, 83, 72, 26, TRUE);
    m_btnNo.MoveWindow(212, 83, 72, 26, TRUE);
    if (CWnd* text = GetDlgItem(IDC_MSG_TEXT))
        text->MoveWindow(93, 17, 242, 65, TRUE);

    m_btnYes.SetIcon(m_strResourceDir + "WarningYesH.ico", m_strResourceDir + "WarningYes.ico");
    m_btnNo.SetIcon(m_strResourceDir + "WarningNoH.ico", m_strResourceDir + "WarningNo.ico");

    // The font lives as long as the dialog, so the message keeps it for every paint.
    LOGFONTA lf{};
    lf.lfHeight = -kMessageFontPixels;
    std::strncpy(lf.lfFaceName, kSkinFontFace, LF_FACESIZE - 1);
    m_fontMessage.DeleteObject();
    m_fontMessage.CreateFontIndirect(&lf);
    if (CWnd* text = GetDlgItem(IDC_MSG_TEXT))
        text->SetFont(&m_fontMessage);
    return TRUE;
}

HBRUSH CDlgMsg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CBkDialogST::OnCtlColor(pDC, pWnd, nCtlColor);
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_MSG_TEXT)
        pDC->SetTextColor(RGB(200, 200, 200));
    return brush;
}
