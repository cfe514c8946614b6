// CDlgSetting: the settings window behind the main window's "Set" button: four start-up options,
// each written to the card's configuration file at once ("Launch" also registers the program to
// start with the desktop session), and the list that selects the GPU the program works on.
#pragma once

#include "controls/BkDialogST.h"
#include "controls/ButtonST.h"
#include "controls/PrettifyCombox.h"

class GpuControl;

class CDlgSetting : public CBkDialogST
{
public:
    explicit CDlgSetting(CWnd* pParent = nullptr);
    ~CDlgSetting() override;

    void SetCfgFile(const char* name) { m_strCfgFile = name ? name : ""; }

    CString m_strAppDir;
    CString m_strResourceDir;
    CString m_strCfgFile;
    CButtonST m_btnLaunch;
    CButtonST m_btnMin;
    CButtonST m_btnOverClock;
    CButtonST m_btnClose;
    CButtonST m_btnAllGpu;
    CPrettifyCombox m_cboGpu;
    // Any value but 0 counts as on (a key missing from the file reads as 99).
    int m_bAutoRun = 0;
    int m_bStartupMinimize = 0;
    int m_bAutoOverClock = 0;
    int m_bSynchronize = 0;
    GpuControl* m_pGpuControl = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code) override;

    void OnLaunch();
    void OnMin();
    void OnOverClock();
    void OnAllGpu();
    void OnSelchangeGpu();

private:
    // The check icon of an option button: lit when the flag is on.
    void ShowOptionIcon(CButtonST& button, int bOn);
    // Reads one key of the configuration file into `flag`; a file that cannot be read shows
    // `failure` and leaves the flag as it was.
    void ReadOption(const char* section, const char* key, int& flag, const char* failure);
    // Writes "1" or "0"; 0 when written.
    int WriteOption(const char* section, const char* key, int value);
    // Inverts the flag, shows it and writes it, telling the user of a failed write.
    void ToggleOption(CButtonST& button, int& flag, const char* key, const char* failOn, const char* failOff);
};
