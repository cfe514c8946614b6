// Start with the desktop session, against a private home: the three results, the entry a session
// reads, and the homes where the entry cannot be written (read-only, missing, a file in the way).
#include "app/AutoRun.h"
#include "platform/os/Autostart.h"
#include "platform/os/ModulePath.h"
#include "platform/os/WinTypes.h"
#include "tests/platform/os/Unprivileged.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::TempDir;

class AutoRunTest : public ::testing::Test
{
protected:
    // The temporary folder is opened to 0755 and gets a home folder without .config, so every test
    // starts with no autostart folder at all.
    void SetUp() override
    {
        ::chmod(m_dir.path().c_str(), 0755);
        std::filesystem::create_directory(m_dir.file("home"));
        m_env.Set("HOME", m_dir.file("home"));
        m_env.Set("XDG_CONFIG_HOME", nullptr); // the default: ~/.config
        os::OverrideExecutablePath("/usr/lib/korvax/korvax");
    }
    void TearDown() override { os::OverrideExecutablePath(""); }
    // The entry's path under the default configuration home; the XDG test below points the
    // configuration home elsewhere.
    std::string Entry() const { return m_dir.file("home/.config/autostart/korvax-autostart.desktop"); }

    TempDir m_dir;
    test::ScopedEnv m_env;
};

// QueryAutoRun returns 1 while no autostart folder exists, 0 with an entry present and 2 once the
// folder exists but holds no entry.
TEST_F(AutoRunTest, RegisterQueryUnregister)
{
    std::string buf = "untouched";
    EXPECT_EQ(QueryAutoRun(&buf), 1) << "a fresh account has no autostart folder";

    EXPECT_EQ(RegisterAutoRun(), 0);
    // Exec= and TryExec= both carry the program path; nothing else follows the four lines.
    EXPECT_EQ(TempDir::Read(Entry()), "[Desktop Entry]\nType=Application\nName=Korvax\n"
                                      "Exec=/usr/lib/korvax/korvax\nTryExec=/usr/lib/korvax/korvax\n");
    struct stat st;
    ASSERT_EQ(::stat(Entry().c_str(), &st), 0);
    // The entry is 0644, while the .config folder that registering created is 0700.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(m_dir.file("home/.config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a configuration home made for the user is private";
    EXPECT_EQ(QueryAutoRun(&buf), 0);
    EXPECT_EQ(buf, "/usr/lib/korvax/korvax");

    // Registering again rewrites the entry in place, and the query then reads back only the new
    // path.
    os::OverrideExecutablePath("/opt/korvax/korvax"); // the program moved and registers again
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_EQ(QueryAutoRun(&buf), 0);
    EXPECT_EQ(buf, "/opt/korvax/korvax");

    // Unregistering leaves the autostart folder, so the query gives 2, not 1.
    EXPECT_EQ(UnregisterAutoRun(), 0);
    EXPECT_EQ(QueryAutoRun(&buf), 2);
    // A second unregister reports ERROR_FILE_NOT_FOUND rather than 0, and the query result stays
    // at 2.
    EXPECT_EQ(UnregisterAutoRun(), static_cast<int>(ERROR_FILE_NOT_FOUND)) << "deleting a missing entry";
    EXPECT_EQ(QueryAutoRun(&buf), 2);
}

TEST_F(AutoRunTest, AnEntryHiddenByTheUserReadsAsOffAndRegisteringTurnsItOn)
{
    std::filesystem::create_directories(m_dir.file("home/.config/autostart"));
    TempDir::Write(Entry(), "[Desktop Entry]\nType=Application\nName=Korvax\nExec=/usr/lib/korvax/korvax\n"
                            "Hidden=true\n");
    // An entry with Hidden=true counts as no entry (2); registering rewrites it, and the query
    // then gives 0.
    EXPECT_EQ(QueryAutoRun(), 2);
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_EQ(QueryAutoRun(), 0);
}

