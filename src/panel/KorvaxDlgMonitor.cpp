// Main window: the two clock graphs, the clock and range numbers, the temperature dial and the fan
// row's reading, all kept current by the window timers.
#include "panel/KorvaxDlg.h"

#include "res/Resource.h"

#include <cstdio>

namespace {
constexpr char kCoreSeries[] = "Engine Clock MHz";
constexpr char kMemSeries[] = "Memory Clock MHz";
constexpr COLORREF kGraphBlendBase = RGB(0, 50, 0);
constexpr UINT_PTR kPlotScrollTimer = 1;
constexpr UINT kNeverMs = 0xFFFFFFFF; // the longest timer period: the grid stands still

// The graphs' background is repainted every sixth clock tick (every 3 s) to clear whatever the
// hover readout left around the curves.
constexpr int kGraphRepaintTicks = 5;
int g_nPlotTicks = 0; // clock ticks since the last background repaint, shared by every main window

// The temperature box: three-digit readings start 5 pixels further left to stay centred.
constexpr int kTempX = 73;
constexpr int kTempXThreeDigits = 68;
constexpr int kTempY = 186;
constexpr int kTempWidth = 30;
constexpr int kTempHeight = 26;

constexpr unsigned int kCurrentPstate = 16;

// Where a clock lies within a graph's range, in per cent; outside the range it goes past 0 or 100.
int RangePercent(int value, int lower, int upper)
{
    if (upper == lower)
        return 0;
    return static_cast<int>(static_cast<double>(value - lower) / static_cast<double>(upper - lower) * 100.0);
}
} // namespace

void CKorvaxDlg::SetupPlots()
{
    struct Graph
    {
        rlcuv::CPlot* plot;
        int id;
        const char* series;
        int upper, lower;
    };
    const Graph graphs[] = {{&m_plotCore, IDC_PLOT_CORE, kCoreSeries, m_nPlot1Max, m_nPlot1Min},
                            {&m_plotMem, IDC_PLOT_MEM, kMemSeries, m_nPlot2Max, m_nPlot2Min}};
    for (const Graph& g : graphs) {
        g.plot->SubclassDlgItem(static_cast<UINT>(g.id), this);
        g.plot->ModifyStyle(WS_BORDER, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0);
        // Owner-drawn, the graph fills its rectangle from its own buffer: the skin beneath it is
        // never seen, so a new point repaints the graph alone.
        g.plot->SetPaintsWholeClient(true);
        g.plot->m_fBlend = 1.0f;
        g.plot->m_bShowGrid = true;
        g.plot->m_crBlendBase = kGraphBlendBase;
        g.plot->m_nPenStyle = 0;
        g.plot->Invalidate();
        g.plot->m_nScrollPeriod = -1;
        g.plot->SetTimer(kPlotScrollTimer, kNeverMs, nullptr);
        g.plot->Invalidate();
        g.plot->ResetSeriesStyle(g.series);
        g.plot->AddSeries(g.upper, g.series, g.lower);
    }
}

void CKorvaxDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kTimerClocks:
        ShowClocks();
        break;
    case kTimerFan:
        FollowFanReading();
        break;
    case kTimerTemperature:
        ShowTemperature();
        NoticeDriverRestart();
        break;
    case kTimerResumeWatch:
        KillTimer(kTimerResumeWatch);
        StartResumeWatch();
        break;
    case kTimerStartMinimized:
        // Nothing can ask for the start-up hide after the first tick, so the timer stops at once
        // rather than waking the program 100 times a second for nothing.
        KillTimer(kTimerStartMinimized);
        if (m_bStartupMinimize == 1) {
            m_bStartupMinimize = 0;
            HideToTray();
        }
        break;
    default:
        break;
    }
    CBkDialogST::OnTimer(nIDEvent);
}

