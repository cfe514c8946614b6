// CKorvaxDlg: the main window and the owner of everything the program holds while it runs: the
// driver access object, the skinned controls of the panel, the monitoring values, the five
// adjustment rows and the options loaded from the configuration file.
#pragma once

#include "controls/BitmapSlider.h"
#include "controls/BkDialogST.h"
#include "controls/ButtonST.h"
#include "controls/Label.h"
#include "controls/Plot.h"
#include "dialogs/DlgBios.h"
#include "dialogs/DlgInfo.h"
#include "dialogs/DlgSetting.h"
#include "gpu/GpuControl.h"
#include "gpu/SendRows.h"
#include "platform/os/SleepWatcher.h"

#include <initializer_list>
#include <memory>

// Sent by the notification icon: wParam the icon id, lParam the mouse message.
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 0x40;

class CKorvaxDlg : public CBkDialogST
{
public:
    explicit CKorvaxDlg(CWnd* pParent = nullptr);
    ~CKorvaxDlg() override;

    // Card families.
    static constexpr int kFamilyOffset = 1; // PCI device 0x1180 or 0x1189: offsets, power and frame target
    static constexpr int kFamilyClock = 2;  // every other card: absolute clocks and core voltage

    // Panel modes.
    static constexpr int kModeEasy = 1;
    static constexpr int kModeAdvance = 2;

    // Window timers.
    static constexpr UINT_PTR kTimerClocks = 1;
    static constexpr UINT_PTR kTimerFan = 2;
    static constexpr UINT_PTR kTimerTemperature = 3;
    static constexpr UINT_PTR kTimerStartMinimized = 4;
    static constexpr UINT_PTR kTimerResumeWatch = 5; // once, after the window first showed

    // The notification icon's id.
    static constexpr UINT kTrayIconId = 128;

    void ShowEasyControls(BOOL bShow);
    void ShowAdvanceControls(BOOL bShow);
    void LoadButtonIcons();
    void LayoutControls();
    void SetupLabels();
    void SetupPlots();
    void SetupSliders();
    void UpdateStepIcons();

    // Notification area: Min and a minimised start hide the window behind an icon (or minimise it
    // where the desktop has none); the icon's double-click or Open brings it back.
    void HideToTray();
    void RemoveTrayIcon();

    // The card's name, a tab and its memory ("2048 MB   GDDR5"; nothing when the size is 0).
    CString BuildCardLine();

    // The configuration file: loaded at start, or created on the first start; the card's own
    // values stored once the rows hold them.
    void InitConfigOffset();
    void InitConfigClock();
    void SaveDefaultsOffset();
    void SaveDefaultsClock();

    // The five adjustment rows, Apply, Reset, the start-up overclock and the three profiles.
    // Rows are numbered 1 to 5 as on the panel.
    int& RowValue(int row);
    int RowMax(int row) const;
    int RowMin(int row) const;
    // Gives value label `row` a text and repaints the skin behind the transparent label.
    void RefreshValueLabel(int row, const char* text);
    void RefreshValueLabel(int row); // the row's value, "%d"

    void SetupRowsOffset();
    void SetupRowsClock();
    void SetLockIcon(int state);
    void SetFanModeIcon(int state);
    void UpdateProfileIcons();

