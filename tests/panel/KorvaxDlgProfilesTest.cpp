// The three profiles: Save after the warning, Load and its send, and the copy of the loaded profile
// into "Start_OC" by the next send that gets past its question; told by the file and the write log.
#include "tests/panel/OverclockFixture.h"

namespace {

using test::OverclockTest;
using Lines = std::vector<std::string>;

constexpr char kSaveWarning[] =
    "Please make sure the setting can use,after that to save.If you don't,may cause your system unworking!";

// Adds helpers that read the dialog's configuration file back, so a test can check what a press
// wrote.
class ProfilesTest : public OverclockTest
{
protected:
    // Reads the file named by m_strCfgFile from the program's directory on each call, so it shows
    // the latest write.
    std::string FileText() { return test::TempDir::Read(appDir.file(dlg->m_strCfgFile.GetString())); }

    // The keys of one section, as the file holds them.
    std::string Section(const std::string& name)
    {
        const std::string text = FileText();
        // The header is matched together with its newline, so looking for Profile1 cannot land on
        // a longer name such as Profile10.
        const size_t start = text.find("[" + name + "]\n");
        if (start == std::string::npos)
            return "(no section " + name + ")";
        // Skips the brackets and the newline: for the header of Profile2 at offset 0, the keys
        // begin at 8 + 3 = 11.
        const size_t body = start + name.size() + 3;
        // The keys run to the next '[', which is the following section's header, or to the end of
        // the file for the last section.
        const size_t end = text.find('[', body);
        std::string keys = text.substr(body, end == std::string::npos ? std::string::npos : end - body);
        while (!keys.empty() && keys.back() == '\n')
            keys.pop_back();
        return keys;
    }

