// The BIOS window: what the tool receives, where the image goes, what a damaged image, a failing
// or hanging tool, cancelling and unwritable places do.
#include "dialogs/DlgBios.h"
#include "platform/shell/FileDialog.h"
#include "res/Resource.h"
#include "tests/dialogs/DialogsFixture.h"
#include "tools/nvflash/BiosImage.h"

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::TempDir;

constexpr char kSaveArgs[] = "\"nvflash\" \"--save\" \"backup.rom\"";
constexpr char kFlashArgs[] = "\"nvflash\" \"backup.rom\" \"-A\" \"-4\" \"-5\" \"-6\"";
constexpr char kQuestion[] = "To Flash BIOS May Be Dangerous to Your Card,Will You Continue?";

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
        std::filesystem::create_directories(work.file("cwd"));
        std::filesystem::create_directories(work.file("tmp"));
        ::setenv("TMPDIR", work.file("tmp").c_str(), 1);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(work.file("cwd"));
        CFileDialog::ClearTestAnswers();
        StartGpu("offset");
        dlg = std::make_unique<CDlgBios>();
        ASSERT_TRUE(dlg->Create(IDD_DLG_BIOS));
        dlg->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        dlg.reset();
        std::filesystem::current_path(oldCwd);
        ::unsetenv("TMPDIR");
        ::unsetenv("KORVAX_NVFLASH_LOG");
        CFileDialog::ClearTestAnswers();
        test::DialogsTest::TearDown();
    }

    void Save(const std::string& path)
    {
        CFileDialog::SetNextFileName(path);
        test::Click(&dlg->m_btnSave, 50, 14);
    }
    void Flash(const std::string& path)
    {
        CFileDialog::SetNextFileName(path);
        test::Click(&dlg->m_btnFlash, 50, 14);
    }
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
        EXPECT_FALSE(std::filesystem::exists(work.file("cwd/backup.rom")));
        EXPECT_TRUE(std::filesystem::is_empty(work.file("tmp")));
    }
    void InstallTool(const std::string& script, mode_t mode = 0755)
    {
        TempDir::Write(appDir.file("BIOS/nvflash"), script);
        ::chmod(appDir.file("BIOS/nvflash").c_str(), mode);
    }

    std::unique_ptr<CDlgBios> dlg;
};

TEST(DlgBiosToolPath, BesideTheExecutableInItsBiosFolder)
{
    os::OverrideExecutablePath("/opt/My Apps/korvax");
    EXPECT_EQ(CDlgBios::ToolPath(), "/opt/My Apps/BIOS/nvflash");
    os::OverrideExecutablePath("");
}

TEST_F(DlgBiosTest, SaveLeavesTheImageAtAPathWithBlanksAndShellCharactersAndNothingElse)
{
    TempDir::Write(work.file("cwd/backup.rom"), "the user's own file");
    const std::string chosen = work.file("my bios; $(touch pwned) `touch pwned` 'q\" -x.rom");
    test::ModalAnswers answers;
    Save(chosen);

    EXPECT_TRUE(answers.texts().empty());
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
    EXPECT_TRUE(rq.flags & OFN_OVERWRITEPROMPT);
}

TEST_F(DlgBiosTest, FlashRefusesDamagedImagesAndTheCardTakesAGoodOne)
{
    nvflash::BiosImage card{0x10DE, 0x1180, 0x10DE, 0x0969, "80.04.99.00.07"};
    const std::string good = nvflash::EncodeImage(card);
    nvflash::BiosImage other = card;
    other.deviceId = 0x1189;
    std::string badSum = good;
    badSum[200] ^= 0x5A;
    struct Case
    {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"another card's image", nvflash::EncodeImage(other)},
        {"a changed byte", badSum},
        {"a truncated file", good.substr(0, 500)},
        {"not an image", "MZ just some file"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        const std::string path = work.file(std::string(c.name) + ".rom");
        TempDir::Write(path, c.bytes);
        test::ModalAnswers answers;
        Flash(path);
        EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, "Flash BIOS Fail!"}));
        EXPECT_EQ(CardBiosVersion(), "80.04.09.00.01");
        ExpectNoLeftovers();
    }

    const std::string path = work.file("new bios.rom");
    TempDir::Write(path, good);
    test::ModalAnswers answers;
    Flash(path);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(ToolRuns().at(ToolRuns().size() - 1), kFlashArgs);
    EXPECT_EQ(TempDir::Read(path), good) << "the chosen file is only read";
    EXPECT_EQ(CardBiosVersion(), "80.04.99.00.07");
    ExpectNoLeftovers();
    const CFileDialog::Request& rq =
        CFileDialog::AnsweredRequests().at(CFileDialog::AnsweredRequests().size() - 2);
    EXPECT_TRUE(rq.open);
}

