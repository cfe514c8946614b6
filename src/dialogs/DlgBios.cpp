// The BIOS window. The tool reads and writes "backup.rom" in its working folder; that folder is a
// private scratch folder made for each run, so no "backup.rom" is ever left in, or taken from, the
// folder the program happens to run in, and a file there of that name is never overwritten.
#include "dialogs/DlgBios.h"

#include "dialogs/DlgMsg.h"
#include "gpu/GpuControl.h"
#include "platform/os/Clock.h"
#include "platform/os/ConfigLocation.h"
#include "platform/os/FileOps.h"
#include "platform/os/ModulePath.h"
#include "platform/shell/FileDialog.h"
#include "res/Resource.h"
#include "res/SkinText.h"

#include <cstdio>
#include <sys/stat.h>

namespace {
constexpr int kWidth = 178;
constexpr int kHeight = 132;
constexpr char kImageName[] = "backup.rom";
constexpr char kToolName[] = "nvflash";
constexpr char kFilter[] = "rom file(*.rom)|*.rom|All File(*.*)|*.*|";
constexpr char kSaveFail[] = "Save BIOS Fail!";
constexpr char kFlashFail[] = "Flash BIOS Fail!";
constexpr char kSaveDone[] = "Save BIOS Success!";
constexpr char kFlashDone[] = "Flash BIOS Success!\nRestart the computer to use the new BIOS.";
constexpr char kFlashQuestion[] = "To Flash BIOS May Be Dangerous to Your Card,Will You Continue?";
// The tool's own words are cut to what the message dialog's lines hold.
constexpr size_t kReasonMax = 150;

// The running tool's line, in the skin's lit orange, right of the window's title.
constexpr int kStatusFontSize = 10;
constexpr COLORREF kStatusColour = RGB(255, 140, 0);

constexpr CBkDialogST::ControlPlace kPlaces[] = {
    {IDC_BIOS_SAVE, 22, 30, 104, 28}, {IDC_BIOS_FLASH, 22, 60, 106, 30}, {IDOK, 24, 100, 44, 22},
    {IDCANCEL, 84, 100, 70, 22},      {IDC_BIOS_CLOSE, 148, 10, 20, 20}, {IDC_BIOS_STATUS, 87, 11, 60, 14},
};

std::string Folder(const std::string& path)
{
    const char* sep = os::FindLastSeparator(path.c_str());
    return sep ? path.substr(0, static_cast<size_t>(sep - path.c_str()) + 1) : std::string();
}

// The folders the tool is looked for in before the PATH: the program's own, then the user's.
std::vector<std::string> ToolFolders()
{
    std::vector<std::string> folders = {Folder(os::ExecutablePath()) + "BIOS"};
    const std::string data = os::UserDataHome();
    if (!data.empty())
        folders.push_back(data + "/korvax/BIOS");
    return folders;
}

} // namespace

CDlgBios::CDlgBios(CWnd* pParent) : CBkDialogST(IDD_DLG_BIOS, pParent) {}

CDlgBios::~CDlgBios()
{
    // A save only reads the card: it may be ended with the window. A flash is waited for (by the
    // tool's object, which goes after this body), and whoever watches standard error learns why the
    // program has not ended yet.
    if (m_job == Job::Save)
        m_child.Kill();
    else if (m_job == Job::Flash)
        std::fprintf(stderr, "korvax: waiting for %s to finish writing the BIOS\n", kToolName);
}

std::string CDlgBios::ToolPath()
{
    return os::FindProgram(kToolName, ToolFolders());
}

std::vector<std::string> CDlgBios::ToolArguments(std::vector<std::string> args) const
{
    if (m_pGpuControl && m_pGpuControl->m_nGpuCount > 1)
        args.insert(args.begin() + 1, "--index=" + std::to_string(m_pGpuControl->m_nCurGpu));
    return args;
}

void CDlgBios::DoDataExchange(CDataExchange* pDX)
{
    CBkDialogST::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BIOS_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_BIOS_FLASH, m_btnFlash);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_BIOS_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_BIOS_STATUS, m_lblStatus);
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
    m_lblStatus.SetFontName(kSkinFontFace).SetFontSize(kStatusFontSize).SetTextColor(kStatusColour);
    m_lblStatus.SetWindowText("");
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

void CDlgBios::OnSaveBios()
{
    if (IsToolRunning())
        return;
    CFileDialog fileDlg(FALSE, "*", "*.*", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, nullptr);
    if (fileDlg.DoModal() != IDOK)
        return;
    m_strChosen = fileDlg.GetPathName().GetString();
    StartTool(Job::Save, {kToolName, "--save", kImageName});
}

void CDlgBios::OnFlashBios()
{
    if (IsToolRunning())
        return;
    if (CDlgMsg::Show(this, kFlashQuestion) != IDOK)
        return;
    CFileDialog fileDlg(TRUE, "*", "*.*", OFN_EXPLORER, kFilter, nullptr);
    if (fileDlg.DoModal() != IDOK)
        return;
    m_strChosen = fileDlg.GetPathName().GetString();
    StartTool(Job::Flash, {kToolName, kImageName, "-A", "-4", "-5", "-6"});
}

