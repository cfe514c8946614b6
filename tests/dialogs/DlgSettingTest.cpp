// The settings window: the options read at its start (and the notices when they cannot be), each
// option written at once, "Launch" with the desktop session's autostart entry, and the GPU list.
#include "dialogs/DlgSetting.h"
#include "app/AutoRun.h"
#include "res/Resource.h"
#include "tests/dialogs/DialogsFixture.h"
#include "tests/support/IconFiles.h"

namespace {

using test::TempDir;

// The file name that Open hands the dialog and that Cfg reads back from the fixture's app folder.
constexpr char kCfg[] = "Korv_DID1180.cfg";

struct DlgSettingTest : test::DialogsTest
{
    // Removes any autostart entry a test made through Launch, so that entry does not carry into a
    // later test that checks it.
    void TearDown() override
    {
        UnregisterAutoRun();
        test::DialogsTest::TearDown();
    }
    std::unique_ptr<CDlgSetting> Open()
    {
        auto dlg = std::make_unique<CDlgSetting>();
        // The file and the card are both set before Create because the options are read, and any
        // notice is shown, while the window starts.
        dlg->SetCfgFile(kCfg);
        dlg->m_pGpuControl = gpu.get();
        EXPECT_TRUE(dlg->Create(IDD_DLG_SETTING));
        dlg->ShowWindow(SW_SHOW);
        return dlg;
    }
    // Reads the file again on each call, so each check sees what the latest press wrote.
    std::string Cfg() const { return TempDir::Read(appDir.file(kCfg)); }
    static void Press(CDlgSetting& dlg, int id) { test::Click(dlg.GetDlgItem(id), 11, 10); }
    // The lit check icon is orange; the unlit one has none.
    static bool ShowsOn(CDlgSetting& dlg, int id)
    {
        // Renders only the one control and returns at the first pixel whose red is above 200,
        // green is between 90 and 190 and blue is below 90; a control with no such pixel counts as
        // off.
        const QImage shot = test::Render(dlg.GetDlgItem(id));
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = test::PixelAt(shot, x, y);
                if (qRed(p) > 200 && qGreen(p) > 90 && qGreen(p) < 190 && qBlue(p) < 90)
                    return true;
            }
        return false;
    }
};

TEST_F(DlgSettingTest, AMissingFileGivesItsFourNoticesInOrderAndLeavesTheOptionsOff)
{
    StartGpu("offset");
    // Collects, in order, the text of each message box shown while it exists.
    test::ModalAnswers answers;
    auto dlg = Open();
    // With no file, each of the four reads fails, and each one gives its own notice in this fixed
    // order.
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{"Get startup data from file fail!",
                                                         "Get startup over clock data from file fail!",
                                                         "Get startup minimize data from file fail!",
                                                         "Get startup Synchronize data from file fail!"}));
    EXPECT_EQ(dlg->m_bAutoRun, 0);
    EXPECT_EQ(dlg->m_bAutoOverClock, 0);
    EXPECT_EQ(dlg->m_bStartupMinimize, 0);
    EXPECT_EQ(dlg->m_bSynchronize, 0);
    // Each option shows the unlit check icon: off, not a button without its icon.
    for (int id : {IDC_SET_LAUNCH, IDC_SET_OVERCLOCK, IDC_SET_MIN, IDC_SET_ALL_GPU}) {
        SCOPED_TRACE(id);
        auto* button = static_cast<CButtonST*>(dlg->GetDlgItem(id));
        EXPECT_TRUE(test::ShowsIconFile(button->GetIconOut(), appDir.file("Resource/Check.ICO")));
        EXPECT_TRUE(test::ShowsIconFile(button->GetIconIn(), appDir.file("Resource/Check.ICO")));
        EXPECT_FALSE(ShowsOn(*dlg, id));
    }
}

