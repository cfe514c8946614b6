// Per-user autostart entries as a desktop session reads them: where they live, the quoting of their
// Exec= line, which entries start nothing, and what a rewrite does to a hand-edited entry.
#include "platform/os/Autostart.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

using test::TempDir;

// This entry file name is used in the autostart folder by every test below.
constexpr char kName[] = "korvax-autostart.desktop";

TEST(AutostartFolder, ConfigHomeRulesOfTheXdgBaseDirectories)
{
    // This home comes from the password database. It is the one expected when HOME is unset or
    // relative.
    const std::string passwdHome = getpwuid(getuid())->pw_dir;
    struct
    {
        const char* name;
        const char* xdgConfigHome; // nullptr: unset
        const char* home;          // nullptr: unset
        std::string folder;
    } cases[] = {
        {"absolute XDG_CONFIG_HOME", "/cfg", "/home/me", "/cfg/autostart"},
        {"trailing slash", "/cfg/", "/home/me", "/cfg/autostart"},
        {"unset: the home's .config", nullptr, "/home/me", "/home/me/.config/autostart"},
        {"empty counts as unset", "", "/home/me", "/home/me/.config/autostart"},
        {"relative is ignored", "cfg", "/home/me", "/home/me/.config/autostart"},
        {"no HOME: the password database", nullptr, nullptr, passwdHome + "/.config/autostart"},
        {"relative HOME: the password database", nullptr, "home/me", passwdHome + "/.config/autostart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or cleared in each case, so no value carries over from the
        // previous case.
        test::ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", c.xdgConfigHome);
        env.Set("HOME", c.home);
        EXPECT_EQ(os::AutostartFolder(), c.folder);
    }
}

TEST(AutostartExec, QuotedAsDesktopEntriesRequireAndReadBack)
{
    struct
    {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/lib/korvax/korvax", "/usr/lib/korvax/korvax"},
        {"/home/me/My Programs/korvax", "\"/home/me/My Programs/korvax\""},
        {"/opt/100%/korvax", "/opt/100%%/korvax"},
        {"/opt/a$b\"c`d/korvax", "\"/opt/a\\\\$b\\\\\"c\\\\`d/korvax\""},
        {"/opt/back\\slash/korvax", "\"/opt/back\\\\\\\\slash/korvax\""},
        {"/opt/tab\there/korvax", "\"/opt/tab\\there/korvax\""},
        {"/opt/it's (new)/korvax", "\"/opt/it's (new)/korvax\""},
        {"/opt/\xE4\xB8\xAD\xE6\x96\x87/korvax", "/opt/\xE4\xB8\xAD\xE6\x96\x87/korvax"},
    };
    TempDir dir;
    test::ScopedEnv env;
    // Pointing XDG_CONFIG_HOME at the temporary folder puts the entry under its autostart
    // subfolder.
    env.Set("XDG_CONFIG_HOME", dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(os::DesktopExecValue(c.program), c.exec);
        ASSERT_EQ(os::WriteAutostartEntry(kName, "Korvax", c.program), 0);
        // The Exec value must appear as a whole line of its own, bounded by newlines.
        EXPECT_NE(TempDir::Read(dir.file("autostart/") + kName).find(std::string("\nExec=") + c.exec + "\n"),
                  std::string::npos);
        std::string program;
        // Reading the entry back must undo the quoting and return the exact program path.
        EXPECT_EQ(os::ReadAutostartEntry(kName, program), 0);
        EXPECT_EQ(program, c.program);
    }
}

TEST(AutostartEntry, EntriesTheSessionWouldNotStartReadAsMissing)
{
    TempDir dir;
    test::ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", dir.path());
    std::filesystem::create_directory(dir.file("autostart"));
    struct
    {
        const char* name;
        std::string text;
        int result;
        const char* program;
    } cases[] = {
        {"Hidden=true", "[Desktop Entry]\nType=Application\nName=Korvax\nExec=/k/korvax\nHidden=true\n", 2,
         ""},
        {"turned off in GNOME's start-up settings",
         "[Desktop Entry]\nType=Application\nExec=/k/korvax\nX-GNOME-Autostart-enabled=false\n", 2, ""},
        {"no Exec=", "[Desktop Entry]\nType=Application\nName=Korvax\n", 2, ""},
        {"Exec= in another group", "[Other]\nExec=/k/korvax\n", 2, ""},
        {"unclosed quote", "[Desktop Entry]\nExec=\"/k/unclosed\n", 2, ""},
        {"empty file", "", 2, ""},
        {"Hidden=false", "[Desktop Entry]\nExec=/k/korvax\nHidden=false\n", 0, "/k/korvax"},
        {"hand-written: CRLF, comments, blanks around =, arguments, other keys",
         "# mine\r\n[Desktop Entry]\r\nName[de]=Korvax\r\nExec = /k/korvax --flag\r\n"
         "X-GNOME-Autostart-Delay=10\r\n[Desktop Action x]\r\nHidden=true\r\n",
         0, "/k/korvax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::Write(dir.file("autostart/") + kName, c.text);
        std::string program;
        EXPECT_EQ(os::ReadAutostartEntry(kName, program), c.result);
        if (c.result == 0) {
            EXPECT_EQ(program, c.program);
        }
    }
}

// A hand-edited entry is replaced whole: a kept Hidden=, an old TryExec= or a delay of an older copy
// could stop the session from starting the program that was just registered.
TEST(AutostartEntry, WritingReplacesAHandEditedEntryWhole)
{
    TempDir dir;
    test::ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", dir.path());
    std::filesystem::create_directory(dir.file("autostart"));
    const std::string entry = dir.file("autostart/") + kName;
    TempDir::Write(entry, "[Desktop Entry]\nType=Application\nName=Mine\nExec=/old/korvax\n"
                          "TryExec=/old/korvax\nHidden=true\nX-GNOME-Autostart-Delay=10\n");

    ASSERT_EQ(os::WriteAutostartEntry(kName, "Korvax", "/usr/lib/korvax/korvax"), 0);
    // The file holds exactly these five lines. Name, Exec and TryExec are rewritten, and Hidden
    // and the delay are gone.
    EXPECT_EQ(TempDir::Read(entry), "[Desktop Entry]\nType=Application\nName=Korvax\n"
                                    "Exec=/usr/lib/korvax/korvax\nTryExec=/usr/lib/korvax/korvax\n");
    std::string program;
    EXPECT_EQ(os::ReadAutostartEntry(kName, program), 0);
    // Only the entry itself remains in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("autostart")),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

} // namespace
