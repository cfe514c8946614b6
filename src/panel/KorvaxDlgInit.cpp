// Main window: the start-up sequence and the card line.
#include "panel/KorvaxDlg.h"

#include "app/AppDir.h"
#include "config/ConfigFile.h"
#include "dialogs/DlgMsg.h"
#include "res/Resource.h"

#include <cstdio>
#include <cstring>

namespace {
// The window gets a fixed outer size of 649 by 413 pixels; SWP_NOMOVE keeps its position and
// SWP_NOZORDER its stacking.
constexpr int kWindowWidth = 649;
constexpr int kWindowHeight = 413;
// The clock graphs and the fan row each refresh every 500 ms and the temperature every 200 ms; the
// start-minimised timer fires once, 10 ms in.
constexpr UINT kClocksPeriodMs = 500;
constexpr UINT kFanPeriodMs = 500;
constexpr UINT kTemperaturePeriodMs = 200;
constexpr UINT kStartMinimizedPeriodMs = 10;
constexpr UINT kResumeWatchDelayMs = 500;
} // namespace

// The order matters: the card is opened first, because the configuration file name comes from its
// device ID; the rows are then set up before the defaults are saved; and the start-up overclock is
// sent before the controls show the rows.
BOOL CKorvaxDlg::OnInitDialog()
{
    CBkDialogST::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, kWindowWidth, kWindowHeight, SWP_NOMOVE | SWP_NOZORDER);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Later steps build icon paths from m_strResourceDir, so it must be set before the skin and
    // buttons load.
    m_strAppDir = GetWindowAppDir(m_hWnd).c_str();
    m_strResourceDir = m_strAppDir + "/Resource/";

    ApplySkin(IDB_MAIN_SKIN);

    CDlgMsg dlgMsg;
    // A result of 1 or 2 shows two messages, but start-up goes on either way.
    const int init = m_gpu.Initialize();
    if (init == 1) {
        dlgMsg.SetMessage("Initial nvapi fail!");
        dlgMsg.DoModal();
        dlgMsg.SetMessage("Application will not work normally!");
        dlgMsg.DoModal();
    } else if (init == 2) {
        dlgMsg.SetMessage("NvAPI_EnumPhysicalGPUs failed");
        dlgMsg.DoModal();
        dlgMsg.SetMessage("Application will not work normally!");
        dlgMsg.DoModal();
    }

    m_strCfgFile = config::CfgFileName(m_gpu.m_wDeviceId);

    WORD vendor = 0, device = 0, subVendor = 0, subSystem = 0;
    // The device ID is written as four lowercase hex digits and compared as text, so a device of
    // 0x1180 gives "1180". Only the two listed IDs choose the offset family; every other ID gets
    // the clock family.
    m_gpu.GetPciIds(-1, vendor, device, subVendor, subSystem);
    char deviceText[8] = {};
    std::snprintf(deviceText, sizeof(deviceText), "%04x", device);
    m_nFamily = (std::strcmp(deviceText, "1180") == 0 || std::strcmp(deviceText, "1189") == 0) ? kFamilyOffset
                                                                                               : kFamilyClock;

    m_lblCardInfo.SetWindowText(BuildCardLine());

    if (m_nFamily == kFamilyOffset) {
        InitConfigOffset();
        SetupRowsOffset();
        // Defaults are stored only when the configuration routine left m_bCfgInitialized at zero.
        // They are the values the rows hold right after setup.
        if (!m_bCfgInitialized)
            SaveDefaultsOffset();
    } else {
        InitConfigClock();
        SetupRowsClock();
        if (!m_bCfgInitialized)
            SaveDefaultsClock();
    }

    // The start-up overclock runs after the defaults are stored, so the stored defaults are the
    // card's own values and not the overclocked ones.
    if (m_bAutoOverClock != 0) {
        if (m_nFamily == kFamilyOffset)
            StartupOverclockOffset();
        else
            StartupOverclockClock();
    }

    // The info, setting and BIOS dialogs all act through this window's one GPU object.
    m_dlgInfo.m_pGpuControl = &m_gpu;
    m_dlgSetting.SetCfgFile(m_strCfgFile);
    m_dlgSetting.m_pGpuControl = &m_gpu;
    m_dlgBios.m_pGpuControl = &m_gpu; // the BIOS tool works on the card chosen in the settings

    if (m_nMode == kModeEasy) {
        ShowEasyControls(TRUE);
        ShowAdvanceControls(FALSE);
    } else {
        ShowEasyControls(FALSE);
        ShowAdvanceControls(TRUE);
    }
    LoadButtonIcons();
    LayoutControls();
    SetupPlots();
    SetupLabels();
    SetupSliders();

    SetTimer(kTimerClocks, kClocksPeriodMs, nullptr);
    SetTimer(kTimerFan, kFanPeriodMs, nullptr);
    SetTimer(kTimerTemperature, kTemperaturePeriodMs, nullptr);
    SetTimer(kTimerStartMinimized, kStartMinimizedPeriodMs, nullptr);
    // The system bus is joined after the window is up: it must not delay the start.
    if (m_bWatchResume)
        SetTimer(kTimerResumeWatch, kResumeWatchDelayMs, nullptr);
    // Returning TRUE lets the framework give focus to the first control.
    return TRUE;
}

CString CKorvaxDlg::BuildCardLine()
{
    NvPhysicalGpuHandle gpu = m_gpu.Handle(-1);
    char name[NVAPI_SHORT_STRING_MAX] = {};
    m_gpu.m_nStatus = m_gpu.Driver().NvAPI_GPU_GetFullName(gpu, name);
    // If the name query fails, the name is blanked. The last byte is always forced to zero, so the
    // text is terminated even when the driver fills the whole buffer.
    if (m_gpu.m_nStatus != 0)
        name[0] = '\0';
    name[sizeof(name) - 1] = '\0';

    NvU32 kilobytes = 0;
    m_gpu.m_nStatus = m_gpu.Driver().NvAPI_GPU_GetPhysicalFrameBufferSize(gpu, &kilobytes);
    // The size arrives in kilobytes; shifting right by 10 gives megabytes, e.g. 8388608 KB becomes
    // 8192 MB.
    const int megabytes = static_cast<int>(kilobytes >> 10);

    CString memory;
    // With a size of zero the memory part stays empty, and the line ends in the tab.
    if (megabytes != 0) {
        std::string type;
        m_gpu.GetRamTypeName(-1, type);
        memory.Format("%d MB   %s", megabytes, type.c_str());
    }
    return CString(name) + "\t" + memory;
}