// Regression: a path longer than the Windows buffer read as no entry, so "Launch" showed off.
TEST_F(AutoRunTest, APathOf600CharactersReadsBackWhole)
{
    // The path is 610 characters long: three 200-character folders, three slashes and "/korvax".
    const std::string program =
        "/" + std::string(200, 'p') + "/" + std::string(200, 'q') + "/" + std::string(200, 'r') + "/korvax";
    os::OverrideExecutablePath(program);
    EXPECT_EQ(RegisterAutoRun(), 0);
    std::string buf;
    EXPECT_EQ(QueryAutoRun(&buf), 0);
    EXPECT_EQ(buf, program);
}

// With an absolute XDG_CONFIG_HOME the entry goes only under cfg; once the variable is relative,
// ~/.config, which has no autostart folder yet, is used again, so the query gives 1 and
// registering then writes Entry().
TEST_F(AutoRunTest, XdgConfigHomeIsUsedWhenAbsoluteAndIgnoredWhenRelative)
{
    m_env.Set("XDG_CONFIG_HOME", m_dir.file("cfg"));
    std::filesystem::create_directory(m_dir.file("cfg"));
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("cfg/autostart/korvax-autostart.desktop")));
    EXPECT_FALSE(std::filesystem::exists(Entry()));

    m_env.Set("XDG_CONFIG_HOME", "cfg");
    EXPECT_EQ(QueryAutoRun(), 1) << "a relative XDG_CONFIG_HOME is ignored: ~/.config has no autostart";
    EXPECT_EQ(RegisterAutoRun(), 0);
    EXPECT_TRUE(std::filesystem::exists(Entry()));
}

// Where the entry cannot be written the caller's failure path runs, and nothing is created.
TEST_F(AutoRunTest, HomesWhereTheEntryCannotBeWritten)
{
    // registered is what RegisterAutoRun must return for the case, and queried is what
    // QueryAutoRun must return afterwards.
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
    // Each case gets its own temporary folder with a 0777 home, so only the case's arrange step
    // narrows permissions; the calls run unprivileged so that 0555 modes take effect, since root
    // passes mode bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::create_directory(dir.file("home"));
        ::chmod(dir.file("home").c_str(), 0777);
        c.arrange(dir);
        test::ScopedEnv env;
        // In the missing-home case HOME names a folder that does not exist, and the check below
        // makes sure registering did not create it.
        env.Set("HOME", dir.file(c.home));
        EXPECT_EQ(test::RunUnprivileged([] { return RegisterAutoRun(); }), c.registered);
        EXPECT_EQ(test::RunUnprivileged([] { return QueryAutoRun(); }), c.queried);
        EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
        // The autostart path never ends up as a folder, whether nothing was made or a plain file
        // stands there.
        EXPECT_FALSE(std::filesystem::is_directory(dir.file("home/.config/autostart")));
    }
}

// What a desktop reads back: each program path makes an entry that desktop-file-validate accepts
// and whose Exec= starts exactly that path.
TEST_F(AutoRunTest, EntriesForAwkwardPathsAreValidAndReadBack)
{
    // Without desktop-file-validate each path is still checked for read-back, and the test is
    // reported as skipped only at the end.
    const bool validate = std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
    // Spaces, a percent sign, quotes, a dollar sign, backticks, a backslash and non-ASCII letters
    // are characters an Exec= line has to quote or escape.
    const char* programs[] = {
        "/usr/lib/korvax/korvax",      "/home/me/my tools/korvax",
        "/home/me/100%/korvax",        "/home/me/it's \"quoted\" $HOME `x`/korvax",
        "/home/me/back\\slash/korvax", "/home/me/显卡工具/korvax",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        os::OverrideExecutablePath(program);
        ASSERT_EQ(RegisterAutoRun(), 0);
        std::string read;
        EXPECT_EQ(QueryAutoRun(&read), 0);
        EXPECT_EQ(read, program);
        if (validate) {
            // Entry() lies under the temporary folder, so single quotes are enough to pass it to
            // the shell.
            const std::string command = "desktop-file-validate '" + Entry() + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << TempDir::Read(Entry());
        }
    }
    if (!validate)
        GTEST_SKIP() << "desktop-file-validate is not installed";
}

