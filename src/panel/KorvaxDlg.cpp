// Main window: construction, control binding and command routing.
#include "panel/KorvaxDlg.h"

#include "platform/shell/MessageBox.h"
#include "res/Resource.h"

// The message callback is set in the constructor, so a driver start failure raised later reaches
// AfxMessageBox. The icon is loaded from IDR_MAINFRAME and released in the destructor.
CKorvaxDlg::CKorvaxDlg(CWnd* pParent)
    : CBkDialogST(IDD_KORVAX_DIALOG, pParent), m_hIcon(LoadIconA(nullptr, MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
    // The driver's start failures come up in the standard message box.
    m_gpu.m_showMessage = [](const char* text) { AfxMessageBox(text, MB_OK); };
}

// The tray icon goes first. The window is destroyed only while m_hWnd exists, and the icon only
// when loading it succeeded.
CKorvaxDlg::~CKorvaxDlg()
{
    // The controls go before the window they sit on; the icon is ours.
    RemoveTrayIcon();
    if (m_hWnd)
        DestroyWindow();
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

void CKorvaxDlg::DoDataExchange(CDataExchange* pDX)
{
    // The base class exchange runs before the panel's own controls are bound.
    CBkDialogST::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_MIN, m_btnMin);
    DDX_Control(pDX, IDC_BTN_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_BTN_STEP2, m_btnStep2);
    DDX_Control(pDX, IDC_BTN_STEP5, m_btnStep5);
    DDX_Control(pDX, IDC_BTN_STEP10, m_btnStep10);
    DDX_Control(pDX, IDC_BTN_EASY, m_btnEasy);
    DDX_Control(pDX, IDC_BTN_ADVANCE, m_btnAdvance);
    DDX_Control(pDX, IDC_BTN_BIOS, m_btnBios);
    DDX_Control(pDX, IDC_BTN_INFO, m_btnInfo);
    DDX_Control(pDX, IDC_BTN_SET, m_btnSet);
    DDX_Control(pDX, IDC_BTN_APPLY, m_btnApply);
    DDX_Control(pDX, IDC_BTN_RESET, m_btnReset);
    DDX_Control(pDX, IDC_LBL_PLOT1_MAX, m_lblPlot1Max);
    DDX_Control(pDX, IDC_LBL_PLOT1_MIN, m_lblPlot1Min);
    DDX_Control(pDX, IDC_LBL_CORE_CLOCK, m_lblCoreClock);
    DDX_Control(pDX, IDC_LBL_PLOT2_MAX, m_lblPlot2Max);
    DDX_Control(pDX, IDC_LBL_PLOT2_MIN, m_lblPlot2Min);
    DDX_Control(pDX, IDC_LBL_MEM_CLOCK, m_lblMemClock);
    // The minus and plus buttons each use a block of five ids, one per row, in row order.
    for (int i = 0; i < 5; ++i) {
        DDX_Control(pDX, IDC_BTN_REDUCE1 + i, m_btnReduce[i]);
        DDX_Control(pDX, IDC_BTN_ADD1 + i, m_btnAdd[i]);
    }
    for (int i = 0; i < 5; ++i)
        DDX_Control(pDX, IDC_SLIDER1 + i, m_slider[i]);
    for (int i = 0; i < 3; ++i)
        DDX_Control(pDX, IDC_BTN_PROFILE1 + i, m_btnProfile[i]);
    DDX_Control(pDX, IDC_BTN_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_BTN_LOAD, m_btnLoad);
    DDX_Control(pDX, IDC_LBL_PROFILES, m_lblProfiles);
    DDX_Control(pDX, IDC_BTN_LOCK, m_btnLock);
    DDX_Control(pDX, IDC_BTN_FAN_MODE, m_btnFanMode);
    for (int i = 0; i < 5; ++i) {
        DDX_Control(pDX, IDC_LBL_ROW_NAME1 + i, m_lblRowName[i]);
        // Value and unit label ids step by two: row 3's value label is IDC_LBL_ROW_VALUE1 + 4.
        DDX_Control(pDX, IDC_LBL_ROW_VALUE1 + 2 * i, m_lblRowValue[i]);
        DDX_Control(pDX, IDC_LBL_ROW_UNIT1 + 2 * i, m_lblRowUnit[i]);
    }
    DDX_Control(pDX, IDC_LBL_TEMP, m_lblTemp);
    DDX_Control(pDX, IDC_LBL_CARD_INFO, m_lblCardInfo);

    // The six numbers are exchanged with the text of the labels bound above; pDX decides the
    // direction.
    DDX_Text(pDX, IDC_LBL_PLOT1_MAX, m_nPlot1Max);
    DDX_Text(pDX, IDC_LBL_PLOT1_MIN, m_nPlot1Min);
    DDX_Text(pDX, IDC_LBL_CORE_CLOCK, m_nCoreClock);
    DDX_Text(pDX, IDC_LBL_PLOT2_MAX, m_nPlot2Max);
    DDX_Text(pDX, IDC_LBL_PLOT2_MIN, m_nPlot2Min);
    DDX_Text(pDX, IDC_LBL_MEM_CLOCK, m_nMemClock);
}

BOOL CKorvaxDlg::OnCmdMsg(UINT id, int code)
{
    // Only button clicks are routed here; every other notification code goes to the base class.
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_BTN_CLOSE:
            OnCancel();
            return TRUE;
        case IDC_BTN_MIN:
            OnMinimize();
            return TRUE;
        case IDC_BTN_EASY:
            OnEasyMode();
            return TRUE;
        case IDC_BTN_ADVANCE:
            OnAdvanceMode();
            return TRUE;
        case IDC_BTN_INFO:
            OnInfo();
            return TRUE;
        case IDC_BTN_SET:
            OnSetting();
            return TRUE;
        case IDC_BTN_BIOS:
            OnUpdateBios();
            return TRUE;
        case IDC_BTN_STEP2:
        case IDC_BTN_STEP5:
        case IDC_BTN_STEP10:
            // With consecutive ids, STEP2 gives step 1, STEP5 gives 2 and STEP10 gives 3.
            OnStep(static_cast<int>(id - IDC_BTN_STEP2) + 1);
            return TRUE;
        // Rows, Apply, Reset and profiles.
        case IDC_BTN_APPLY:
            OnApply();
            return TRUE;
        case IDC_BTN_RESET:
            OnReset();
            return TRUE;
        case IDC_BTN_LOCK:
            OnLock();
            return TRUE;
        case IDC_BTN_FAN_MODE:
            OnFanMode();
            return TRUE;
        case IDC_BTN_SAVE:
            OnSave();
            return TRUE;
        case IDC_BTN_LOAD:
            OnLoad();
            return TRUE;
        default:
            // Each range is half-open and numbered from 1 as on the panel: IDC_BTN_REDUCE1 + 2
            // calls OnReduce(3).
            if (id >= IDC_BTN_REDUCE1 && id < IDC_BTN_REDUCE1 + 5) {
                OnReduce(static_cast<int>(id - IDC_BTN_REDUCE1) + 1);
                return TRUE;
            }
            if (id >= IDC_BTN_ADD1 && id < IDC_BTN_ADD1 + 5) {
                OnAdd(static_cast<int>(id - IDC_BTN_ADD1) + 1);
                return TRUE;
            }
            // The profile ids cover three: IDC_BTN_PROFILE1 + 2 calls OnProfile(3).
            if (id >= IDC_BTN_PROFILE1 && id < IDC_BTN_PROFILE1 + 3) {
                OnProfile(static_cast<int>(id - IDC_BTN_PROFILE1) + 1);
                return TRUE;
            }
            // A click on an id outside every case and range falls through to the base class below.
            break;
        }
    }
    // TRUE above means the click was handled; anything unhandled gets the base class's routing.
    return CBkDialogST::OnCmdMsg(id, code);
}

LRESULT CKorvaxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The row sliders report moves and releases alike.
    case WM_SLIDER_MOVING:
    // A slider drag and its release reach the same handler, which returns 0.
    case WM_SLIDER_MOVED:
        return OnSliderMoved(wParam, lParam);
    case WM_TRAY_NOTIFY:
        // The tray handler's result is returned as is: 1 for a message from another icon, else 0.
        return OnTrayNotify(wParam, lParam);
    default:
        break;
    }
    // Messages other than the slider and tray ones keep the base class's handling.
    return CBkDialogST::WindowProc(message, wParam, lParam);
}
