// The BIOS window: what the tool receives, where the image goes, what a damaged image, a failing
// or hanging tool, cancelling and unwritable places do; the window while the tool works, and where
// the tool is found.
#include "dialogs/DlgBios.h"
#include "platform/shell/FileDialog.h"
#include "res/Resource.h"
#include "tests/dialogs/DialogsFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tools/nvflash/BiosImage.h"

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::TempDir;

// Argument lines as the tool logs them, each argument quoted; in every run checked here the image
// travels as the relative name backup.rom, not as the user's path.
constexpr char kSaveArgs[] = "\"nvflash\" \"--save\" \"backup.rom\"";
constexpr char kFlashArgs[] = "\"nvflash\" \"backup.rom\" \"-A\" \"-4\" \"-5\" \"-6\"";
constexpr char kQuestion[] = "To Flash BIOS May Be Dangerous to Your Card,Will You Continue?";
constexpr char kSaveDone[] = "Save BIOS Success!";
constexpr char kFlashDone[] = "Flash BIOS Success!\nRestart the computer to use the new BIOS.";

struct DlgBiosTest : test::DialogsTest
{
    TempDir work; // the program's current folder and the scratch folders' parent
    std::string oldCwd;

    void SetUp() override
    {
        test::DialogsTest::SetUp();
        std::filesystem::create_directories(appDir.file("BIOS"));
        std::filesystem::copy(test::BinDir() + "/BIOS/nvflash", appDir.file("BIOS/nvflash"));
        ::setenv("KORVAX_NVFLASH_LOG", appDir.file("nvflash.log").c_str(), 1);
        // Pointing the current folder and TMPDIR into work lets ExpectNoLeftovers find a
        // backup.rom left in the current folder or anything left in scratch.
        std::filesystem::create_directories(work.file("cwd"));
        std::filesystem::create_directories(work.file("tmp"));
        ::setenv("TMPDIR", work.file("tmp").c_str(), 1);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(work.file("cwd"));
        // File-dialog answers and requests are static, so each test starts and ends with none.
        CFileDialog::ClearTestAnswers();
        StartGpu("offset");
        OpenWindow();
    }
    void OpenWindow()
    {
        dlg = std::make_unique<CDlgBios>();
        dlg->m_pGpuControl = gpu.get();
        ASSERT_TRUE(dlg->Create(IDD_DLG_BIOS));
        dlg->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The window goes first, while the folders and variables its tool ran with are still in
        // place; its destructor waits for a running flash.
        dlg.reset();
        std::filesystem::current_path(oldCwd);
        ::unsetenv("TMPDIR");
        ::unsetenv("KORVAX_NVFLASH_LOG");
        CFileDialog::ClearTestAnswers();
        test::DialogsTest::TearDown();
    }