// The entry names the program as it was started, through its link, so it outlives a reinstall;
// TryExec= lets a desktop skip it once the program is gone.
TEST_F(AutoRunTest, ExecIsThePathTheProgramWasStartedBy)
{
    // A program in usr/lib/korvax is reached through a relative link in usr/bin; with PATH set to
    // usr/bin and the bare invocation name "korvax", the entry must name the link, not the file it
    // points to.
    std::filesystem::create_directories(m_dir.file("usr/lib/korvax"));
    std::filesystem::create_directories(m_dir.file("usr/bin"));
    TempDir::Write(m_dir.file("usr/lib/korvax/korvax"), "");
    ::chmod(m_dir.file("usr/lib/korvax/korvax").c_str(), 0755);
    std::filesystem::create_symlink("../lib/korvax/korvax", m_dir.file("usr/bin/korvax"));
    os::OverrideExecutablePath(m_dir.file("usr/lib/korvax/korvax"));

    m_env.Set("PATH", m_dir.file("usr/bin").c_str());
    os::SetInvocationName("korvax");
    EXPECT_EQ(RegisterAutoRun(), 0);
    const std::string link = m_dir.file("usr/bin/korvax");
    EXPECT_NE(TempDir::Read(Entry()).find("\nExec=" + link + "\nTryExec=" + link + "\n"), std::string::npos)
        << TempDir::Read(Entry());
    os::SetInvocationName(nullptr);
}

// Things standing in the autostart folder's way: none may hang the program, be written through,
// or be reported as success.
TEST_F(AutoRunTest, WhatStandsInTheWayIsNeverFollowedNorWaitedOn)
{
    // A case with an empty program only queries: its registered value (-1) is never checked.
    const std::string folder = m_dir.file("home/.config/autostart");
    struct
    {
        const char* name;
        std::function<void()> arrange;
        std::string program;
        int registered;
        int queried;
    } cases[] = {
        {"a FIFO at the entry's name is read as no entry",
         [&] {
             std::filesystem::create_directories(folder);
             // Opening a FIFO for reading waits for a writer, which is why the alarm guards the
             // calls; the query must report 2 all the same.
             ASSERT_EQ(::mkfifo(Entry().c_str(), 0644), 0);
         },
         "", -1, 2},
        {"a FIFO at the old temporary name does not hold up writing",
         [&] {
             std::filesystem::create_directories(folder);
             // A FIFO at this name must not stop registering: both calls give 0.
             ASSERT_EQ(::mkfifo((folder + "/.korvax-autostart.desktop.tmp").c_str(), 0644), 0);
         },
         "/usr/lib/korvax/korvax", 0, 0},
        {"an autostart folder that is a link is not written through",
         [&] {
             std::filesystem::create_directories(m_dir.file("home/.config"));
             std::filesystem::create_directories(m_dir.file("elsewhere"));
             // With autostart as a link to elsewhere, registering fails with
             // kAutostartFolderIsLink, the query gives 2 and elsewhere stays empty.
             std::filesystem::create_directory_symlink(m_dir.file("elsewhere"), folder);
         },
         "/usr/lib/korvax/korvax", os::kAutostartFolderIsLink, 2},
        {"a program folder whose name is not UTF-8 is a failure", [] {}, "/home/me/caf\xE9/korvax",
         os::kAutostartNotUtf8, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a home without .config and without the link's target, so no case
        // sees what the previous one left.
        std::filesystem::remove_all(m_dir.file("home/.config"));
        std::filesystem::remove_all(m_dir.file("elsewhere"));
        c.arrange();
        ::alarm(10); // a hang ends the test run instead of stalling it
        if (!c.program.empty()) {
            os::OverrideExecutablePath(c.program);
            EXPECT_EQ(RegisterAutoRun(), c.registered);
        }
        EXPECT_EQ(QueryAutoRun(), c.queried);
        ::alarm(0);
        EXPECT_FALSE(std::filesystem::exists(m_dir.file("elsewhere/korvax-autostart.desktop")));
        // Only cases that call RegisterAutoRun and expect it to fail are checked for a missing
        // entry; in the first FIFO case the FIFO itself stands at the entry's name.
        if (c.registered != 0 && !c.program.empty()) {
            EXPECT_FALSE(std::filesystem::exists(Entry()));
        }
    }
}

} // namespace
