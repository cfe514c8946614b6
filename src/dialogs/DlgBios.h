// CDlgBios: the window behind the main window's "Update Bios" button. It saves the card's video
// BIOS to a file of the user's choice or writes a BIOS file to the card, both through NVIDIA's
// BIOS tool nvflash, which works on a file named "backup.rom" in its working folder.
//
// The tool runs while the program goes on: the window keeps painting and counts the seconds, its
// Save and Flash buttons rest, and a timer on the window looks at the tool until it ends. Then the
// outcome is told, success as well as failure, a failure with the tool's own last line.
#pragma once

#include "controls/BkDialogST.h"
#include "controls/ButtonST.h"
#include "controls/Label.h"
#include "platform/os/ChildProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GpuControl;

namespace os {
class ScratchDir;
}

class CDlgBios : public CBkDialogST
{
public:
    explicit CDlgBios(CWnd* pParent = nullptr);
    ~CDlgBios() override;

    // A save only reads the card, so one that runs this long is ended (a flash never is).
    static constexpr std::uint32_t kSaveBoundMs = 5 * 60 * 1000;
    // How often the window looks at the running tool (and counts the seconds).
    static constexpr UINT_PTR kToolTimerId = 1;
    static constexpr UINT kToolPollMs = 100;

    // The tool: "BIOS/nvflash" beside the executable, else $XDG_DATA_HOME/korvax/BIOS/nvflash, else
    // nvflash on the PATH; "" when there is none.
    static std::string ToolPath();

    // The tool's argument vector for `args` (its own name first): on a rig of several cards, the
    // card chosen in the settings window is named right after the tool's name ("--index=N").
    std::vector<std::string> ToolArguments(std::vector<std::string> args) const;

    bool IsToolRunning() const { return m_job != Job::None; }
    const os::ChildProcess& Tool() const { return m_child; }

    CString m_strAppDir;
    CString m_strResourceDir;
    CButtonST m_btnSave;
    CButtonST m_btnFlash;
    CButtonST m_btnOK;
    CButtonST m_btnCancel;
    CButtonST m_btnClose;
    CLabel m_lblStatus; // what the tool is doing, while it runs
    // The card access of the main window: which card is chosen, how many there are.
    GpuControl* m_pGpuControl = nullptr;
    std::uint32_t m_nSaveBoundMs = kSaveBoundMs;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code) override;
    void OnTimer(UINT_PTR nIDEvent) override;

    void OnSaveBios();
    void OnFlashBios();

private:
    enum class Job
    {
        None,
        Save,
        Flash
    };
    // Starts the tool in the scratch folder for `job`; false (and told) when it cannot start.
    bool StartTool(Job job, const std::vector<std::string>& args);
    // The tool ended (or the save's bound passed): places the image, tells the outcome.
    void FinishTool(bool timedOut);
    // The reason a run failed, for the notice's second line.
    std::string FailureReason(bool timedOut) const;
    void ShowStatus();
    void Tell(const std::string& text);

    Job m_job = Job::None;
    std::string m_strChosen; // the file the user chose
    std::string m_strTool;   // the tool being run
    std::uint64_t m_nStartMs = 0;
    std::unique_ptr<os::ScratchDir> m_work; // the tool's working folder, gone after each run
    os::ChildProcess m_child;               // after m_work: a running tool ends before its folder goes
};
