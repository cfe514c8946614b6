// Main window: the five adjustment rows (filled from the card at start, stepped by the minus and
// plus buttons, moved by the sliders), the Lock and A/M toggles and the Easy-mode step buttons.
#include "panel/KorvaxDlg.h"

#include "platform/os/Clock.h"
#include "res/Resource.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// How long the fan gets to reach a new manual level at start before it counts as not obeying.
constexpr std::uint32_t kFanSelfTestWaitMs = 1200;
// The self-test raises the fan by this many per cent.
constexpr int kFanSelfTestStep = 5;

// The offset family's frame-rate target row: its value at start and its range.
constexpr int kFrameTargetStart = 40;
constexpr int kFrameTargetMin = 40;
constexpr int kFrameTargetMax = 255;

// The clock family's voltage row limits, mV.
constexpr int kVoltageMax = 1600;
constexpr int kVoltageMin = 500;

constexpr char kNotAvailable[] = "N/A";

// A clock in kHz as a row in MHz; the driver's unsigned kHz, divided as unsigned.
int KHzToMHz(std::uint32_t kHz)
{
    return static_cast<int>(kHz / 1000u);
}

// trunc(kHz x factor / 1000): the rows' limits and the graphs' ranges around a clock.
int ScaledMHz(std::uint32_t kHz, double factor)
{
    return static_cast<int>(static_cast<double>(kHz) * factor / 1000.0);
}

// A float that truncates to an int; anything else (not finite, out of range) does not couple.
bool TruncatesToInt(float value)
{
    return std::isfinite(value) && value > -2147483649.0f && value < 2147483648.0f;
}

} // namespace

int& CKorvaxDlg::RowValue(int row)
{
    switch (row) {
    case 1:
        return m_nRow1;
    case 2:
        return m_nRow2;
    case 3:
        return m_nRow3;
    case 4:
        return m_nRow4;
    default:
        return m_nRow5;
    }
}

int CKorvaxDlg::RowMax(int row) const
{
    const int limits[5] = {m_nRow1Max, m_nRow2Max, m_nRow3Max, m_nRow4Max, m_nRow5Max};
    return limits[row >= 1 && row <= 5 ? row - 1 : 4];
}

int CKorvaxDlg::RowMin(int row) const
{
    const int limits[5] = {m_nRow1Min, m_nRow2Min, m_nRow3Min, m_nRow4Min, m_nRow5Min};
    return limits[row >= 1 && row <= 5 ? row - 1 : 4];
}

void CKorvaxDlg::RefreshValueLabel(int row, const char* text)
{
    CLabel& label = m_lblRowValue[row - 1];
    label.SetWindowText(text);
    if (label.m_hWnd)
        InvalidateControl(label.GetDlgCtrlID());
}

void CKorvaxDlg::RefreshValueLabel(int row)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", RowValue(row));
    RefreshValueLabel(row, text);
}

void CKorvaxDlg::SetupFanRow()
{
    NV_GPU_COOLER_SETTINGS& cooler = m_gpu.m_coolerSettings;
    m_gpu.GetCoolerSettings(&cooler, -1);
    m_nRow5 = static_cast<int>(cooler.cooler0.currentLevel);
    m_nRow5Max = static_cast<int>(cooler.cooler0.defaultMaxLevel);
    m_nRow5Min = static_cast<int>(cooler.cooler0.defaultMinLevel);

    // A fan that does not follow a manual level cannot be set from the panel: its row is disabled.
    const int raised = m_nRow5 > INT_MAX - kFanSelfTestStep ? INT_MAX : m_nRow5 + kFanSelfTestStep;
    m_gpu.SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, raised, -1);
    Sleep(kFanSelfTestWaitMs);
    if (m_gpu.GetFanLevel() != raised)
        m_bRowEnabled[4] = 0;
    m_gpu.SetFanLevel(NVAPI_COOLER_POLICY_AUTO, m_nRow5, -1);
}

