// The settings window: reading the options at its start, toggling and writing them, and choosing
// the GPU.
#include "dialogs/DlgSetting.h"

#include "app/AutoRun.h"
#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "dialogs/DlgMsg.h"
#include "gpu/GpuControl.h"
#include "res/Resource.h"

#include <cstdio>
#include <cstring>

namespace {
// The skinned window's size, handed to StartSkinnedWindow in OnInitDialog.
constexpr int kWidth = 224;
constexpr int kHeight = 139;
constexpr COLORREF kListText = RGB(200, 200, 200);
constexpr COLORREF kListBack = RGB(16, 16, 16);

// ReadOption and WriteOption both use these key names, so what a toggle writes is what the next
// opening reads. AutoRun sits in the Windows-startup section and the other three in
// config::kSectionKorv.
constexpr char kKeyAutoRun[] = "AutoRun";
constexpr char kKeyStartupMinimize[] = "StartupMinimize";
constexpr char kKeyAutoOverClock[] = "AutoOverClock";
constexpr char kKeySynchronize[] = "Synchronize";

// Each entry pairs a control ID with its placement. PlaceControls applies the table as the last
// step of OnInitDialog, after the icons are set.
constexpr CBkDialogST::ControlPlace kPlaces[] = {
    {IDC_SET_CLOSE, 190, 10, 20, 20},  {IDC_SET_LAUNCH, 10, 19, 22, 20},
    {IDC_SET_MIN, 10, 39, 22, 20},     {IDC_SET_OVERCLOCK, 10, 59, 22, 20},
    {IDC_SET_ALL_GPU, 80, 99, 22, 20}, {IDC_SET_GPU_LIST, 13, 99, 60, 20},
};

// Builds a zeroed record that names one key. The "%s" form copies each name into its fixed buffer,
// cutting an overlong name and always ending it with a terminator.
IniKey KeyRecord(const char* section, const char* key)
{
    IniKey rec{};
    std::snprintf(rec.szSection, sizeof(rec.szSection), "%s", section);
    std::snprintf(rec.szKey, sizeof(rec.szKey), "%s", key);
    return rec;
}

} // namespace

CDlgSetting::CDlgSetting(CWnd* pParent) : CBkDialogST(IDD_DLG_SETTING, pParent) {}

CDlgSetting::~CDlgSetting() = default;

void CDlgSetting::DoDataExchange(CDataExchange* pDX)
{
    CBkDialogST::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SET_LAUNCH, m_btnLaunch);
    DDX_Control(pDX, IDC_SET_MIN, m_btnMin);
    DDX_Control(pDX, IDC_SET_OVERCLOCK, m_btnOverClock);
    DDX_Control(pDX, IDC_SET_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_SET_ALL_GPU, m_btnAllGpu);
    DDX_Control(pDX, IDC_SET_GPU_LIST, m_cboGpu);
}

BOOL CDlgSetting::OnInitDialog()
{
    CBkDialogST::OnInitDialog();
    StartSkinnedWindow(kWidth, kHeight, m_strAppDir, m_strResourceDir, IDB_SETTING_SKIN);

    m_cboGpu.SetTextColor(kListText);
    m_cboGpu.SetBkColor(kListBack);
    m_cboGpu.LoadArrowBitmap();

    // The file's AutoRun value is read, and a failed read is still reported, but the next line
    // replaces it: QueryAutoRun returning 0 means the program is registered, which gives 1.
    ReadOption(config::kSectionWindowsStartup, kKeyAutoRun, m_bAutoRun, "Get startup data from file fail!");
    // The desktop session's own entry is what counts for "Launch".
    m_bAutoRun = QueryAutoRun() == 0 ? 1 : 0;
    ReadOption(config::kSectionKorv, kKeyAutoOverClock, m_bAutoOverClock,
               "Get startup over clock data from file fail!");
    ReadOption(config::kSectionKorv, kKeyStartupMinimize, m_bStartupMinimize,
               "Get startup minimize data from file fail!");
    ReadOption(config::kSectionKorv, kKeySynchronize, m_bSynchronize,
               "Get startup Synchronize data from file fail!");

    // The entry at list index i reads "GPU i+1", so the index equals m_nCurGpu: with two cards and
    // m_nCurGpu 1, "GPU 2" is selected. Without a GpuControl the list stays empty and nothing is
    // selected.
    const int gpuCount = m_pGpuControl ? static_cast<int>(m_pGpuControl->m_nGpuCount) : 0;
    for (int i = 1; i <= gpuCount; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof(entry), "GPU %d", i);
        m_cboGpu.AddString(entry);
    }
    if (m_pGpuControl)
        m_cboGpu.SetCurSel(static_cast<int>(m_pGpuControl->m_nCurGpu));

    m_btnClose.SetIcon(m_strResourceDir + "ExitH.ICO", m_strResourceDir + "Exit.ICO");
    // The icons follow the flags just read, so these calls must come after the ReadOption calls.
    ShowOptionIcon(m_btnLaunch, m_bAutoRun);
    ShowOptionIcon(m_btnMin, m_bStartupMinimize);
    ShowOptionIcon(m_btnOverClock, m_bAutoOverClock);
    ShowOptionIcon(m_btnAllGpu, m_bSynchronize);

    PlaceControls(kPlaces);
    return TRUE;
}