bool CDlgBios::StartTool(Job job, const std::vector<std::string>& args)
{
    const char* fail = job == Job::Save ? kSaveFail : kFlashFail;
    m_strTool = ToolPath();
    if (m_strTool.empty()) {
        const std::vector<std::string> folders = ToolFolders();
        Tell(std::string(fail) + "\n" + kToolName + " was not found in " + folders.front() +
             (folders.size() > 1 ? ", " + folders.back() : std::string()) + " or on the PATH.");
        return false;
    }
    m_work = std::make_unique<os::ScratchDir>();
    // The tool only ever sees the copy of the chosen file: when that copy cannot be made, nothing
    // is flashed (never an older image lying about).
    if (m_work->path().empty()) {
        m_work.reset();
        Tell(std::string(fail) + "\nNo working folder could be made for " + kToolName + ".");
        return false;
    }
    if (job == Job::Flash && !CopyFileA(m_strChosen.c_str(), m_work->file(kImageName).c_str(), TRUE)) {
        m_work.reset();
        Tell(std::string(fail) + "\nCannot read " + m_strChosen + ".");
        return false;
    }
    if (!m_child.Start(m_strTool, ToolArguments(args), m_work->path())) {
        m_work.reset();
        Tell(std::string(fail) + "\n" + m_strTool + " could not be started.");
        return false;
    }
    m_job = job;
    m_nStartMs = os::Clock::NowMs();
    m_btnSave.EnableWindow(FALSE);
    m_btnFlash.EnableWindow(FALSE);
    ShowStatus();
    SetTimer(kToolTimerId, kToolPollMs, nullptr);
    return true;
}

void CDlgBios::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kToolTimerId || !IsToolRunning()) {
        CBkDialogST::OnTimer(nIDEvent);
        return;
    }
    if (m_child.Poll()) {
        FinishTool(false);
        return;
    }
    if (m_job == Job::Save && os::Clock::NowMs() - m_nStartMs >= m_nSaveBoundMs) {
        m_child.Kill();
        FinishTool(true);
        return;
    }
    ShowStatus();
}

void CDlgBios::ShowStatus()
{
    char text[32] = "";
    if (IsToolRunning())
        std::snprintf(text, sizeof text, "%s %u s", m_job == Job::Save ? "Saving" : "Flashing",
                      static_cast<unsigned>((os::Clock::NowMs() - m_nStartMs) / 1000));
    CString shown;
    m_lblStatus.GetWindowText(shown);
    if (shown != text) {
        // A transparent label: the skin behind it is painted afresh with the new text.
        m_lblStatus.SetWindowText(text);
        CRect rc;
        m_lblStatus.GetWindowRect(&rc);
        ScreenToClient(&rc);
        InvalidateRect(&rc, TRUE);
    }
}

void CDlgBios::FinishTool(bool timedOut)
{
    KillTimer(kToolTimerId);
    const Job job = m_job;
    m_job = Job::None;
    bool ok = !timedOut && m_child.Result() == 0;
    std::string reason = ok ? std::string() : FailureReason(timedOut);
    // The image reaches the chosen file whole or not at all; a file that cannot be written there
    // (a folder without write rights) is told, not lost in silence.
    if (ok && job == Job::Save) {
        const std::string image = m_work->file(kImageName);
        struct stat st = {};
        if (::lstat(image.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ok = false;
            reason = std::string(kToolName) + " wrote no image.";
        } else if (!MoveFileExA(image.c_str(), m_strChosen.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            ok = false;
            reason = "Cannot write " + m_strChosen + ".";
        }
    }
    m_work.reset(); // the scratch folder and what is in it, after a failure too
    m_btnSave.EnableWindow(TRUE);
    m_btnFlash.EnableWindow(TRUE);
    ShowStatus();
    if (ok)
        Tell(job == Job::Save ? kSaveDone : kFlashDone);
    else
        Tell(std::string(job == Job::Save ? kSaveFail : kFlashFail) + "\n" + reason);
}

std::string CDlgBios::FailureReason(bool timedOut) const
{
    if (timedOut) {
        const bool minutes = m_nSaveBoundMs % 60000 == 0;
        const unsigned n = minutes ? m_nSaveBoundMs / 60000 : m_nSaveBoundMs / 1000;
        return std::string(kToolName) + " did not end within " + std::to_string(n) +
               (minutes ? " minute" : " second") + (n == 1 ? "" : "s") + " and was stopped.";
    }
    std::string line = m_child.LastLine();
    if (line.size() > kReasonMax)
        line = line.substr(0, kReasonMax - 3) + "...";
    if (!line.empty())
        return line;
    const int result = m_child.Result();
    if (result == os::kChildNotStarted)
        return m_strTool + " could not be started.";
    if (result < 0)
        return std::string(kToolName) + " ended abnormally.";
    return std::string(kToolName) + " ended with code " + std::to_string(result) + ".";
}

void CDlgBios::Tell(const std::string& text)
{
    // The outcome comes after the tool, perhaps with the window put away meanwhile: it shows again.
    if (m_hWnd && !IsWindowVisible())
        ShowWindow(SW_SHOW);
    CDlgMsg::Show(this, text.c_str());
}