void CKorvaxDlg::SetupRowsClock()
{
    SetupFanRow();

    GpuPerfInfo& info = m_gpu.m_perfInfo;
    std::memset(&info, 0, sizeof info);
    if (m_gpu.GetPstateClocks(&info, 0, 0) != 0 && m_gpu.GetPerfClocks(&info) != 0) {
        info.nGfxClock = 0;
        info.nMemClock = 0;
        m_nPlot1Max = 0;
        m_nPlot2Max = 0;
    }
    m_fShaderRatio = info.fShaderRatio;

    m_nRow1 = KHzToMHz(info.nGfxClock);
    m_nRow2 = KHzToMHz(info.nProcClock);
    m_nRow3 = KHzToMHz(info.nMemClock);
    m_nRow4 = static_cast<int>(info.nCoreVoltage);
    m_nRow1Max = ScaledMHz(info.nGfxClock, 2.0), m_nRow1Min = ScaledMHz(info.nGfxClock, 0.5);
    m_nRow2Max = ScaledMHz(info.nProcClock, 2.0), m_nRow2Min = ScaledMHz(info.nProcClock, 0.5);
    m_nRow3Max = ScaledMHz(info.nMemClock, 2.0), m_nRow3Min = ScaledMHz(info.nMemClock, 0.5);
    m_nRow4Max = kVoltageMax;
    m_nRow4Min = kVoltageMin;
    for (int row = 1; row <= 4; ++row)
        if (RowValue(row) == 0)
            m_bRowEnabled[row - 1] = 0;

    m_nPlot1Max = ScaledMHz(info.nGfxClock, 2.0);
    m_nPlot2Max = ScaledMHz(info.nMemClock, 2.0);
    UpdateData(FALSE);
}

void CKorvaxDlg::SetupRowsOffset()
{
    SetupFanRow();

    GpuPerfInfo& info = m_gpu.m_perfInfo;
    std::memset(&info, 0, sizeof info);
    if (m_gpu.GetPstates20(0, &info) != 0) {
        m_nRow1 = m_nRow1Max = m_nRow1Min = 0;
        m_nRow2 = m_nRow2Max = m_nRow2Min = 0;
        m_bRowEnabled[0] = m_bRowEnabled[1] = 0;
        m_nPlot1Max = m_nPlot2Max = 0;
    } else {
        // The offsets can only be raised from 0: a negative lower limit becomes 0.
        m_nRow1 = info.nGfxDelta / 1000;
        m_nRow1Min = info.nGfxDeltaMin / 1000 < 0 ? 0 : info.nGfxDeltaMin / 1000;
        m_nRow1Max = info.nGfxDeltaMax / 1000;
        m_nRow2 = info.nMemDelta / 1000;
        m_nRow2Min = info.nMemDeltaMin / 1000 < 0 ? 0 : info.nMemDeltaMin / 1000;
        m_nRow2Max = info.nMemDeltaMax / 1000;
        if (info.bGfxDeltaEditable == 0)
            m_bRowEnabled[0] = 0;
        if (info.bMemDeltaEditable == 0)
            m_bRowEnabled[1] = 0;
    }

    if (m_gpu.GetPowerTarget(&info) != 0) {
        m_nRow4 = m_nRow4Max = m_nRow4Min = 0;
        m_nDefaultPower = 0;
        m_bRowEnabled[3] = 0;
    } else {
        m_nRow4 = KHzToMHz(info.nPowerTarget); // per-cent-mille to per cent, the same division
        m_nRow4Min = KHzToMHz(info.nPowerMin);
        m_nRow4Max = KHzToMHz(info.nPowerMax);
        m_nDefaultPower = KHzToMHz(info.nPowerDefault);
        if (m_nDefaultPower == 0)
            m_bRowEnabled[3] = 0;
    }

    // The frame-rate target starts off, as the lock starts on.
    m_nRow3 = kFrameTargetStart;
    m_nRow3Min = kFrameTargetMin;
    m_nRow3Max = kFrameTargetMax;
    m_bRowEnabled[2] = 0;

    m_gpu.GetBaseBoostClocks(-1, &info);
    m_nBoostCoreClock = KHzToMHz(info.nGfxBoost);
    m_nBoostMemClock = KHzToMHz(info.nMemBoost);

    // A card that lists P0's graphics clock as one frequency rather than a range has no maximum:
    // its graph then spans twice that frequency instead of collapsing to 0 - 0.
    m_nPlot1Max = ScaledMHz(info.nGfxMax != 0 ? info.nGfxMax : info.nGfxClock, 2.0);
    m_nPlot2Max = ScaledMHz(info.nMemDefault, 2.0);
    UpdateData(FALSE);
}

void CKorvaxDlg::SetupSliders()
{
    for (int i = 0; i < 5; ++i) {
        CBitmapSlider& slider = m_slider[i];
        slider.LoadChannelBitmaps(IDB_SLIDER_CHANNEL, IDB_SLIDER_ACTIVE);
        slider.SetFocusRectDrawing(false);
        slider.SetRange(RowMin(i + 1), RowMax(i + 1));
        slider.SetPos(RowValue(i + 1));
        slider.SetMargin(2, 3, 2, 0);
        slider.Enable(m_bRowEnabled[i] != 0);
    }
}

void CKorvaxDlg::RefreshLockFromGpu()
{
    if (m_gpu.m_nCurGpu <= 3)
        m_bLock = m_bLockGpu[m_gpu.m_nCurGpu];
}