    // A click on Save or Flash starts the tool; the window's timer then looks at it as the
    // program's clock moves on, until it has ended.
    void Save(const std::string& path)
    {
        StartSave(path);
        WaitForTool();
    }
    void Flash(const std::string& path)
    {
        StartFlash(path);
        WaitForTool();
    }
    void StartSave(const std::string& path)
    {
        // The next file dialog returns this path; an empty path stands for Cancel, as the
        // cancelling test uses it.
        CFileDialog::SetNextFileName(path);
        test::Click(&dlg->m_btnSave, 50, 14);
    }
    void StartFlash(const std::string& path)
    {
        CFileDialog::SetNextFileName(path);
        test::Click(&dlg->m_btnFlash, 50, 14);
    }
    void WaitForTool()
    {
        // At most 2000 rounds of a 20 ms wait and one poll period; the assertion fails a test
        // whose tool outlasts that.
        for (int i = 0; i < 2000 && dlg->IsToolRunning(); ++i) {
            dlg->Tool().WaitForActivity(20); // the tool is a real process: wait on it, not a sleep
            // The window's timer fires only as test::Advance moves the program's clock, so each
            // round gives it one poll.
            test::Advance(CDlgBios::kToolPollMs);
        }
        ASSERT_FALSE(dlg->IsToolRunning());
    }
    std::string Status() { return test::TextOf(dlg->m_lblStatus); }
    std::vector<std::string> ToolRuns() const
    {
        std::vector<std::string> lines;
        std::istringstream in(TempDir::Read(appDir.file("nvflash.log")));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The BIOS version the card reports now, read by saving its image once more.
    std::string CardBiosVersion()
    {
        // A save of its own: it adds a tool run, a file request and a success text, which later
        // checks must allow for.
        const std::string path = work.file("check.rom");
        Save(path);
        nvflash::BiosImage image;
        std::string error;
        EXPECT_TRUE(nvflash::DecodeImage(TempDir::Read(path), image, error)) << error;
        std::filesystem::remove(path);
        return image.version;
    }
    // Nothing of the tool's runs is left anywhere: not in the current folder, not in scratch.
    void ExpectNoLeftovers()
    {
        // A backup.rom in the current folder or any file in scratch means a run left its work
        // behind.
        EXPECT_FALSE(std::filesystem::exists(work.file("cwd/backup.rom")));
        EXPECT_TRUE(std::filesystem::is_empty(work.file("tmp")));
    }
    void InstallTool(const std::string& script, mode_t mode = 0755)
    {
        // Replaces the copied tool; mode 0644 gives a tool that exists but cannot run.
        TempDir::Write(appDir.file("BIOS/nvflash"), script);
        ::chmod(appDir.file("BIOS/nvflash").c_str(), mode);
    }

    std::unique_ptr<CDlgBios> dlg;
};

TEST(DlgBiosToolPath, BesideTheExecutableInItsBiosFolder)
{
    TempDir dir;
    // A blank in the folder name must survive into the returned path.
    const std::string tool = dir.file("My Apps/BIOS/nvflash");
    std::filesystem::create_directories(dir.file("My Apps/BIOS"));
    TempDir::Write(tool, "#!/bin/sh\n");
    ::chmod(tool.c_str(), 0755);
    os::OverrideExecutablePath(dir.file("My Apps/korvax"));
    EXPECT_EQ(CDlgBios::ToolPath(), tool);
    os::OverrideExecutablePath("");
}

TEST_F(DlgBiosTest, SaveLeavesTheImageAtAPathWithBlanksAndShellCharactersAndNothingElse)
{
    // A file of the user's own named backup.rom in the current folder must come through the save
    // unchanged.
    TempDir::Write(work.file("cwd/backup.rom"), "the user's own file");
    // The name carries blanks, a semicolon, both command-substitution forms and both quote kinds;
    // if a shell ever ran it, a file named pwned would appear.
    const std::string chosen = work.file("my bios; $(touch pwned) `touch pwned` 'q\" -x.rom");
    test::ModalAnswers answers;
    Save(chosen);

    EXPECT_EQ(answers.texts(), std::vector<std::string>{kSaveDone}) << "a success is told";
    EXPECT_EQ(ToolRuns(), std::vector<std::string>{kSaveArgs});
    nvflash::BiosImage image;
    std::string error;
    ASSERT_TRUE(nvflash::DecodeImage(TempDir::Read(chosen), image, error)) << error;
    EXPECT_EQ(image.deviceId, 0x1180);
    EXPECT_EQ(image.version, "80.04.09.00.01");
    EXPECT_EQ(TempDir::Read(work.file("cwd/backup.rom")), "the user's own file");
    EXPECT_FALSE(std::filesystem::exists(work.file("pwned")));
    EXPECT_FALSE(std::filesystem::exists(work.file("cwd/pwned")));
    EXPECT_TRUE(std::filesystem::is_empty(work.file("tmp")));

    ASSERT_EQ(CFileDialog::AnsweredRequests().size(), 1u);
    const CFileDialog::Request& rq = CFileDialog::AnsweredRequests()[0];
    EXPECT_FALSE(rq.open);
    EXPECT_EQ(rq.filter, "rom file (*.rom);;All File (*)");
    // The save dialog asks before overwriting, and starts in HOME whatever the current folder is.
    EXPECT_TRUE(rq.flags & OFN_OVERWRITEPROMPT);
    EXPECT_EQ(rq.folder, std::getenv("HOME")) << "not the current folder";
}

TEST_F(DlgBiosTest, FlashRefusesDamagedImagesAndTheCardTakesAGoodOne)
{
    nvflash::BiosImage card{0x10DE, 0x1180, 0x10DE, 0x0969, "80.04.99.00.07"};
    // The same card with a newer version, which the card must report after the good flash.
    const std::string good = nvflash::EncodeImage(card);
    nvflash::BiosImage other = card;
    other.deviceId = 0x1189;
    std::string badSum = good;
    // One changed byte keeps the file's size; the tool must still refuse it.
    badSum[200] ^= 0x5A;
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason; // the tool's own last line
    } damaged[] = {
        {"another card's image", nvflash::EncodeImage(other),
         "nvflash: the image is for device 1189, the display adapter is 1180"},
        {"a changed byte", badSum, "nvflash: "},
        {"a truncated file", good.substr(0, 500), "nvflash: "},
        {"not an image", "MZ just some file", "nvflash: "},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        const std::string path = work.file(std::string(c.name) + ".rom");
        TempDir::Write(path, c.bytes);
        test::ModalAnswers answers;
        Flash(path);
        ASSERT_EQ(answers.texts().size(), 2u);
        EXPECT_EQ(answers.texts()[0], kQuestion);
        // rfind from position 0 is a prefix test: the text must start with the common head and the
        // reason, for three cases only its "nvflash: " prefix.
        EXPECT_EQ(answers.texts()[1].rfind(std::string("Flash BIOS Fail!\n") + c.reason, 0), 0u)
            << answers.texts()[1];
        // A refused image leaves the card's version as it was.
        EXPECT_EQ(CardBiosVersion(), "80.04.09.00.01");
        ExpectNoLeftovers();
    }

