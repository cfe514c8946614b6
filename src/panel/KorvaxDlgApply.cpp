// Main window: sending the rows to the card (Apply, the Easy-mode presets, Reset and the start-up
// overclock), each send ending with the card's answer read back into the rows.
#include "panel/KorvaxDlg.h"

#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "dialogs/DlgMsg.h"
#include "platform/os/ConfigLocation.h"
#include "platform/os/PrivilegedHelper.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kMsgApplyQuestion[] = "The setting may cause your system unstable.Do you want to continue?";
// A refused write says how to get rights: through the installed helper by joining its group, or,
// where the program came without the helper (a build folder), only as root.
constexpr char kMsgNeedsGroup[] =
    "The card refused the setting. To allow it, join the group korvax, then log in again.";
constexpr char kMsgNeedsRights[] =
    "The card refused the setting: writes need the installed package's helper, or root.";

// The Easy-mode presets by step (2 %, 5 %, 10 %).
struct Preset
{
    double clockFactor;
    double coreOffsetFactor;
    int memOffset; // MHz
    double powerFactor;
};
constexpr Preset kPresets[3] = {
    {1.02, 0.02, 100, 1.02},
    {1.05, 0.05, 200, 1.05},
    {1.1, 0.1, 300, 1.1},
};

// trunc(value x factor), stopped at the int range.
int Scaled(double value, double factor)
{
    const double v = value * factor;
    if (!(v < 2147483648.0))
        return INT_MAX;
    if (!(v > -2147483649.0))
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

bool CKorvaxDlg::BeginSend(int ask)
{
    if (ask == 1 && CDlgMsg::Show(this, kMsgApplyQuestion) != IDOK)
        return false;
    m_gpu.m_bRightsRefused = 0;
    return true;
}

SendRows CKorvaxDlg::RowsToSend() const
{
    SendRows rows;
    rows.nRow1 = m_nRow1;
    rows.nRow2 = m_nRow2;
    rows.nRow3 = m_nRow3;
    rows.nRow4 = m_nRow4;
    rows.nRow5 = m_nRow5;
    rows.bFanAuto = m_bFanAuto;
    rows.bLock = m_bLock;
    return rows;
}

void CKorvaxDlg::TakeRows(const SendRows& rows)
{
    m_nRow1 = rows.nRow1;
    m_nRow2 = rows.nRow2;
    m_nRow3 = rows.nRow3;
    m_nRow4 = rows.nRow4;
    m_nRow5 = rows.nRow5;
    m_bFanAuto = rows.bFanAuto;
    m_bLock = rows.bLock;
}

void CKorvaxDlg::SendAndRemember(const SendRows& rows)
{
    if (m_nFamily == kFamilyOffset)
        SendRowsOffset(m_gpu, rows, m_bSynchronize);
    else
        SendRowsClock(m_gpu, rows, m_bSynchronize);
    // What a resume or a driver started afresh gets again.
    m_lastSent = rows;
    m_nLastSentSynchronize = m_bSynchronize;
    m_bHaveLastSent = 1;
}

void CKorvaxDlg::EndSend(std::initializer_list<int> labelRows, void (CKorvaxDlg::*copyToStartOC)())
{
    for (int row = 1; row <= 4; ++row)
        m_slider[row - 1].SetPos(RowValue(row));
    for (int row : labelRows)
        RefreshValueLabel(row);

    if (m_bResaveStartOC == 1) {
        m_bResaveStartOC = 0;
        (this->*copyToStartOC)();
    }
    // Without administrator rights a driver refuses every write; the user hears of it once per send.
    if (m_gpu.m_bRightsRefused) {
        m_gpu.m_bRightsRefused = 0;
        CDlgMsg::Show(this,
                      os::PrivilegedHelperInstalled(os::ProgramFolder()) ? kMsgNeedsGroup : kMsgNeedsRights);
    }
}

void CKorvaxDlg::OnApply()
{
    if (m_nMode == kModeEasy)
        EasyApply();
    else if (m_nMode == kModeAdvance) {
        if (m_nFamily == kFamilyOffset)
            ApplyOffset(1);
        else
            ApplyClock(1);
    }
}

void CKorvaxDlg::OnReset()
{
    if (m_nFamily == kFamilyOffset)
        ResetOffset();
    else
        ResetClock();
}

// While the question is open the monitoring timers keep running and may change the fan flag, so
// everything sent is taken after the answer.
void CKorvaxDlg::ApplyClock(int ask)
{
    if (!BeginSend(ask))
        return;

    SendAndRemember(RowsToSend());

    GpuPerfInfo info;
    std::memset(&info, 0, sizeof info);
    m_gpu.GetPstateClocks(&info, static_cast<int>(m_gpu.m_nCurGpu), 0);
    m_nRow1 = static_cast<int>(info.nGfxClock / 1000u);
    m_nRow2 = static_cast<int>(info.nProcClock / 1000u);
    m_nRow3 = static_cast<int>(info.nMemClock / 1000u);
    m_nRow4 = static_cast<int>(info.nCoreVoltage);
    EndSend({1, 2, 3, 4}, &CKorvaxDlg::CopyProfileToStartOCClock);
}

void CKorvaxDlg::ApplyOffset(int ask)
{
    if (!BeginSend(ask))
        return;

    // The frame-rate target goes once, to the driver, and only while the lock is off.
    SendAndRemember(RowsToSend());

    GpuPerfInfo info;
    std::memset(&info, 0, sizeof info);
    m_gpu.GetPstates20(static_cast<int>(m_gpu.m_nCurGpu), &info);
    m_gpu.GetPowerTarget(&info);
    m_nRow1 = info.nGfxDelta / 1000;
    m_nRow2 = info.nMemDelta / 1000;
    m_nRow4 = static_cast<int>(info.nPowerTarget / 1000u);
    // Label 3 keeps its text, "N/A" while the frame target is off.
    EndSend({1, 2, 4}, &CKorvaxDlg::CopyProfileToStartOCOffset);
}

// The preset's rows stay in place when the question is answered No.
void CKorvaxDlg::EasyApply()
{
    if (m_nStep < 1 || m_nStep > 3)
        return;
    const Preset& preset = kPresets[m_nStep - 1];
    if (m_nFamily == kFamilyClock) {
        GpuPerfInfo info;
        std::memset(&info, 0, sizeof info);
        m_gpu.GetTopPerfClocks(static_cast<int>(m_gpu.m_nCurGpu), &info);
        m_nRow1 = Scaled(info.nGfxDefault / 1000u, preset.clockFactor);
        m_nRow2 = Scaled(info.nProcDefault / 1000u, preset.clockFactor);
        m_nRow3 = Scaled(info.nMemDefault / 1000u, preset.clockFactor);
        m_nRow4 = Scaled(m_nRow4, preset.clockFactor);
        m_bFanAuto = 1;
        ApplyClock(1);
    } else {
        m_nRow1 = Scaled(m_nBoostCoreClock, preset.coreOffsetFactor);
        m_nRow2 = preset.memOffset;
        m_nRow4 = Scaled(m_nDefaultPower, preset.powerFactor);
        m_bFanAuto = 1;
        ApplyOffset(1);
    }
}

void CKorvaxDlg::ResetClock()
{
    GpuPerfInfo info;
    std::memset(&info, 0, sizeof info);
    m_gpu.GetTopPerfClocks(static_cast<int>(m_gpu.m_nCurGpu), &info);
    m_nRow1 = static_cast<int>(info.nGfxDefault / 1000u);
    m_nRow2 = static_cast<int>(info.nProcDefault / 1000u);
    m_nRow3 = static_cast<int>(info.nMemDefault / 1000u);
    m_bFanAuto = 1;
    SetFanModeIcon(1);
    StoreFlagPerGpu(m_bFanAutoGpu, 1, false);
    ApplyClock(0);
}

void CKorvaxDlg::ResetOffset()
{
    m_nRow1 = 0;
    m_nRow2 = 0;
    m_nRow3 = m_nRow3Min;
    m_nRow4 = m_nDefaultPower;
    ShowFrameTargetRow(false);
    m_bFanAuto = 1;
    SetFanModeIcon(1);
    StoreFlagPerGpu(m_bFanAutoGpu, 1, false);
    // The lock goes on, so no frame-rate target is sent: the driver keeps the one it holds.
    m_bLock = 1;
    SetLockIcon(1);
    ApplyOffset(0);
}

void CKorvaxDlg::StartupOverclockClock()
{
    if (ReadClockRows(config::kSectionStartOC))
        ApplyClock(0);
}

void CKorvaxDlg::StartupOverclockOffset()
{
    if (ReadOffsetRows(config::kSectionStartOC))
        ApplyOffset(0);
}
