// CDlgBios: the window behind the main window's "Update Bios" button. It saves the card's video
// BIOS to a file of the user's choice or writes a BIOS file to the card, both through the BIOS
// tool "BIOS/nvflash" beside the executable, which works on a file named "backup.rom" in its
// working folder.
#pragma once

#include "controls/BkDialogST.h"
#include "controls/ButtonST.h"

#include <cstdint>
#include <string>
#include <vector>

class CDlgBios : public CBkDialogST
{
public:
    explicit CDlgBios(CWnd* pParent = nullptr);
    ~CDlgBios() override;

    // Flashing takes the real tool about a minute; one that runs for this long has hung.
    static constexpr std::uint32_t kToolTimeoutMs = 5 * 60 * 1000;

    // The tool beside the executable: its folder, "BIOS/nvflash".
    static std::string ToolPath();

    CString m_strAppDir;
    CString m_strResourceDir;
    CButtonST m_btnSave;
    CButtonST m_btnFlash;
    CButtonST m_btnOK;
    CButtonST m_btnCancel;
    CButtonST m_btnClose;
    // How long the tool may run before it is ended and its run counts as failed.
    std::uint32_t m_nToolTimeoutMs = kToolTimeoutMs;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code) override;

    void OnSaveBios();
    void OnFlashBios();

private:
    // Runs the tool in `workDir` with the busy pointer showing; 0 when it ended with exit code 0.
    int RunTool(const std::vector<std::string>& args, const std::string& workDir);
};