    const std::string path = work.file("new bios.rom");
    TempDir::Write(path, good);
    test::ModalAnswers answers;
    Flash(path);
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, kFlashDone}));
    EXPECT_EQ(ToolRuns().at(ToolRuns().size() - 1), kFlashArgs);
    EXPECT_EQ(TempDir::Read(path), good) << "the chosen file is only read";
    EXPECT_EQ(CardBiosVersion(), "80.04.99.00.07");
    ExpectNoLeftovers();
    // The last request is CardBiosVersion's save just above, so the flash's open request is the
    // one before it.
    const CFileDialog::Request& rq =
        CFileDialog::AnsweredRequests().at(CFileDialog::AnsweredRequests().size() - 2);
    EXPECT_TRUE(rq.open);
    EXPECT_EQ(rq.folder, std::getenv("HOME"));
}

TEST_F(DlgBiosTest, CancellingTheQuestionOrAFileDialogRunsNothing)
{
    test::ModalAnswers answers;
    // The question is answered Cancel, so no file dialog opens and no tool runs.
    answers.Push(IDCANCEL);
    test::Click(&dlg->m_btnFlash, 50, 14);
    EXPECT_TRUE(CFileDialog::AnsweredRequests().empty()) << "no file asked for";

    // One OK answers the next flash's question; the save asks none.
    answers.Push(IDOK);
    Flash(""); // Cancel in the open dialog
    Save("");  // Cancel in the save dialog
    EXPECT_EQ(CFileDialog::AnsweredRequests().size(), 2u);
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, kQuestion}));
    EXPECT_TRUE(ToolRuns().empty());
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, AToolThatIsMissingFailsOrHangsIsToldWithItsReasonAndNothingIsPlaced)
{
    // The three places searched, in order, as the not-found notice lists them.
    const std::string notFound = "Save BIOS Fail!\nnvflash was not found in " + appDir.file("BIOS") + ", " +
                                 std::getenv("XDG_DATA_HOME") + "/korvax/BIOS or on the PATH.";
    struct Case
    {
        const char* name;
        const char* script; // nullptr: no tool at all
        mode_t mode;
        std::string notice;
    } cases[] = {
        {"no tool", nullptr, 0, notFound},
        {"not executable", "#!/bin/sh\nexit 0\n", 0644, notFound},
        // Regression: the tool's reason reached only standard error.
        {"exits 3", "#!/bin/sh\necho 'Reading...'\necho 'ERROR: no adapter' >&2\necho >&2\nexit 3\n", 0755,
         "Save BIOS Fail!\nERROR: no adapter"},
        {"exits 3 saying nothing", "#!/bin/sh\nexit 3\n", 0755,
         "Save BIOS Fail!\nnvflash ended with code 3."},
        {"killed", "#!/bin/sh\necho x > backup.rom\nkill -9 $$\n", 0755,
         "Save BIOS Fail!\nnvflash ended abnormally."},
        {"writes nothing", "#!/bin/sh\nexit 0\n", 0755, "Save BIOS Fail!\nnvflash wrote no image."},
        {"never ends", "#!/bin/sh\necho x > backup.rom\nsleep 30\necho late > backup.rom\n", 0755,
         "Save BIOS Fail!\nnvflash did not end within 2 seconds and was stopped."},
    };
    // A 2 second save bound stops the never-ending tool quickly; the notice names the bound in
    // seconds.
    dlg->m_nSaveBoundMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(appDir.file("BIOS/nvflash"));
        if (c.script)
            InstallTool(c.script, c.mode);
        const std::string chosen = work.file("out.rom");
        test::ModalAnswers answers;
        const auto start = std::chrono::steady_clock::now();
        Save(chosen);
        // That script sleeps 30 s; ending in under 10 s shows it was stopped, not waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // One notice per case; for exit 3 it is the last non-blank standard-error line, not the
        // blank after it nor standard output.
        EXPECT_EQ(answers.texts(), std::vector<std::string>{c.notice});
        // Even the killed and stopped scripts, which wrote a partial backup.rom, place nothing at
        // the chosen path.
        EXPECT_FALSE(std::filesystem::exists(chosen));
        ExpectNoLeftovers();
    }
    // A flash failing with code 1, after the question, is told the same way as a save.
    InstallTool("#!/bin/sh\nexit 1\n");
    TempDir::Write(work.file("good.rom"), "image");
    test::ModalAnswers answers;
    Flash(work.file("good.rom"));
    EXPECT_EQ(answers.texts(),
              (std::vector<std::string>{kQuestion, "Flash BIOS Fail!\nnvflash ended with code 1."}));
    ExpectNoLeftovers();
}