TEST_F(DlgBiosTest, CancellingTheQuestionOrAFileDialogRunsNothing)
{
    test::ModalAnswers answers;
    answers.Push(IDCANCEL);
    test::Click(&dlg->m_btnFlash, 50, 14);
    EXPECT_TRUE(CFileDialog::AnsweredRequests().empty()) << "no file asked for";

    answers.Push(IDOK);
    Flash(""); // Cancel in the open dialog
    Save("");  // Cancel in the save dialog
    EXPECT_EQ(CFileDialog::AnsweredRequests().size(), 2u);
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, kQuestion}));
    EXPECT_TRUE(ToolRuns().empty());
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, AToolThatIsMissingFailsOrHangsIsToldAndNothingIsPlaced)
{
    struct Case
    {
        const char* name;
        const char* script; // nullptr: no tool at all
        mode_t mode;
    } cases[] = {
        {"no tool", nullptr, 0},
        {"not executable", "#!/bin/sh\nexit 0\n", 0644},
        {"exits 3", "#!/bin/sh\necho 'ERROR: no adapter' >&2\nexit 3\n", 0755},
        {"killed", "#!/bin/sh\necho x > backup.rom\nkill -9 $$\n", 0755},
        {"writes nothing", "#!/bin/sh\nexit 0\n", 0755},
        {"never ends", "#!/bin/sh\necho x > backup.rom\nsleep 30\necho late > backup.rom\n", 0755},
    };
    dlg->m_nToolTimeoutMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(appDir.file("BIOS/nvflash"));
        if (c.script)
            InstallTool(c.script, c.mode);
        const std::string chosen = work.file("out.rom");
        test::ModalAnswers answers;
        const auto start = std::chrono::steady_clock::now();
        Save(chosen);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(answers.texts(), std::vector<std::string>{"Save BIOS Fail!"});
        EXPECT_FALSE(std::filesystem::exists(chosen));
        ExpectNoLeftovers();
    }
    InstallTool("#!/bin/sh\nexit 1\n");
    TempDir::Write(work.file("good.rom"), "image");
    test::ModalAnswers answers;
    Flash(work.file("good.rom"));
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, "Flash BIOS Fail!"}));
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, AFileThatCannotBeReadIsNeverFlashed)
{
    test::ModalAnswers answers;
    Flash(work.file("no such.rom"));
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{kQuestion, "Flash BIOS Fail!"}));
    EXPECT_TRUE(ToolRuns().empty());
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, ASaveThatCannotBePlacedIsToldAndLeavesNothingBehind)
{
    test::ModalAnswers answers;
    Save("/proc/korvax-bios.rom"); // a folder nobody can write, root included
    EXPECT_EQ(answers.texts(), std::vector<std::string>{"Save BIOS Fail!"});
    EXPECT_EQ(ToolRuns(), std::vector<std::string>{kSaveArgs});
    ExpectNoLeftovers();
}

TEST_F(DlgBiosTest, SaveToAnotherFileSystemCopiesTheImageOver)
{
    struct stat shm
    {
    }, here{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(work.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system beside the temporary folder";
    const std::string target = "/dev/shm/korvax-test-" + std::to_string(::getpid()) + " bios.rom";
    test::ModalAnswers answers;
    Save(target);
    EXPECT_TRUE(answers.texts().empty());
    nvflash::BiosImage image;
    std::string error;
    EXPECT_TRUE(nvflash::DecodeImage(TempDir::Read(target), image, error)) << error;
    std::filesystem::remove(target);
    ExpectNoLeftovers();
}

} // namespace