TEST_F(DlgSettingTest, AMissingKeyCountsAsOnAndOnePressWritesZero)
{
    StartGpu("offset");
    // The Synchronize key is left out, so that option reads as 99, and ShowsOn lights it: any
    // non-zero value shows as on.
    TempDir::Write(appDir.file(kCfg),
                   "[Korv]\nAutoOverClock=1\nStartupMinimize=0\n[Windows Startup]\nAutoRun=0\n");
    test::ModalAnswers answers;
    auto dlg = Open();
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(dlg->m_bSynchronize, 99);
    EXPECT_TRUE(ShowsOn(*dlg, IDC_SET_ALL_GPU));
    EXPECT_TRUE(ShowsOn(*dlg, IDC_SET_OVERCLOCK));
    EXPECT_FALSE(ShowsOn(*dlg, IDC_SET_MIN));

    // A press on 99 writes 0 and unlights the option. MIN then goes from 0 to 1 and OVERCLOCK from
    // 1 to 0, each written as it is pressed.
    Press(*dlg, IDC_SET_ALL_GPU);
    EXPECT_EQ(dlg->m_bSynchronize, 0);
    EXPECT_FALSE(ShowsOn(*dlg, IDC_SET_ALL_GPU));
    EXPECT_NE(Cfg().find("Synchronize=0"), std::string::npos) << Cfg();
    Press(*dlg, IDC_SET_MIN);
    Press(*dlg, IDC_SET_OVERCLOCK);
    EXPECT_NE(Cfg().find("StartupMinimize=1"), std::string::npos) << Cfg();
    EXPECT_NE(Cfg().find("AutoOverClock=0"), std::string::npos) << Cfg();
    EXPECT_TRUE(answers.texts().empty());
}

TEST_F(DlgSettingTest, LaunchFollowsTheAutostartEntryAndKeepsFileAndEntryTogether)
{
    StartGpu("offset");
    TempDir::Write(appDir.file(kCfg), "[Windows Startup]\nAutoRun=0\n");
    // RegisterAutoRun returns 0 when it makes the entry, and QueryAutoRun returns 0 while the
    // entry exists; the checks below rely on both.
    ASSERT_EQ(RegisterAutoRun(), 0);
    test::ModalAnswers answers;
    auto dlg = Open();
    // The file says 0, but the registered entry decides the option at start.
    EXPECT_EQ(dlg->m_bAutoRun, 1) << "the entry counts, not the file";
    EXPECT_TRUE(ShowsOn(*dlg, IDC_SET_LAUNCH));

    // The first press removes the entry and writes AutoRun=0; the second press registers the entry
    // again and writes AutoRun=1.
    Press(*dlg, IDC_SET_LAUNCH);
    EXPECT_EQ(dlg->m_bAutoRun, 0);
    EXPECT_NE(QueryAutoRun(), 0);
    EXPECT_NE(Cfg().find("AutoRun=0"), std::string::npos);

    Press(*dlg, IDC_SET_LAUNCH);
    EXPECT_EQ(dlg->m_bAutoRun, 1);
    EXPECT_EQ(QueryAutoRun(), 0);
    EXPECT_NE(Cfg().find("AutoRun=1"), std::string::npos);
    EXPECT_TRUE(answers.texts().empty());
}

TEST_F(DlgSettingTest, AFailedRegistrationIsToldAndWrittenAsZeroButLaunchStaysOn)
{
    StartGpu("offset");
    TempDir::Write(appDir.file(kCfg), "[Windows Startup]\nAutoRun=0\n");
    test::ModalAnswers answers;
    auto dlg = Open();
    // Autostart folders under a plain file: nothing can be created there.
    const std::string home = std::getenv("XDG_CONFIG_HOME"), dirs = std::getenv("XDG_CONFIG_DIRS");
    // One plain file stands as both config folders, so no autostart folder can be created beneath
    // it.
    TempDir::Write(appDir.file("plain"), "");
    ::setenv("XDG_CONFIG_HOME", appDir.file("plain").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", appDir.file("plain").c_str(), 1);
    Press(*dlg, IDC_SET_LAUNCH);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{"Set Windows StartUp Korv Auto Run Fail!"});
    // The failure gives a notice and writes 0 to the file, yet the option and its icon stay on.
    EXPECT_EQ(dlg->m_bAutoRun, 1);
    EXPECT_TRUE(ShowsOn(*dlg, IDC_SET_LAUNCH));
    EXPECT_NE(Cfg().find("AutoRun=0"), std::string::npos);
}