    void OnReduce(int row);
    void OnAdd(int row);
    LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam); // both slider notifications; returns 0
    void OnLock();
    void OnFanMode();
    void OnStep(int step);

    void OnApply();
    void OnReset();
    // ask = 1 puts the confirmation question first; 0 sends at once.
    void ApplyClock(int ask);
    void ApplyOffset(int ask);
    void EasyApply();
    void ResetClock();
    void ResetOffset();
    void StartupOverclockClock();
    void StartupOverclockOffset();

    void OnProfile(int profile);
    void OnSave();
    void OnLoad();
    void SaveProfileClock();
    void SaveProfileOffset();
    void LoadProfileClock();
    void LoadProfileOffset();
    void CopyProfileToStartOCClock();
    void CopyProfileToStartOCOffset();

    HICON m_hIcon;
    CString m_strAppDir;
    CString m_strResourceDir;
    CString m_strCfgFile;

    CButtonST m_btnMin, m_btnClose, m_btnStep2, m_btnStep5, m_btnStep10, m_btnEasy, m_btnAdvance, m_btnBios,
        m_btnInfo, m_btnSet, m_btnApply, m_btnReset;
    CButtonST m_btnReduce[5];
    CButtonST m_btnAdd[5];
    CButtonST m_btnProfile[3], m_btnSave, m_btnLoad, m_btnLock, m_btnFanMode;

    // The secondary windows: created on first use, afterwards only shown and hidden.
    CDlgInfo m_dlgInfo;
    CDlgSetting m_dlgSetting;
    CDlgBios m_dlgBios;

    int m_nPlot1Max = 0, m_nPlot1Min = 0, m_nCoreClock = 0, m_nCoreClockKHz = 0;
    int m_nPlot2Max = 0, m_nPlot2Min = 0, m_nMemClock = 0, m_nMemClockKHz = 0;
    int m_nShownCoreClock = 0, m_nShownMemClock = 0;
    int m_nTemperature = 0, m_nShownTemperature = 0;
    bool m_bNumbersBehind = false; // a reading came while the window was hidden
    int m_nBoostCoreClock = 0, m_nBoostMemClock = 0;

    rlcuv::CPlot m_plotCore, m_plotMem;

    int m_nMode = kModeEasy;
    int m_nFamily = kFamilyClock;
    int m_nStep = 1;
    int m_nProfile = 1;
    int m_bLock = 1;
    int m_bLockGpu[4] = {1, 1, 1, 1};
    int m_bFanAuto = 1;
    int m_bFanAutoGpu[4] = {1, 1, 1, 1};
    int m_bCfgInitialized = 0;
    int m_bAutoOverClock = 0;
    int m_bStartupMinimize = 0;
    int m_bSynchronize = 1;

    CLabel m_lblPlot1Max, m_lblPlot1Min, m_lblCoreClock, m_lblPlot2Max, m_lblPlot2Min, m_lblMemClock,
        m_lblProfiles;
    CLabel m_lblRowName[5];
    CLabel m_lblRowValue[5];
    CLabel m_lblRowUnit[5];
    CLabel m_lblTemp, m_lblCardInfo;

    int m_nRow1 = 0, m_nRow1Max = 100, m_nRow1Min = 0;
    int m_nRow2 = 0, m_nRow2Max = 100, m_nRow2Min = 0;
    int m_nRow3 = 0, m_nRow3Max = 100, m_nRow3Min = 0;
    int m_nRow4 = 0, m_nRow4Max = 100, m_nRow4Min = 0;
    int m_nDefaultPower = 0;
    int m_nRow5 = 0, m_nRow5Max = 100, m_nRow5Min = 0;
    int m_nFanReading = 0;
    int m_bRowEnabled[5] = {1, 1, 1, 1, 1};
    float m_fShaderRatio = 0.0f;

    CBitmapSlider m_slider[5];

    GpuControl m_gpu;
    int m_bResaveStartOC = 0;

    // Settings that come back: the last record sent to the cards and the Synchronize it went with
    // are sent again after a resume from suspend and after the driver had to be started afresh.
    // WatchResume (the application, before the run) asks for the system bus watch, which
    // StartResumeWatch connects once the window is up; NoticeDriverRestart follows each
    // temperature reading. A resend is silent unless it fails, and a failure is told once until a
    // resend succeeds again.
    void WatchResume();
    void StartResumeWatch();
    void OnResume();
    void NoticeDriverRestart();
    void ResendLastSettings();
    SendRows m_lastSent;
    int m_nLastSentSynchronize = 0;
    int m_bHaveLastSent = 0;
    int m_bWatchResume = 0;
    int m_bDriverLost = 0;
    int m_bResending = 0;
    int m_bResendFailureTold = 0;
    std::unique_ptr<os::SleepWatcher> m_pSleepWatcher;

    // The main window's screen rectangle as last reported by OnMove; the secondary windows open
    // beside it. m_nDlgTop is its top + 36.
    int m_nWndLeft = 0, m_nWndRight = 0, m_nWndBottom = 0, m_nDlgTop = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code) override;

    void OnEasyMode();
    void OnAdvanceMode();

    void OnInfo();
    void OnSetting();
    void OnUpdateBios();
    void OnMove(int x, int y) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    HICON OnQueryDragIcon() override;
    void OnMinimize();
    // 1 for another icon's message, else 0.
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);

private:
    // Rows and flags: the fan row and its self-test, shared by both families; the coupling of
    // rows 1 and 2 through the shader ratio; the per-GPU copies of the lock and fan flags.
    void SetupFanRow();
    void CoupleRows(int fromRow, bool raiseToMin, bool lowerToMax);
    void RefreshLockFromGpu();
    void StoreFlagPerGpu(int (&copies)[4], int state, bool withSynchronize);
    void ShowFrameTargetRow(bool enabled);
    // What both send routines share. BeginSend: the question when ask is 1 (false unless answered
    // Yes), then a fresh start for the rights notice. RowsToSend, TakeRows: the rows and the fan and
    // lock flags as one record. SendAndRemember: the family's writes of that record (for every GPU
    // in order when synchronised, else once for the selected GPU), kept for a resend.
    // EndSend: sliders 1 to 4 take the rows read back, the listed value labels follow, then the
    // copy to "Start_OC" a Load armed, and the rights notice.
    bool BeginSend(int ask);
    SendRows RowsToSend() const;
    void TakeRows(const SendRows& rows);
    void SendAndRemember(const SendRows& rows);
    void EndSend(std::initializer_list<int> labelRows, void (CKorvaxDlg::*copyToStartOC)());
    // Puts a section of the configuration file into the rows and flags, as Load and the start-up
    // overclock do; false, after telling the user, when a value the family cannot do without is 0.
    bool ReadClockRows(const char* section);
    bool ReadOffsetRows(const char* section);
    // One unit down or up on a row's minus or plus button.
    void StepRow(int row, bool up);
    // The timers' work: clocks into the graphs and numbers, the fan reading into row 5, the
    // temperature onto the dial.
    void ShowClocks();
    void FollowFanReading();
    void ShowTemperature();
    // The numbers and the dial as the last readings have them. While the window is hidden the
    // readings go on (the graphs keep their points) but nothing is laid out or repainted: the
    // numbers are brought up to date when it shows again.
    void ShowClockNumbers();
    void ShowTemperatureDial();
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    // Repaints the skin under a control (labels are transparent, so old digits need it).
    void InvalidateControl(int id);
    // Closes the information, settings and BIOS windows that exist, before the main window hides.
    void HideSecondaryWindows();
};
