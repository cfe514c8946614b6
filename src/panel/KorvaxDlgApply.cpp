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

// A row in MHz or per cent as the driver's kHz or per-cent-mille (x 1000), in the driver's 32
// bits. Rows are not held to their limits, so a product past 32 bits stops at the end of the range
// rather than wrapping round to a value nobody asked for; within it, the bits are the row's x 1000.
std::int32_t Thousandfold(int row)
{
    const long long v = static_cast<long long>(row) * 1000;
    return static_cast<std::int32_t>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

std::uint32_t ThousandfoldUnsigned(int row)
{
    return static_cast<std::uint32_t>(Thousandfold(row));
}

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

void CKorvaxDlg::SendToCards(const std::function<void(int gpu)>& sendFamily)
{
    const int policy = m_bFanAuto == 1 ? NVAPI_COOLER_POLICY_AUTO : NVAPI_COOLER_POLICY_MANUAL;
    const auto send = [&](int gpu) {
        sendFamily(gpu);
        m_gpu.SetFanLevel(policy, m_nRow5, gpu);
    };
    if (m_bSynchronize == 1)
        for (NvU32 g = 0; g < m_gpu.m_nGpuCount; ++g)
            send(static_cast<int>(g));
    else
        send(-1);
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

    GpuPerfInfo info;
    std::memset(&info, 0, sizeof info);
    info.nGfxClock = ThousandfoldUnsigned(m_nRow1);
    info.nProcClock = ThousandfoldUnsigned(m_nRow2);
    info.nMemClock = ThousandfoldUnsigned(m_nRow3);
    SendToCards([&](int gpu) {
        m_gpu.SetP0Voltage(gpu, static_cast<unsigned int>(m_nRow4));
        m_gpu.SetP0Clocks(info, gpu);
    });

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

    GpuPerfInfo info;
    std::memset(&info, 0, sizeof info);
    info.nGfxDelta = Thousandfold(m_nRow1);
    info.nMemDelta = Thousandfold(m_nRow2);
    info.nPowerTarget = ThousandfoldUnsigned(m_nRow4);
    SendToCards([&](int gpu) {
        m_gpu.SetPstates20(info, gpu);
        m_gpu.SetPowerTarget(info, gpu);
    });
    // The frame-rate target is the driver's, not a card's: sent once, and only while it is on.
    if (m_bLock == 0)
        m_gpu.SetFrameRateTarget(static_cast<unsigned int>(m_nRow3));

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