// The list's selection change and the button clicks are handled here. The close button ends the
// dialog through OnCancel, like Escape, and everything else goes to the base class.
BOOL CDlgSetting::OnCmdMsg(UINT id, int code)
{
    if (id == IDC_SET_GPU_LIST && code == CBN_SELCHANGE) {
        OnSelchangeGpu();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_SET_LAUNCH:
            OnLaunch();
            return TRUE;
        case IDC_SET_MIN:
            OnMin();
            return TRUE;
        case IDC_SET_OVERCLOCK:
            OnOverClock();
            return TRUE;
        case IDC_SET_ALL_GPU:
            OnAllGpu();
            return TRUE;
        case IDC_SET_CLOSE:
            OnCancel();
            return TRUE;
        default:
            break;
        }
    }
    return CBkDialogST::OnCmdMsg(id, code);
}

void CDlgSetting::ShowOptionIcon(CButtonST& button, int bOn)
{
    const CString icon = m_strResourceDir + (bOn ? "CheckH.ICO" : "Check.ICO");
    button.SetIcon(icon, icon);
}

// Opens the configuration file afresh on each call. A failed read shows its message once per
// option, and the flag keeps its prior value, which is 0 on a fresh dialog.
void CDlgSetting::ReadOption(const char* section, const char* key, int& flag, const char* failure)
{
    IniFile ini(m_strCfgFile);
    IniKey rec = KeyRecord(section, key);
    if (ini.ReadKey(rec) != 0) {
        CDlgMsg::Show(this, failure);
        return;
    }
    flag = rec.nValue;
}

int CDlgSetting::WriteOption(const char* section, const char* key, int value)
{
    IniFile ini(m_strCfgFile);
    IniKey rec = KeyRecord(section, key);
    rec.nValue = value;
    // WriteKey's result is passed on unchanged, and every caller takes a nonzero value as a failed
    // write.
    return ini.WriteKey(rec, 10, false);
}

void CDlgSetting::OnLaunch()
{
    // The flag and its icon change first, whatever the registration or the write does next.
    m_bAutoRun = m_bAutoRun == 0 ? 1 : 0;
    ShowOptionIcon(m_btnLaunch, m_bAutoRun);
    if (m_bAutoRun) {
        // The option stays on even when the registration failed, until it is pressed again.
        const bool registered = RegisterAutoRun() == 0;
        // The file gets 1 only when the registration succeeded; if both steps fail, the save
        // message comes before the registration message.
        if (WriteOption(config::kSectionWindowsStartup, kKeyAutoRun, registered ? 1 : 0) != 0)
            CDlgMsg::Show(this, config::kMsgSaveAutoRunFail);
        if (!registered)
            CDlgMsg::Show(this, config::kMsgAutoRunFail);
    } else {
        // UnregisterAutoRun's result is not checked, and the file gets 0 either way.
        UnregisterAutoRun();
        if (WriteOption(config::kSectionWindowsStartup, kKeyAutoRun, 0) != 0)
            CDlgMsg::Show(this, config::kMsgSaveAutoRunFail);
    }
}

void CDlgSetting::ToggleOption(CButtonST& button, int& flag, const char* key, const char* failOn,
                               const char* failOff)
{
    // The flag and icon change even when the write then fails, so the window and the file can
    // disagree until the next opening. The message is picked by the new state: failOn after
    // turning the option on.
    flag = flag == 0 ? 1 : 0;
    ShowOptionIcon(button, flag);
    if (WriteOption(config::kSectionKorv, key, flag) != 0)
        CDlgMsg::Show(this, flag ? failOn : failOff);
}

void CDlgSetting::OnMin()
{
    ToggleOption(m_btnMin, m_bStartupMinimize, kKeyStartupMinimize, "Save configuration to cfg file fail!",
                 "Cancel configuration to cfg file fail!");
}

void CDlgSetting::OnOverClock()
{
    ToggleOption(m_btnOverClock, m_bAutoOverClock, kKeyAutoOverClock,
                 "Save configuration of restore over clock to file fail!",
                 "Cancel configuration of restore over clock to file fail!");
}

void CDlgSetting::OnAllGpu()
{
    ToggleOption(m_btnAllGpu, m_bSynchronize, kKeySynchronize,
                 "Save configuration of Synchronization ALL GPU to file fail!",
                 "Cancel configuration of Synchronization ALL GPU to file fail!");
}

// Every later operation on GPU -1 (the monitoring too) works on the chosen card; the configuration
// file stays the one chosen at start.
void CDlgSetting::OnSelchangeGpu()
{
    // GetCurSel gives -1 when nothing is selected, and that case is ignored. Since list index i is
    // GPU i, the index is stored as it is, and choosing the current GPU again changes nothing.
    const int sel = m_cboGpu.GetCurSel();
    if (m_pGpuControl && sel >= 0 && static_cast<NvU32>(sel) != m_pGpuControl->m_nCurGpu)
        m_pGpuControl->m_nCurGpu = static_cast<NvU32>(sel);
}
