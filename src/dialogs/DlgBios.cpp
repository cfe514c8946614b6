// The BIOS window. The tool reads and writes "backup.rom" in its working folder; that folder is a
// private scratch folder made for each run, so no "backup.rom" is ever left in, or taken from, the
// folder the program happens to run in, and a file there of that name is never overwritten.
#include "dialogs/DlgBios.h"

#include "dialogs/DlgMsg.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/FileOps.h"
#include "platform/os/ModulePath.h"
#include "platform/shell/FileDialog.h"
#include "platform/wnd/WaitCursor.h"
#include "res/Resource.h"

namespace {
constexpr int kWidth = 178;
constexpr int kHeight = 132;
constexpr char kImageName[] = "backup.rom";
constexpr char kToolName[] = "nvflash";
constexpr char kFilter[] = "rom file(*.rom)|*.rom|All File(*.*)|*.*|";
constexpr char kSaveFail[] = "Save BIOS Fail!";
constexpr char kFlashFail[] = "Flash BIOS Fail!";
constexpr char kFlashQuestion[] = "To Flash BIOS May Be Dangerous to Your Card,Will You Continue?";

constexpr CBkDialogST::ControlPlace kPlaces[] = {
    {IDC_BIOS_SAVE, 22, 30, 104, 28}, {IDC_BIOS_FLASH, 22, 60, 106, 30}, {IDOK, 24, 100, 44, 22},
    {IDCANCEL, 84, 100, 70, 22},      {IDC_BIOS_CLOSE, 148, 10, 20, 20},
};
} // namespace

CDlgBios::CDlgBios(CWnd* pParent) : CBkDialogST(IDD_DLG_BIOS, pParent) {}

CDlgBios::~CDlgBios() = default;

std::string CDlgBios::ToolPath()
{
    const std::string exe = os::ExecutablePath();
    const char* sep = os::FindLastSeparator(exe.c_str());
    const std::string folder =
        sep ? exe.substr(0, static_cast<size_t>(sep - exe.c_str()) + 1) : std::string();
    return folder + "BIOS/" + kToolName;
}

void CDlgBios::DoDataExchange(CDataExchange* pDX)
{
    CBkDialogST::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BIOS_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_BIOS_FLASH, m_btnFlash);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_BIOS_CLOSE, m_btnClose);
}

BOOL CDlgBios::OnInitDialog()
{
    CBkDialogST::OnInitDialog();
    StartSkinnedWindow(kWidth, kHeight, m_strAppDir, m_strResourceDir, IDB_BIOS_SKIN);

    m_btnSave.SetIcon(m_strResourceDir + "SaveBiosH.ICO", m_strResourceDir + "SaveBios.ICO");
    m_btnFlash.SetIcon(m_strResourceDir + "FlashBiosH.ICO", m_strResourceDir + "FlashBios.ICO");
    m_btnOK.SetIcon(m_strResourceDir + "YesH.ICO", m_strResourceDir + "Yes.ICO");
    m_btnCancel.SetIcon(m_strResourceDir + "NoH.ICO", m_strResourceDir + "No.ICO");
    m_btnClose.SetIcon(m_strResourceDir + "ExitH.ICO", m_strResourceDir + "Exit.ICO");

    PlaceControls(kPlaces);
    return TRUE;
}

BOOL CDlgBios::OnCmdMsg(UINT id, int code)
{
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_BIOS_SAVE:
            OnSaveBios();
            return TRUE;
        case IDC_BIOS_FLASH:
            OnFlashBios();
            return TRUE;
        case IDC_BIOS_CLOSE:
            OnOK();
            return TRUE;
        default:
            break;
        }
    }
    return CBkDialogST::OnCmdMsg(id, code);
}

int CDlgBios::RunTool(const std::vector<std::string>& args, const std::string& workDir)
{
    CWaitCursor busy;
    return os::RunChildProcess(ToolPath(), args, workDir, m_nToolTimeoutMs) == 0 ? 0 : 1;
}

void CDlgBios::OnSaveBios()
{
    CFileDialog fileDlg(FALSE, "*", "*.*", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, nullptr);
    if (fileDlg.DoModal() != IDOK)
        return;
    const CString chosen = fileDlg.GetPathName();

    os::ScratchDir work;
    if (work.path().empty() || RunTool({kToolName, "--save", kImageName}, work.path()) != 0) {
        CDlgMsg::Show(this, kSaveFail);
        return;
    }
    // The image reaches the chosen file whole or not at all; a file that cannot be written there
    // (a folder without write rights) is told, not lost in silence.
    if (!MoveFileExA(work.file(kImageName).c_str(), chosen,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        CDlgMsg::Show(this, kSaveFail);
}

void CDlgBios::OnFlashBios()
{
    if (CDlgMsg::Show(this, kFlashQuestion) != IDOK)
        return;
    CFileDialog fileDlg(TRUE, "*", "*.*", OFN_EXPLORER, kFilter, nullptr);
    if (fileDlg.DoModal() != IDOK)
        return;
    const CString chosen = fileDlg.GetPathName();

    // The tool only ever sees the copy of the chosen file: when that copy cannot be made, nothing
    // is flashed (never an older image lying about).
    os::ScratchDir work;
    if (work.path().empty() || !CopyFileA(chosen, work.file(kImageName).c_str(), TRUE) ||
        RunTool({kToolName, kImageName, "-A", "-4", "-5", "-6"}, work.path()) != 0)
        CDlgMsg::Show(this, kFlashFail);
    // The scratch folder and its copy go here, after a failure too.
}