    // Profile 2 of the offset card holds a saved setting.
    void SaveOffsetProfile2()
    {
        Press(IDC_BTN_ADVANCE);
        Press(IDC_BTN_PROFILE1 + 1);
        // The rows are set directly rather than by buttons; Save stores whatever the rows hold.
        dlg->m_nRow1 = 120;
        dlg->m_nRow2 = 250;
        dlg->m_nRow4 = 115;
        // No answer is queued, so the save warning is accepted.
        Press(IDC_BTN_SAVE);
        // The rows go back to zero offsets and 100 % power, the start values, so a later Load
        // shows plainly in them.
        dlg->m_nRow1 = 0;
        dlg->m_nRow2 = 0;
        dlg->m_nRow4 = 100;
        shown.clear();
        NewWrites();
    }
};

TEST_F(ProfilesTest, SaveWritesTheRowsAndFlagsIntoTheChosenProfileAfterTheWarning)
{
    OpenCard("clock");
    Press(IDC_BTN_ADVANCE);
    // Profile button 1 + 2 chooses Profile3, the section checked below.
    Press(IDC_BTN_PROFILE1 + 2);
    const std::string before = FileText();
    // The warning answered with Cancel must leave the file byte for byte as it was.
    answers.push_back(IDCANCEL);
    Press(IDC_BTN_SAVE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kSaveWarning);
    EXPECT_EQ(FileText(), before) << "No writes nothing";

    Press(IDC_BTN_ADD1 + 3); // 1001 mV
    Press(IDC_BTN_SAVE);
    EXPECT_EQ(Section("Profile3"),
              "EngineClock=772\nShaderClock=1544\nMemoryClock=2004\nFanSpeed=40\nFanMode=0\n"
              "NVVDD=1001\nEngineShaderLock=1");
    // Profile1 keeps the zeros of the first start: a save touches only the chosen section.
    EXPECT_EQ(Section("Profile1"),
              "EngineClock=0\nShaderClock=0\nMemoryClock=0\nFanSpeed=0\nFanMode=0\nNVVDD=0\n"
              "EngineShaderLock=0");
    // The two writes are the fan self-test of the start, so the saves added none.
    EXPECT_EQ(NewWrites().size(), 2u) << "Save sends nothing";

    Press(IDC_BTN_LOCK);
    Press(IDC_BTN_FAN_MODE);
    Press(IDC_BTN_SAVE);
    EXPECT_EQ(Section("Profile3"),
              "EngineClock=772\nShaderClock=1544\nMemoryClock=2004\nFanSpeed=40\nFanMode=1\n"
              "NVVDD=1001\nEngineShaderLock=0");
}

TEST_F(ProfilesTest, LoadingAProfileNeverSavedIsRefused)
{
    struct Case
    {
        const char* scenario;
        const char* text;
    } cases[] = {{"clock", "clock can not be 0!"}, {"offset", "Power target can not be 0!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        OpenCard(c.scenario);
        NewWrites();
        shown.clear();
        // Profile 1 still holds the zeros of the first start, which Load refuses with the family's
        // own message.
        const int row1 = dlg->m_nRow1;
        Press(IDC_BTN_ADVANCE);
        Press(IDC_BTN_LOAD);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(dlg->m_nRow1, row1);
        EXPECT_TRUE(NewWrites().empty());
        EXPECT_EQ(dlg->m_bResaveStartOC, 1) << "stays raised for the next send";
        dlg.reset();
    }
}

TEST_F(ProfilesTest, LoadAnsweredYesSendsTheProfileAndMakesItTheStartUpOverclock)
{
    OpenCard("offset");
    SaveOffsetProfile2();
    Press(IDC_BTN_LOAD);
    ASSERT_EQ(shown.size(), 1u);
    // Offsets go out times 1000 (120 MHz as 120000) and the power target 115 % as 115000; the fan
    // keeps its automatic level of 30.
    EXPECT_EQ(NewWrites(), (Lines{
                               "SetPstates20 gpu=0 ver=0x11C94 P0:0=120000,4=250000,v0=0 -> 0",
                               "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=115000 -> 0",
                               "SetCoolerLevels gpu=0 ver=0x100A4 level=30 policy=32 -> 0",
                           }));
    EXPECT_EQ(ValueText(1), "120");
    EXPECT_EQ(dlg->m_slider[1].GetPos(), 250);
    EXPECT_EQ(Section("Start_OC"), Section("Profile2"));
    EXPECT_EQ(Section("Start_OC"),
              "CoreOffset=120\nMemOffset=250\nPower=115\nFanSpeed=30\nFanMode=0\nFrame=40");
    EXPECT_EQ(dlg->m_bResaveStartOC, 0);
}

TEST_F(ProfilesTest, LoadAnsweredNoLeavesTheProfileInTheRowsButNotOnTheSliders)
{
    OpenCard("offset");
    SaveOffsetProfile2();
    const std::string startOC = Section("Start_OC");
    answers.push_back(IDCANCEL);
    Press(IDC_BTN_LOAD);
    EXPECT_TRUE(NewWrites().empty());
    // Refused, the loaded values stay in the rows, while the value label and the slider keep
    // showing the old setting.
    EXPECT_EQ(dlg->m_nRow1, 120);
    EXPECT_EQ(ValueText(1), "0");
    EXPECT_EQ(dlg->m_slider[0].GetPos(), 0);
    EXPECT_EQ(Section("Start_OC"), startOC);

    // The next plus steps from the slider, not from the loaded value.
    Press(IDC_BTN_ADD1 + 1);
    EXPECT_EQ(dlg->m_nRow2, 1);

    // The following Apply sends the rows and then copies the profile chosen now.
    Press(IDC_BTN_PROFILE1);
    Press(IDC_BTN_APPLY);
    // Row 1 still holds the loaded 120, and row 2 holds the 1 from the plus, both times 1000.
    EXPECT_EQ(NewWrites().front(), "SetPstates20 gpu=0 ver=0x11C94 P0:0=120000,4=1000,v0=0 -> 0");
    EXPECT_EQ(Section("Start_OC"), Section("Profile1"));
}

TEST_F(ProfilesTest, ALoadAnsweredNoIsCopiedByTheNextReset)
{
    OpenCard("offset");
    SaveOffsetProfile2();
    answers.push_back(IDCANCEL);
    Press(IDC_BTN_LOAD);
    Press(IDC_BTN_RESET);
    // Profile 2 is still the chosen profile, so it is the one that Reset copies.
    EXPECT_EQ(Section("Start_OC"), Section("Profile2"));
    EXPECT_EQ(dlg->m_nRow1, 0) << "Reset itself sends the card's defaults";
}

TEST_F(ProfilesTest, AClockProfileLoadsItsFlags)
{
    OpenCard("clock");
    Press(IDC_BTN_ADVANCE);
    Press(IDC_BTN_LOCK);
    Press(IDC_BTN_FAN_MODE);
    // The saved profile gets lock 0 and manual fan mode, with rows 1 and 5 set directly.
    dlg->m_nRow1 = 810;
    dlg->m_nRow5 = 55;
    Press(IDC_BTN_SAVE);
    Press(IDC_BTN_LOCK);
    Press(IDC_BTN_FAN_MODE);
    NewWrites();
    Press(IDC_BTN_LOAD);
    const Lines writes = NewWrites();
    ASSERT_EQ(writes.size(), 3u);
    // The third write sets the fan to 55 with policy 1, the manual policy that the fan self-test
    // uses.
    EXPECT_EQ(writes[2], "SetCoolerLevels gpu=0 ver=0x100A4 level=55 policy=1 -> 0");
    EXPECT_EQ(dlg->m_bLock, 0);
    // The second Lock press raised the GPU 0 copy again, and Load lowers only m_bLock.
    EXPECT_EQ(dlg->m_bLockGpu[0], 1) << "Load leaves the per-GPU copies";
    EXPECT_EQ(ValueText(1), "810");
}

} // namespace