// Regression: a flash running longer than five minutes was killed, which can leave a card with half
// a BIOS; and the window froze while the tool ran.
TEST_F(DlgBiosTest, WhileTheToolWorksTheWindowCountsItsSecondsAndAFlashIsNeverCutShort)
{
    // The script reports, then waits for the go file, so the test decides when the flash ends.
    const std::string go = work.file("go");
    InstallTool("#!/bin/sh\necho 'Writing...'\nwhile [ ! -e '" + go +
                "' ]; do sleep 0.02; done\n"
                "echo 'Update successful.'\n");
    TempDir::Write(work.file("new.rom"), "image");
    // The status line's place, right of the window's title.
    auto status = [&] { return test::Render(dlg.get()).copy(87, 11, 60, 14); };
    // The status area as drawn with no tool running, compared during and after the run.
    const QImage idle = status();
    test::ModalAnswers answers;
    StartFlash(work.file("new.rom"));
    ASSERT_TRUE(dlg->IsToolRunning());
    EXPECT_EQ(answers.texts(), std::vector<std::string>{kQuestion}) << "nothing told yet";
    // The status counts whole seconds of program time since the start.
    EXPECT_EQ(Status(), "Flashing 0 s");
    EXPECT_FALSE(dlg->m_btnSave.IsWindowEnabled());
    EXPECT_FALSE(dlg->m_btnFlash.IsWindowEnabled());
    EXPECT_TRUE(dlg->m_btnCancel.IsWindowEnabled());
    EXPECT_NE(status(), idle) << "the window shows the tool at work";

    // Far past any bound a save has: the flash goes on, and the window counts.
    test::Advance(10 * 60 * 1000);
    // One more poll after ten minutes updates the count to 600 s while the flash keeps running.
    test::Advance(CDlgBios::kToolPollMs);
    EXPECT_TRUE(dlg->IsToolRunning());
    EXPECT_EQ(Status(), "Flashing 600 s");
    StartSave(work.file("meanwhile.rom"));
    // The only request so far is the flash's open dialog: with a run going, Save asks for no file.
    EXPECT_EQ(CFileDialog::AnsweredRequests().size(), 1u) << "one run at a time";

    TempDir::Write(go, "");
    WaitForTool();
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, kFlashDone}));
    // When the tool ends the status line empties and its area draws as before the run.
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(dlg->m_btnSave.IsWindowEnabled());
    EXPECT_TRUE(dlg->m_btnFlash.IsWindowEnabled());
    EXPECT_EQ(status(), idle);
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, AWindowPutAwayDuringTheRunComesBackForTheOutcome)
{
    const std::string go = work.file("go");
    InstallTool("#!/bin/sh\nwhile [ ! -e '" + go + "' ]; do sleep 0.02; done\necho x > backup.rom\n");
    test::ModalAnswers answers;
    StartSave(work.file("out.rom"));
    // Cancel hides the window without stopping the save.
    test::Click(&dlg->m_btnCancel, 10, 10);
    EXPECT_FALSE(dlg->IsWindowVisible());
    TempDir::Write(go, "");
    WaitForTool();
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(answers.texts(), std::vector<std::string>{kSaveDone});
}

