// Where the configuration files of a run live: beside the executable for a portable copy or the
// build folder, in the user's own folder for a program installed where the user cannot write.
#include "platform/os/ConfigLocation.h"
#include "platform/os/ModulePath.h"
#include "tests/platform/os/Unprivileged.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using test::TempDir;

constexpr char kPattern[] = "Korv_DID????.cfg";

enum Place
{
    kBeside,
    kXdgConfigHome, // $XDG_CONFIG_HOME/korvax
    kHomeConfig,    // $HOME/.config/korvax
};

// Modes that hold for an ordinary user and for root's stand-in alike (tests run the choice
// without root's right to ignore file modes).
constexpr mode_t kWritableFolder = 0777, kReadOnlyFolder = 0555;
constexpr mode_t kWritableFile = 0666, kReadOnlyFile = 0444;

// The tests choose as the unprivileged user; a portable copy is one in that user's own folder.
void GiveToTheUnprivilegedUser(const std::string& folder)
{
    if (::geteuid() == 0)
        (void)!::chown(folder.c_str(), 65534, 65534);
}

// Regression: an installed Korvax run as root kept its settings in /usr/lib/korvax, which the
// package manager owns. How an installed program is told from a portable copy.
TEST(ConfigLocation, InstalledOrPortable)
{
    struct
    {
        const char* folder;
        uid_t owner, user;
        bool installed;
    } cases[] = {
        {"/usr/lib/korvax", 0, 0, true},             // the package, run by root
        {"/usr/lib/korvax", 0, 1000, true},          // the package, run by a user
        {"/usr/local/lib/korvax", 1000, 1000, true}, // cmake --install, even when chowned
        {"/opt/korvax", 0, 0, true},
        {"/snap/korvax/12/bin", 0, 0, true},
        {"/home/me/korvax/build/bin", 1000, 1000, false}, // a build folder
        {"/home/me/apps/korvax", 1000, 1000, false},      // a copy in the user's own folders
        {"/root/korvax/build/bin", 0, 0, false},          // root's own build folder
        {"/srv/tools/korvax", 0, 1000, true},             // another account's folder
        {"/usrlocal/korvax", 1000, 1000, false},          // a prefix is a whole folder name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " uid " + std::to_string(c.user));
        EXPECT_EQ(os::IsInstalledFolder(c.folder, c.owner, c.user), c.installed);
    }
}

// Our own install layout under a prefix of the user's own (cmake --install --prefix ~/.local, or a
// staged tree): an installation, though the user could write there.
TEST(ConfigLocation, TheInstallLayoutUnderAnyPrefixIsAnInstallation)
{
    TempDir dir;
    const std::string prefix = dir.file("prefix");
    std::filesystem::create_directories(prefix + "/lib/korvax");
    std::filesystem::create_directories(prefix + "/bin");
    test::ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", dir.file("xdg"));
    EXPECT_EQ(os::ChooseConfigFolder(prefix + "/lib/korvax", "korvax", kPattern), prefix + "/lib/korvax")
        << "without bin/korvax beside it, a writable folder of the user's own is portable";
    std::filesystem::create_symlink("../lib/korvax/korvax", prefix + "/bin/korvax");
    EXPECT_EQ(os::ChooseConfigFolder(prefix + "/lib/korvax", "korvax", kPattern), dir.file("xdg/korvax"));
}

