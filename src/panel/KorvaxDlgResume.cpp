// Main window: settings that come back. A card forgets its clocks, power target and fan after a
// suspend, and so does a driver started afresh; the window sends the record it last sent once more.
#include "panel/KorvaxDlg.h"

#include "dialogs/DlgMsg.h"

namespace {
constexpr char kMsgResendFailed[] =
    "The settings could not be sent to the card again after the computer resumed or the driver restarted.";
} // namespace

void CKorvaxDlg::WatchResume()
{
    m_bWatchResume = 1;
}

void CKorvaxDlg::StartResumeWatch()
{
    if (m_pSleepWatcher)
        return;
    m_pSleepWatcher = std::make_unique<os::SleepWatcher>([this] { OnResume(); });
    // Without a system bus there is nobody to announce a resume: the program simply never hears of one.
    m_pSleepWatcher->Start();
}

void CKorvaxDlg::OnResume()
{
    ResendLastSettings();
}

// A driver that has to be started afresh answers every call with "not initialised" until it is.
// It is started again once per loss and the settings follow it; while it stays lost nothing
// more is tried, so a driver that never comes back costs one attempt and one notice.
void CKorvaxDlg::NoticeDriverRestart()
{
    if (m_gpu.m_nStatus != NVAPI_API_NOT_INITIALIZED) {
        if (m_gpu.m_nStatus == NVAPI_OK)
            m_bDriverLost = 0;
        return;
    }
    if (m_bDriverLost)
        return;
    m_bDriverLost = 1;
    if (m_gpu.Driver().NvAPI_Initialize() == NVAPI_OK)
        ResendLastSettings();
}

void CKorvaxDlg::ResendLastSettings()
{
    // The notice runs a modal loop in which the timers and the bus keep coming: one resend at a time.
    if (!m_bHaveLastSent || m_bResending)
        return;
    m_bResending = 1;
    bool failed = false;
    const SendObserver observer = [&failed](const SendStep& step) {
        failed = failed || step.nResult != 0;
        return true;
    };
    if (m_nFamily == kFamilyOffset)
        SendRowsOffset(m_gpu, m_lastSent, m_nLastSentSynchronize, observer);
    else
        SendRowsClock(m_gpu, m_lastSent, m_nLastSentSynchronize, observer);
    m_gpu.m_bRightsRefused = 0;
    if (!failed) {
        m_bResendFailureTold = 0;
    } else if (!m_bResendFailureTold) {
        m_bResendFailureTold = 1;
        CDlgMsg::Show(this, kMsgResendFailed);
    }
    m_bResending = 0;
}