// The window goes with the program while a flash runs: the flash is waited for, not ended.
TEST_F(DlgBiosTest, AFlashOutlivesItsWindow)
{
    InstallTool("#!/bin/sh\nsleep 0.3\necho done > '" + work.file("finished") + "'\n");
    TempDir::Write(work.file("new.rom"), "image");
    test::ModalAnswers answers;
    StartFlash(work.file("new.rom"));
    ASSERT_TRUE(dlg->IsToolRunning());
    // Destroying the window returns only after the tool has ended, so the finished file is already
    // written when it is read.
    dlg.reset();
    EXPECT_EQ(TempDir::Read(work.file("finished")), "done\n");
    ExpectNoLeftovers();
}

// Regression: on a rig, the tool flashed the first card whichever card was chosen in the settings.
TEST_F(DlgBiosTest, OnARigTheToolNamesTheCardChosenInTheSettings)
{
    // The offset scenario's window and driver are replaced by a rig before a card is chosen.
    dlg.reset();
    StartGpu("rig");
    OpenWindow();
    // The chosen card reaches the tool as --index=2 on both the save and the flash.
    gpu->m_nCurGpu = 2;
    const std::string image = work.file("card2.rom");
    test::ModalAnswers answers;
    Save(image);
    EXPECT_EQ(ToolRuns().back(), "\"nvflash\" \"--index=2\" \"--save\" \"backup.rom\"");
    nvflash::BiosImage card;
    std::string error;
    ASSERT_TRUE(nvflash::DecodeImage(TempDir::Read(image), card, error)) << error;
    // The saved image of card 2 gets a new version, which only card 2 should report after the
    // flash.
    card.version = "99.99.99.99.02";
    TempDir::Write(image, nvflash::EncodeImage(card));
    Flash(image);
    EXPECT_EQ(ToolRuns().back(), "\"nvflash\" \"--index=2\" \"backup.rom\" \"-A\" \"-4\" \"-5\" \"-6\"");
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kSaveDone, kQuestion, kFlashDone}));

    // Card 2 took the image, and only card 2.
    EXPECT_EQ(CardBiosVersion(), "99.99.99.99.02");
    gpu->m_nCurGpu = 0;
    // This check saves from card 0, as the logged --index=0 below confirms.
    EXPECT_NE(CardBiosVersion(), "99.99.99.99.02");
    EXPECT_EQ(ToolRuns().back(), "\"nvflash\" \"--index=0\" \"--save\" \"backup.rom\"");
}