TEST(ConfigLocation, PlacementRule)
{
    struct
    {
        const char* name;
        mode_t programFolder;
        const char* fileBeside; // name of a file beside the executable, or nullptr
        mode_t fileMode;
        const char* xdgConfigHome; // "abs", "relative" or nullptr (unset)
        bool ownFileExists;        // the user's folder already holds a configuration file
        Place expected;
    } cases[] = {
        {"writable program folder", kWritableFolder, nullptr, 0, "abs", false, kBeside},
        {"read-only folder, no file", kReadOnlyFolder, nullptr, 0, "abs", false, kXdgConfigHome},
        {"read-only folder with a writable file", kReadOnlyFolder, "Korv_DID1180.cfg", kWritableFile, "abs",
         false, kBeside},
        {"read-only folder with a read-only file", kReadOnlyFolder, "Korv_DID1180.cfg", kReadOnlyFile, "abs",
         false, kXdgConfigHome},
        {"read-only folder with another writable file", kReadOnlyFolder, "notes.cfg", kWritableFile, "abs",
         false, kXdgConfigHome},
        {"XDG_CONFIG_HOME unset", kReadOnlyFolder, nullptr, 0, nullptr, false, kHomeConfig},
        {"XDG_CONFIG_HOME relative: ignored", kReadOnlyFolder, nullptr, 0, "relative", false, kHomeConfig},
        {"folder became writable after settings were kept in the user's folder", kWritableFolder, nullptr, 0,
         "abs", true, kXdgConfigHome},
        {"a writable file beside wins over the user's folder", kReadOnlyFolder, "Korv_DID1180.cfg",
         kWritableFile, "abs", true, kBeside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string program = dir.file("app"), xdg = dir.file("xdg"), home = dir.file("home");
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(xdg + "/korvax");
        std::filesystem::create_directories(home + "/.config/korvax");
        if (c.fileBeside) {
            TempDir::Write(program + "/" + c.fileBeside, "[Korv]\n");
            ::chmod((program + "/" + c.fileBeside).c_str(), c.fileMode);
        }
        if (c.ownFileExists) {
            TempDir::Write(xdg + "/korvax/Korv_DID1180.cfg", "[Korv]\n");
            TempDir::Write(home + "/.config/korvax/Korv_DID1180.cfg", "[Korv]\n");
        }
        ::chmod(program.c_str(), c.programFolder);
        GiveToTheUnprivilegedUser(program);

        test::ScopedEnv env;
        env.Set("HOME", home);
        env.Set("XDG_CONFIG_HOME", !c.xdgConfigHome                        ? nullptr
                                   : std::string(c.xdgConfigHome) == "abs" ? xdg.c_str()
                                                                           : "xdg");
        const std::string expected[] = {program, xdg + "/korvax", home + "/.config/korvax"};
        const int place = test::RunUnprivileged([&] {
            const std::string chosen = os::ChooseConfigFolder(program, "korvax", kPattern);
            for (int i = 0; i < 3; ++i)
                if (chosen == expected[i])
                    return i;
            return 99;
        });
        EXPECT_EQ(place, c.expected);
    }
}

TEST(ConfigLocation, EnsurePrivateFolderCreatesOneLevelAt0700)
{
    TempDir dir;
    EXPECT_EQ(os::EnsurePrivateFolder(dir.file("cfg")), 0);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(os::EnsurePrivateFolder(dir.file("cfg")), 0) << "an existing folder is fine";
    EXPECT_EQ(os::EnsurePrivateFolder(dir.file("missing-home/.config")), ENOENT)
        << "a missing home is not made";
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing-home")));
    TempDir::Write(dir.file("file"), "x");
    EXPECT_EQ(os::EnsurePrivateFolder(dir.file("file")), ENOTDIR);
}

// The one decision of a run: made once, the user's folder created private, and every later call
// (and every configuration file of the run) gets the same answer even when the world changes.
TEST(ConfigLocation, DecidedOnceAtStart)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directories(dir.file("app"));
    std::filesystem::create_directories(dir.file("home"));
    os::OverrideExecutablePath(dir.file("app/korvax"));
    EXPECT_EQ(os::ConfigFolder(), dir.file("app")) << "before the decision: beside the executable";

    test::ScopedEnv env;
    env.Set("HOME", dir.file("home"));
    env.Set("XDG_CONFIG_HOME", nullptr);
    ::chmod(dir.file("app").c_str(), 0555);
    ::chmod(dir.file("home").c_str(), 0777);
    GiveToTheUnprivilegedUser(dir.file("app"));
    const int decided = test::RunUnprivileged([&] {
        const std::string first = os::DecideConfigFolder("korvax", kPattern);
        ::chmod(dir.file("app").c_str(), 0777); // fails unprivileged; the decision holds anyway
        const std::string later = os::DecideConfigFolder("korvax", kPattern);
        struct stat st;
        const bool privateFolder = ::stat(first.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700;
        return first == dir.file("home/.config/korvax") && later == first && os::ConfigFolder() == first &&
                       privateFolder
                   ? 0
                   : 1;
    });
    EXPECT_EQ(decided, 0);
    os::OverrideExecutablePath("");
}

} // namespace
