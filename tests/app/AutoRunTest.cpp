// Start with the desktop session, against a private home: the three results, the entry a session
// reads, and the homes where the entry cannot be written (read-only, missing, a file in the way).
#include "app/AutoRun.h"
#include "platform/os/ModulePath.h"
#include "platform/os/WinTypes.h"
#include "tests/platform/os/Unprivileged.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using test::TempDir;

class AutoRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::chmod(m_dir.path().c_str(), 0755);
        std::filesystem::create_directory(m_dir.file("home"));
        m_env.Set("HOME", m_dir.file("home"));
        m_env.Set("XDG_CONFIG_HOME", nullptr); // the default: ~/.config
        os::OverrideExecutablePath("/usr/lib/korvax/korvax");
    }
    void TearDown() override { os::OverrideExecutablePath(""); }
    std::string Entry() const { return m_dir.file("home/.config/autostart/korvax-autostart.desktop"); }

    TempDir m_dir;
    test::ScopedEnv m_env;
};

TEST_F(AutoRunTest, RegisterQueryUnregister)
{
    char buf[kAutoRunPathSize] = "untouched";
    EXPECT_EQ(QueryAutoRun(buf), 1) << "a fresh account has no autostart folder";

    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_EQ(TempDir::Read(Entry()),
              "[Desktop Entry]\nType=Application\nName=Korvax\nExec=/usr/lib/korvax/korvax\n");
    struct stat st;
    ASSERT_EQ(::stat(Entry().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(m_dir.file("home/.config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a configuration home made for the user is private";
    EXPECT_EQ(QueryAutoRun(buf), 0);
    EXPECT_STREQ(buf, "/usr/lib/korvax/korvax");

    os::OverrideExecutablePath("/opt/korvax/korvax"); // the program moved and registers again
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_EQ(QueryAutoRun(buf), 0);
    EXPECT_STREQ(buf, "/opt/korvax/korvax");

    EXPECT_EQ(UnregisterAutoRun(), 0);
    EXPECT_EQ(QueryAutoRun(buf), 2);
    EXPECT_EQ(UnregisterAutoRun(), static_cast<int>(ERROR_FILE_NOT_FOUND)) << "deleting a missing entry";
    EXPECT_EQ(QueryAutoRun(buf), 2);
}

TEST_F(AutoRunTest, AnEntryHiddenByTheUserReadsAsOffAndRegisteringTurnsItOn)
{
    std::filesystem::create_directories(m_dir.file("home/.config/autostart"));
    TempDir::Write(Entry(), "[Desktop Entry]\nType=Application\nName=Korvax\nExec=/usr/lib/korvax/korvax\n"
                            "Hidden=true\n");
    char buf[kAutoRunPathSize];
    EXPECT_EQ(QueryAutoRun(buf), 2);
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_EQ(QueryAutoRun(buf), 0);
}

TEST_F(AutoRunTest, APathLongerThanTheCallersBufferReadsAsMissing)
{
    os::OverrideExecutablePath("/" + std::string(300, 'p') + "/korvax");
    EXPECT_EQ(RegisterAutoRun(), 0);
    char buf[kAutoRunPathSize] = "untouched";
    EXPECT_EQ(QueryAutoRun(buf), 2);
    EXPECT_STREQ(buf, "untouched");
}

TEST_F(AutoRunTest, XdgConfigHomeIsUsedWhenAbsoluteAndIgnoredWhenRelative)
{
    m_env.Set("XDG_CONFIG_HOME", m_dir.file("cfg"));
    std::filesystem::create_directory(m_dir.file("cfg"));
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("cfg/autostart/korvax-autostart.desktop")));
    EXPECT_FALSE(std::filesystem::exists(Entry()));

    m_env.Set("XDG_CONFIG_HOME", "cfg");
    char buf[kAutoRunPathSize];
    EXPECT_EQ(QueryAutoRun(buf), 1) << "a relative XDG_CONFIG_HOME is ignored: ~/.config has no autostart";
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_TRUE(std::filesystem::exists(Entry()));
}

// Where the entry cannot be written the caller's failure path runs, and nothing is created.
TEST_F(AutoRunTest, HomesWhereTheEntryCannotBeWritten)
{
    struct
    {
        const char* name;
        void (*arrange)(const TempDir&);
        const char* home; // relative to the temporary folder
        int registered;
        int queried;
    } cases[] = {
        {"read-only home", [](const TempDir& d) { ::chmod(d.file("home").c_str(), 0555); }, "home",
         static_cast<int>(ERROR_ACCESS_DENIED), 1},
        {"read-only configuration home",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("home/.config"));
             ::chmod(d.file("home/.config").c_str(), 0555);
         },
         "home", static_cast<int>(ERROR_ACCESS_DENIED), 1},
        {"missing home", [](const TempDir&) {}, "gone", static_cast<int>(ERROR_FILE_NOT_FOUND), 1},
        {"autostart folder that is a file",
         [](const TempDir& d) {
             std::filesystem::create_directories(d.file("home/.config"));
             TempDir::Write(d.file("home/.config/autostart"), "not a folder");
         },
         "home", static_cast<int>(ERROR_FILE_NOT_FOUND), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::create_directory(dir.file("home"));
        ::chmod(dir.file("home").c_str(), 0777);
        c.arrange(dir);
        test::ScopedEnv env;
        env.Set("HOME", dir.file(c.home));
        EXPECT_EQ(test::RunUnprivileged([] { return RegisterAutoRun(); }), c.registered);
        EXPECT_EQ(test::RunUnprivileged([] {
                      char buf[kAutoRunPathSize];
                      return QueryAutoRun(buf);
                  }),
                  c.queried);
        EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
        EXPECT_FALSE(std::filesystem::is_directory(dir.file("home/.config/autostart")));
    }
}

} // namespace