TEST_F(DlgBiosTest, TheToolIsFoundBesideTheProgramThenInTheUsersDataThenOnThePath)
{
    TempDir elsewhere;
    const std::string beside = appDir.file("BIOS/nvflash");
    const std::string data = std::string(std::getenv("XDG_DATA_HOME")) + "/korvax/BIOS/nvflash";
    const std::string onPath = elsewhere.file("bin/nvflash");
    const std::string inCwd = work.file("cwd/nvflash");
    // Copies in the user's data folder, on the PATH and in the current folder; the one beside the
    // executable is in place from SetUp.
    for (const std::string& tool : {data, onPath, inCwd}) {
        std::filesystem::create_directories(std::filesystem::path(tool).parent_path());
        TempDir::Write(tool, "#!/bin/sh\necho x > backup.rom\n");
        ::chmod(tool.c_str(), 0755);
    }
    test::ScopedEnv env;
    // PATH starts with . and a relative entry; the search passes both by, so the current folder's
    // copy is never found.
    env.Set("PATH", (std::string(".:relative/bin:") + elsewhere.file("bin") + ":/usr/bin:/bin").c_str());
    EXPECT_EQ(CDlgBios::ToolPath(), beside);
    std::filesystem::remove(beside);
    EXPECT_EQ(CDlgBios::ToolPath(), data);
    std::filesystem::remove(data);
    EXPECT_EQ(CDlgBios::ToolPath(), onPath) << "never the one in the current folder";
    std::filesystem::remove(onPath);
    EXPECT_EQ(CDlgBios::ToolPath(), "");
    // The korvax folder made under XDG_DATA_HOME is removed so later tests do not find a tool
    // there.
    std::filesystem::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/korvax");
}

TEST_F(DlgBiosTest, AFileThatCannotBeReadIsNeverFlashed)
{
    test::ModalAnswers answers;
    // The file does not exist; the window names it in the notice and does not start the tool.
    Flash(work.file("no such.rom"));
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, "Flash BIOS Fail!\nCannot read " +
                                                                        work.file("no such.rom") + "."}));
    EXPECT_TRUE(ToolRuns().empty());
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, ASaveThatCannotBePlacedIsToldAndLeavesNothingBehind)
{
    test::ModalAnswers answers;
    Save("/proc/korvax-bios.rom"); // a folder nobody can write, root included
    EXPECT_EQ(answers.texts(),
              std::vector<std::string>{"Save BIOS Fail!\nCannot write /proc/korvax-bios.rom."});
    // The tool ran and wrote its image; only placing it failed, and nothing is left in scratch or
    // the current folder.
    EXPECT_EQ(ToolRuns(), std::vector<std::string>{kSaveArgs});
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, SaveToAnotherFileSystemCopiesTheImageOver)
{
    struct stat shm
    {
    }, here{};
    // st_dev differs only when /dev/shm is a file system other than the temporary folder's;
    // otherwise the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(work.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system beside the temporary folder";
    const std::string target = "/dev/shm/korvax-test-" + std::to_string(::getpid()) + " bios.rom";
    test::ModalAnswers answers;
    Save(target);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{kSaveDone});
    nvflash::BiosImage image;
    std::string error;
    EXPECT_TRUE(nvflash::DecodeImage(TempDir::Read(target), image, error)) << error;
    std::filesystem::remove(target);
    ExpectNoLeftovers();
}

} // namespace