TEST_F(DlgSettingTest, AFileThatCannotBeWrittenGivesTheNoticeOfTheNewState)
{
    StartGpu("offset");
    // The executable is moved into a folder that does not exist; the four read notices asserted
    // after Open show that the cfg file is then out of reach as well.
    os::OverrideExecutablePath(appDir.file("gone/korvax")); // a folder that does not exist
    test::ModalAnswers answers;
    auto dlg = Open();
    ASSERT_EQ(answers.texts().size(), 4u);
    struct Case
    {
        int id;
        const char* on;
        const char* off;
    } cases[] = {
        {IDC_SET_MIN, "Save configuration to cfg file fail!", "Cancel configuration to cfg file fail!"},
        {IDC_SET_OVERCLOCK, "Save configuration of restore over clock to file fail!",
         "Cancel configuration of restore over clock to file fail!"},
        {IDC_SET_ALL_GPU, "Save configuration of Synchronization ALL GPU to file fail!",
         "Cancel configuration of Synchronization ALL GPU to file fail!"},
        {IDC_SET_LAUNCH, "Save configuration of auto run to file fail!",
         "Save configuration of auto run to file fail!"},
    };
    // Each option starts at 0, so the first press turns it on and gives the on text, and the
    // second press turns it off and gives the off text; Launch gives the same text both times.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        const size_t before = answers.texts().size();
        Press(*dlg, c.id);
        Press(*dlg, c.id);
        ASSERT_EQ(answers.texts().size(), before + 2);
        EXPECT_EQ(answers.texts()[before], c.on);
        EXPECT_EQ(answers.texts()[before + 1], c.off);
    }
    // The failed writes never create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(appDir.file("gone")));
}

TEST_F(DlgSettingTest, TheListNamesEveryGpuAndChoosingOneSwitchesTheCard)
{
    // The "rig" scenario holds four cards, listed one-based as GPU 1 to GPU 4, with the first one
    // selected.
    StartGpu("rig");
    TempDir::Write(appDir.file(kCfg), "[Korv]\n");
    test::ModalAnswers answers;
    auto dlg = Open();
    ASSERT_EQ(dlg->m_cboGpu.GetCount(), 4);
    CString text;
    dlg->m_cboGpu.GetLBText(3, text);
    EXPECT_STREQ(text, "GPU 4");
    EXPECT_EQ(dlg->m_cboGpu.GetCurSel(), 0);

    dlg->m_cboGpu.SetFocus();
    // The arrow key moves the selection, and that change sets the current card on the shared
    // GpuControl.
    test::Key(&dlg->m_cboGpu, VK_DOWN);
    EXPECT_EQ(dlg->m_cboGpu.GetCurSel(), 1);
    EXPECT_EQ(gpu->m_nCurGpu, 1u);
    // Every later operation on GPU -1 reads the chosen card.
    WORD v = 0, d = 0, sv = 0, ss = 0;
    // GPU -1 reads the current card; 0x1080 is the device id the rig gives its second card.
    gpu->GetPciIds(-1, v, d, sv, ss);
    EXPECT_EQ(d, 0x1080);
    // The same entry once more changes nothing.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SET_GPU_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(dlg->m_cboGpu.m_hWnd));
    EXPECT_EQ(gpu->m_nCurGpu, 1u);
}

TEST_F(DlgSettingTest, SixtyFourGpusAllInTheList)
{
    // Sixty-four clock-family cards sharing one display.
    std::string scenario = "displays = 1\n";
    for (int i = 0; i < 64; ++i)
        scenario += "[card]\nfamily = clock\n";
    StartGpu(scenario);
    // Set before Open, so the list opens on the last entry, index 63, which is shown as GPU 64.
    gpu->m_nCurGpu = 63;
    test::ModalAnswers answers;
    auto dlg = Open();
    ASSERT_EQ(dlg->m_cboGpu.GetCount(), 64);
    CString text;
    dlg->m_cboGpu.GetLBText(63, text);
    EXPECT_STREQ(text, "GPU 64");
    EXPECT_EQ(dlg->m_cboGpu.GetCurSel(), 63);
}

} // namespace