void CKorvaxDlg::StoreFlagPerGpu(int (&copies)[4], int state, bool withSynchronize)
{
    const bool all = m_gpu.m_nCurGpu > 3 || (withSynchronize && m_bSynchronize != 0);
    if (all)
        for (int& copy : copies)
            copy = state;
    else
        copies[m_gpu.m_nCurGpu] = state;
}

// Rows 1 and 2 of the clock family move together through the shader ratio while the lock is on.
// A ratio of 0 or one that is not finite (a card whose clocks read 0) couples nothing.
void CKorvaxDlg::CoupleRows(int fromRow, bool raiseToMin, bool lowerToMax)
{
    const int toRow = fromRow == 1 ? 2 : 1;
    if (m_fShaderRatio == 0.0f || !std::isfinite(m_fShaderRatio))
        return;
    const float from = static_cast<float>(RowValue(fromRow));
    const float coupled = fromRow == 1 ? m_fShaderRatio * from : from / m_fShaderRatio;
    if (!TruncatesToInt(coupled))
        return;
    int value = static_cast<int>(coupled);
    CBitmapSlider& slider = m_slider[toRow - 1];
    if (raiseToMin && value <= slider.GetRangeMin())
        value = slider.GetRangeMin();
    if (lowerToMax && value >= slider.GetRangeMax())
        value = slider.GetRangeMax();
    RowValue(toRow) = value;
    slider.SetPos(value);
    RefreshValueLabel(toRow);
}

void CKorvaxDlg::OnReduce(int row)
{
    StepRow(row, false);
}

void CKorvaxDlg::OnAdd(int row)
{
    StepRow(row, true);
}

void CKorvaxDlg::StepRow(int row, bool up)
{
    if (row < 1 || row > 5 || !m_bRowEnabled[row - 1])
        return;
    if (row <= 2)
        RefreshLockFromGpu();
    CBitmapSlider& slider = m_slider[row - 1];
    // The step starts from the slider, which may stand elsewhere than the row value (a Load
    // answered No, a read-back outside the range).
    const int pos = slider.GetPos();
    if (up)
        RowValue(row) = pos < slider.GetRangeMax() ? pos + 1 : slider.GetRangeMax();
    else
        RowValue(row) = pos > slider.GetRangeMin() ? pos - 1 : slider.GetRangeMin();
    slider.SetPos(RowValue(row));
    RefreshValueLabel(row);
    // Down keeps the coupled row at least at its lower limit, up at most at its upper one.
    if (row <= 2 && m_nFamily == kFamilyClock && m_bLock == 1)
        CoupleRows(row, !up, up);
}

LRESULT CKorvaxDlg::OnSliderMoved(WPARAM wParam, LPARAM)
{
    RefreshLockFromGpu();
    if (wParam < static_cast<WPARAM>(IDC_SLIDER1) || wParam > static_cast<WPARAM>(IDC_SLIDER1 + 4))
        return 0;
    const int row = static_cast<int>(wParam - IDC_SLIDER1) + 1;
    CBitmapSlider& slider = m_slider[row - 1];
    RowValue(row) = slider.GetPos();
    if (row <= 2)
        slider.SetPos(RowValue(row));
    RefreshValueLabel(row);
    // Moving a slider leaves a disabled partner alone (unlike the minus and plus buttons), and the
    // partner's value is not held to its range: only its slider clamps.
    const int partner = row == 1 ? 2 : 1;
    if (row <= 2 && m_nFamily == kFamilyClock && m_bLock == 1 && m_bRowEnabled[partner - 1])
        CoupleRows(row, false, false);
    return 0;
}

void CKorvaxDlg::ShowFrameTargetRow(bool enabled)
{
    m_bRowEnabled[2] = enabled ? 1 : 0;
    if (enabled)
        RefreshValueLabel(3);
    else
        RefreshValueLabel(3, kNotAvailable);
    m_slider[2].Enable(enabled); // releases a drag in progress
    m_slider[2].Invalidate();
}

void CKorvaxDlg::OnLock()
{
    m_bLock = m_bLock ? 0 : 1;
    SetLockIcon(m_bLock);
    StoreFlagPerGpu(m_bLockGpu, m_bLock, true);
    // In the offset family the lock switches the frame-rate target: on means no target.
    if (m_nFamily == kFamilyOffset)
        ShowFrameTargetRow(m_bLock == 0);
}

void CKorvaxDlg::OnFanMode()
{
    m_bFanAuto = m_bFanAuto ? 0 : 1;
    SetFanModeIcon(m_bFanAuto);
    StoreFlagPerGpu(m_bFanAutoGpu, m_bFanAuto, true);
}

void CKorvaxDlg::OnStep(int step)
{
    m_nStep = step;
    UpdateStepIcons();
}