void CKorvaxDlg::ShowClocks()
{
    GpuPerfInfo info{};
    if (m_nFamily == kFamilyOffset)
        m_gpu.GetCurrentClocks(-1, &info);
    else
        m_gpu.GetPstateClocks(&info, -1, kCurrentPstate);
    m_nCoreClockKHz = static_cast<int>(info.nGfxClock);
    m_nMemClockKHz = static_cast<int>(info.nMemClock);
    m_nCoreClock = m_nCoreClockKHz / 1000;
    m_nMemClock = m_nMemClockKHz / 1000;

    m_plotCore.AddPoint(kCoreSeries, RangePercent(m_nCoreClock, m_nPlot1Min, m_nPlot1Max), m_nCoreClock, "",
                        true);
    m_plotMem.AddPoint(kMemSeries, RangePercent(m_nMemClock, m_nPlot2Min, m_nPlot2Max), m_nMemClock, "",
                       true);

    const bool repaintGraphs = ++g_nPlotTicks > kGraphRepaintTicks;
    if (repaintGraphs)
        g_nPlotTicks = 0;
    if (!IsWindowVisible()) {
        m_bNumbersBehind = true;
        return;
    }
    ShowClockNumbers();
    if (repaintGraphs) {
        InvalidateControl(IDC_PLOT_CORE);
        InvalidateControl(IDC_PLOT_MEM);
    }
}

void CKorvaxDlg::ShowClockNumbers()
{
    UpdateData(FALSE);
    // The labels are transparent: the skin under a changed number is repainted to clear the old
    // digits.
    if (m_nCoreClock != m_nShownCoreClock) {
        InvalidateControl(IDC_LBL_CORE_CLOCK);
        m_nShownCoreClock = m_nCoreClock;
    }
    if (m_nMemClock != m_nShownMemClock) {
        InvalidateControl(IDC_LBL_MEM_CLOCK);
        m_nShownMemClock = m_nMemClock;
    }
}

void CKorvaxDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    if (bShow && m_bNumbersBehind) {
        m_bNumbersBehind = false;
        ShowClockNumbers();
        ShowTemperatureDial();
    }
    CBkDialogST::OnShowWindow(bShow, nStatus);
}

void CKorvaxDlg::FollowFanReading()
{
    const NvU32 gpu = m_gpu.m_nCurGpu;
    if (gpu <= 3)
        m_bFanAuto = m_bFanAutoGpu[gpu];
    m_nFanReading = m_gpu.GetFanLevel();
    if (m_bFanAuto != 1 || m_nMode != kModeAdvance)
        return;
    m_nRow5 = m_nFanReading;
    m_slider[4].SetPos(m_nRow5);
    m_slider[4].Invalidate();
    RefreshValueLabel(5);
}

void CKorvaxDlg::ShowTemperature()
{
    m_gpu.GetTemperature(m_nTemperature, -1);
    if (!IsWindowVisible()) {
        m_bNumbersBehind = true;
        return;
    }
    ShowTemperatureDial();
}

void CKorvaxDlg::ShowTemperatureDial()
{
    const int x = static_cast<unsigned int>(m_nTemperature) > 99 ? kTempXThreeDigits : kTempX;
    // Moved only when its place changes: a move in place shows nothing, but the window layer
    // repaints the whole window for every move, five times a second.
    CRect rc;
    m_lblTemp.GetWindowRect(&rc);
    ScreenToClient(&rc);
    if (rc != CRect(x, kTempY, x + kTempWidth, kTempY + kTempHeight))
        m_lblTemp.MoveWindow(x, kTempY, kTempWidth, kTempHeight, TRUE);
    if (m_nTemperature != m_nShownTemperature) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", m_nTemperature);
        m_lblTemp.SetWindowText(text);
        InvalidateControl(IDC_LBL_TEMP);
        m_nShownTemperature = m_nTemperature;
    }
}

void CKorvaxDlg::InvalidateControl(int id)
{
    CWnd* control = GetDlgItem(id);
    if (!control)
        return;
    CRect rc;
    control->GetWindowRect(&rc);
    ScreenToClient(&rc);
    InvalidateRect(&rc, TRUE);
}
