// Settings that come back: after a resume, and after the driver had to be started afresh, the
// window sends the record it last sent once more; silent unless that fails, and a failure told once.
#include "tests/panel/OverclockFixture.h"

namespace {

using test::OverclockTest;
using Lines = std::vector<std::string>;

constexpr char kResendFailed[] =
    "The settings could not be sent to the card again after the computer resumed or the driver restarted.";

const Lines kOffsetSend = {
    "SetPstates20 gpu=0 ver=0x11C94 P0:0=2000,4=0,v0=0 -> 0",
    "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=100000 -> 0",
    "SetCoolerLevels gpu=0 ver=0x100A4 level=30 policy=32 -> 0",
};

class ResumeTest : public OverclockTest
{
protected:
    // The offset card with graphics offset 2 applied from the panel.
    void ApplyOffsetTwo()
    {
        OpenCard("offset");
        Press(IDC_BTN_ADVANCE);
        Press(IDC_BTN_ADD1);
        Press(IDC_BTN_ADD1);
        Press(IDC_BTN_APPLY);
        ASSERT_GE(NewWrites().size(), 3u); // the fan self-test, then the send
        shown.clear();
    }
    size_t Told() const
    {
        size_t n = 0;
        for (const auto& s : shown)
            n += s.text == kResendFailed;
        return n;
    }
};

TEST_F(ResumeTest, NothingIsSentBeforeAnythingWasApplied)
{
    OpenCard("offset");
    NewWrites();
    dlg->OnResume();
    EXPECT_TRUE(NewWrites().empty());
}

TEST_F(ResumeTest, AResumeSendsTheLastSettingsOnceAndSilently)
{
    ApplyOffsetTwo();
    dlg->OnResume();
    EXPECT_EQ(NewWrites(), kOffsetSend);
    EXPECT_TRUE(shown.empty());
    // The rows and labels stay as the last send left them.
    EXPECT_EQ(dlg->m_nRow1, 2);
}

TEST_F(ResumeTest, ADriverStartedAfreshGetsTheSettingsOncePerLoss)
{
    ApplyOffsetTwo();
    // Both tries of the temperature reading answer "not initialised".
    sim.Control()->injectFault(nvid::GPU_GetThermalSettings, kSimFaultNextCalls, 2,
                               NVAPI_API_NOT_INITIALIZED);
    test::Advance(200);
    EXPECT_EQ(NewWrites(), kOffsetSend);
    test::Advance(3 * 200);
    EXPECT_TRUE(NewWrites().empty()) << "the driver is back: nothing more";

    // Lost for good: one attempt, not one per reading.
    sim.Control()->injectFault(nvid::GPU_GetThermalSettings, kSimFaultAlways, 0, NVAPI_API_NOT_INITIALIZED);
    test::Advance(200);
    EXPECT_EQ(NewWrites(), kOffsetSend);
    test::Advance(10 * 200);
    EXPECT_TRUE(NewWrites().empty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(ResumeTest, AFailedResendIsToldOnceUntilOneSucceeds)
{
    ApplyOffsetTwo();
    sim.Control()->injectFault(nvid::GPU_SetPstates20, kSimFaultAlways, 0, NVAPI_ERROR);
    dlg->OnResume();
    dlg->OnResume();
    EXPECT_EQ(NewWrites().size(), 6u) << "each resume tries once";
    EXPECT_EQ(Told(), 1u);

    sim.Control()->clearFaults();
    dlg->OnResume();
    EXPECT_EQ(Told(), 1u) << "a resend that works is silent";
    sim.Control()->injectFault(nvid::GPU_SetPstates20, kSimFaultAlways, 0, NVAPI_ERROR);
    dlg->OnResume();
    EXPECT_EQ(Told(), 2u) << "a new failure after a success is told again";
}

} // namespace
