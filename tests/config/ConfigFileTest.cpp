// The per-card configuration file over a start: the exact file a first start leaves for each card
// family, a second start that writes nothing, damaged files and a folder without write rights.
#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "platform/os/ModulePath.h"
#include "platform/os/PrivateProfile.h"
#include "tests/platform/os/Unprivileged.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test::TempDir;

// A value section as a first start writes it before the card's values are stored.
std::string OffsetSection(const char* name, int core = 0, int mem = 0, int power = 0, int fan = 0,
                          int mode = 0)
{
    return std::string("[") + name + "]\nCoreOffset=" + std::to_string(core) +
           "\nMemOffset=" + std::to_string(mem) + "\nPower=" + std::to_string(power) +
           "\nFanSpeed=" + std::to_string(fan) + "\nFanMode=" + std::to_string(mode) + "\nFrame=0\n";
}

std::string ClockSection(const char* name, int engine = 0, int shader = 0, int memory = 0, int fan = 0,
                         int mode = 0, int nvvdd = 0, int lock = 0)
{
    return std::string("[") + name + "]\nEngineClock=" + std::to_string(engine) +
           "\nShaderClock=" + std::to_string(shader) + "\nMemoryClock=" + std::to_string(memory) +
           "\nFanSpeed=" + std::to_string(fan) + "\nFanMode=" + std::to_string(mode) +
           "\nNVVDD=" + std::to_string(nvvdd) + "\nEngineShaderLock=" + std::to_string(lock) + "\n";
}

std::string KorvSection(const char* gpudid, int autoRun)
{
    return std::string("[Korv]\nGPUDID=") + gpudid +
           "\nInitialized=1\nSynchronize=1\nAutoOverClock=0\nStartupMinimize=0\n[Windows Startup]\nAutoRun=" +
           std::to_string(autoRun) + "\n\n";
}

class ConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os::OverrideExecutablePath(m_dir.file("korvax"));
        m_hooks.registerAutoRun = [this] {
            ++m_registered;
            return m_registerResult;
        };
        m_hooks.showMessage = [this](const char* text) { m_messages.push_back(text); };
    }
    void TearDown() override { os::OverrideExecutablePath(""); }
    std::string Text(const char* name) const { return TempDir::Read(m_dir.file(name)); }

    TempDir m_dir;
    config::StartupHooks m_hooks;
    config::StartupOptions m_options;
    int m_registerResult = 0;
    int m_registered = 0;
    std::vector<std::string> m_messages;
};

TEST_F(ConfigFileTest, FirstStartOfAnOffsetFamilyCard)
{
    EXPECT_EQ(config::CfgFileName(0x1180), "Korv_DID1180.cfg");
    config::InitConfigOffset("Korv_DID1180.cfg", 0x1180, m_options, m_hooks);
    EXPECT_EQ(m_options.bCfgInitialized, 0);
    EXPECT_EQ(m_options.bAutoOverClock, 0);
    EXPECT_EQ(m_options.bStartupMinimize, 0);
    EXPECT_EQ(m_options.bSynchronize, 1);
    EXPECT_EQ(m_registered, 1);
    EXPECT_TRUE(m_messages.empty());

    config::DefaultRows rows;
    rows.nRow1 = 135; // the card's own offsets, power target and fan as the rows read them
    rows.nRow2 = -200;
    rows.nRow3 = 60;
    rows.nRow4 = 100;
    rows.nRow5 = 40;
    rows.bFanAuto = 1;
    config::SaveDefaultsOffset("Korv_DID1180.cfg", rows);

    EXPECT_EQ(Text("Korv_DID1180.cfg"),
              KorvSection("1180", 1) + OffsetSection("Default", 135, -200, 100, 40) + "\n" +
                  OffsetSection("Start_OC", 135, -200, 100, 40) + "\n" + OffsetSection("Profile1") + "\n" +
                  OffsetSection("Profile2") + "\n" + OffsetSection("Profile3") + "\n\n");
}

TEST_F(ConfigFileTest, FirstStartOfAClockFamilyCard)
{
    config::InitConfigClock("Korv_DID0FC6.cfg", 0x0FC6, m_options, m_hooks);
    config::DefaultRows rows;
    rows.nRow1 = 1006;
    rows.nRow2 = 2012;
    rows.nRow3 = 3004;
    rows.nRow4 = 1162;
    rows.nRow5 = 30;
    rows.bFanAuto = 0; // manual fan: FanMode 1
    config::SaveDefaultsClock("Korv_DID0FC6.cfg", rows);

    EXPECT_EQ(Text("Korv_DID0FC6.cfg"),
              KorvSection("0FC6", 1) + ClockSection("Default", 1006, 2012, 3004, 30, 1, 1162, 1) + "\n" +
                  ClockSection("Start_OC", 1006, 2012, 3004, 30, 1, 1162, 1) + "\n" +
                  ClockSection("Profile1") + "\n" + ClockSection("Profile2") + "\n" +
                  ClockSection("Profile3") + "\n");
}

TEST_F(ConfigFileTest, SecondStartReadsTheOptionsAndWritesNothing)
{
    struct
    {
        const char* korv;
        int autoOverClock, startupMinimize, synchronize;
    } cases[] = {
        {"Initialized=1\nSynchronize=1\nAutoOverClock=0\nStartupMinimize=0\n", 0, 0, 1},
        {"Initialized=1\nSynchronize=0\nAutoOverClock=1\nStartupMinimize=1\n", 1, 1, 0},
        {"Initialized=1\nSynchronize=2\nAutoOverClock=2\nStartupMinimize=-1\n", 0, 0, 0}, // only 1 is on
        {"Initialized=1\n", 0, 0, 0}, // missing keys read as 99
        {"initialized = 1 \nautooverclock=\"1\"\n", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.korv);
        const std::string text = std::string("[Korv]\r\n") + c.korv +
                                 OffsetSection("Default", 0, 0, 100, 40) +
                                 OffsetSection("Start_OC", 100, 0, 110, 40) + "[Profile1]\nFrame=75\n";
        TempDir::Write(m_dir.file("Korv_DID1189.cfg"), text);
        struct stat before, after;
        ::stat(m_dir.file("Korv_DID1189.cfg").c_str(), &before);
        m_registered = 0;
        config::StartupOptions options;
        config::InitConfigOffset("Korv_DID1189.cfg", 0x1189, options, m_hooks);
        EXPECT_EQ(options.bCfgInitialized, 1);
        EXPECT_EQ(options.bAutoOverClock, c.autoOverClock);
        EXPECT_EQ(options.bStartupMinimize, c.startupMinimize);
        EXPECT_EQ(options.bSynchronize, c.synchronize);
        EXPECT_EQ(m_registered, 0);
        EXPECT_EQ(Text("Korv_DID1189.cfg"), text);
        ::stat(m_dir.file("Korv_DID1189.cfg").c_str(), &after);
        EXPECT_EQ(before.st_ino, after.st_ino) << "the file was not even replaced";
    }
}

TEST_F(ConfigFileTest, DamagedFileIsCreatedAgainAndLosesItsProfiles)
{
    const std::string user = "; my notes\n[Korv]\nGPUDID=1180\nSynchronize=0\nAutoOverClock=1\n"
                             "[Profile1]\nCoreOffset=150\nMemOffset=300\nPower=110\nFanSpeed=70\nFanMode=1\n"
                             "Frame=90\nNote=keep\n";
    for (const char* initialized : {"", "Initialized=2\n", "Initialized=yes\n"}) {
        SCOPED_TRACE(initialized);
        std::string text = user;
        text.insert(text.find("Synchronize"), initialized);
        TempDir::Write(m_dir.file("Korv_DID1180.cfg"), text);
        m_registered = 0;
        config::StartupOptions options;
        options.bAutoOverClock = options.bStartupMinimize = 1;
        config::InitConfigOffset("Korv_DID1180.cfg", 0x1180, options, m_hooks);
        EXPECT_EQ(options.bCfgInitialized, 0);
        EXPECT_EQ(options.bAutoOverClock, 0);
        EXPECT_EQ(options.bStartupMinimize, 0);
        EXPECT_EQ(m_registered, 1) << "registers again for start with the session";

        const std::string after = Text("Korv_DID1180.cfg");
        EXPECT_EQ(after.rfind("; my notes\n[Korv]\nGPUDID=1180\n", 0), 0u);
        for (const char* line :
             {"\nInitialized=1\n", "\nSynchronize=1\n", "\nAutoOverClock=0\n", "\nStartupMinimize=0\n"})
            EXPECT_NE(after.find(line), std::string::npos) << line;
        EXPECT_NE(
            after.find("[Profile1]\nCoreOffset=0\nMemOffset=0\nPower=0\nFanSpeed=0\nFanMode=0\nFrame=0\n"
                       "Note=keep\n"),
            std::string::npos);
    }
}

TEST_F(ConfigFileTest, FailedRegistrationIsShownAndStoredAsOff)
{
    m_registerResult = 5;
    config::InitConfigClock("Korv_DID0000.cfg", 0, m_options, m_hooks);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Set Windows StartUp Korv Auto Run Fail!"});
    EXPECT_EQ(Text("Korv_DID0000.cfg").rfind(KorvSection("0000", 0), 0), 0u);
}

TEST_F(ConfigFileTest, FolderWithoutWriteRightsShowsTheNotices)
{
    ::chmod(m_dir.path().c_str(), 0555);
    for (int registerResult : {0, 5}) {
        int rc = test::RunUnprivileged([&] {
            std::vector<std::string> messages;
            config::StartupHooks hooks;
            hooks.registerAutoRun = [&] { return registerResult; };
            hooks.showMessage = [&](const char* text) { messages.push_back(text); };
            config::StartupOptions options;
            config::InitConfigOffset("Korv_DID1180.cfg", 0x1180, options, hooks);
            config::SaveDefaultsOffset("Korv_DID1180.cfg", config::DefaultRows());
            std::vector<std::string> expected;
            if (registerResult != 0)
                expected.push_back("Set Windows StartUp Korv Auto Run Fail!");
            expected.push_back("Save configuration of auto run to file fail!");
            return (messages == expected ? 0 : 1) | (options.bCfgInitialized == 0 ? 0 : 2);
        });
        EXPECT_EQ(rc, 0) << registerResult;
    }
    ::chmod(m_dir.path().c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("Korv_DID1180.cfg")));
}

// A first start whose file could not be created says so, and leaves no file holding only the
// "AutoRun" key, even when the writes work again by the time of that key (here a lock held by
// another writer past the wait, let go during the registration).
TEST_F(ConfigFileTest, AFailedCreationIsToldOnceAndLeavesNoPartialFile)
{
    const int lock = os::OpenProfileLockFile(m_dir.file("Korv_DID1180.cfg").c_str());
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    m_hooks.registerAutoRun = [&] {
        ::flock(lock, LOCK_UN);
        return 0;
    };
    config::InitConfigOffset("Korv_DID1180.cfg", 0x1180, m_options, m_hooks);
    ::close(lock);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Save configuration of auto run to file fail!"});
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("Korv_DID1180.cfg")));
    EXPECT_EQ(m_options.bCfgInitialized, 0) << "the next start is a first start again";
}

TEST_F(ConfigFileTest, TwoCardModelsKeepTheirOwnFiles)
{
    config::InitConfigOffset("Korv_DID1180.cfg", 0x1180, m_options, m_hooks);
    const std::string first = Text("Korv_DID1180.cfg");
    config::StartupOptions other;
    config::InitConfigClock("Korv_DID1080.cfg", 0x1080, other, m_hooks);
    EXPECT_EQ(Text("Korv_DID1180.cfg"), first);
    EXPECT_NE(Text("Korv_DID1080.cfg").find("[Profile3]\nEngineClock=0"), std::string::npos);
    EXPECT_NE(first.find("[Profile3]\nCoreOffset=0"), std::string::npos);
}

// Rounds of the kill test; KORVAX_KILL_ROUNDS asks for more (1,000 for a full run).
int KillRounds()
{
    const char* env = std::getenv("KORVAX_KILL_ROUNDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : 40;
}

// Starts `work` in a child process and kills it after a random time up to `spanUs`; returns
// whether it was still running when killed.
bool RunAndKill(const std::function<void()>& work, long spanUs, std::mt19937& random)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        (void)!::write(ready[1], "x", 1);
        work();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    // A busy wait, not a sleep: the kill lands at any point of the work, down to microseconds.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(std::uniform_int_distribution<long>(0, spanUs)(random));
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

// Power cut or kill -9 at any moment of a first start or of a profile save: the file is always one
// of the files a whole write leaves, never empty, never a part of one.
TEST_F(ConfigFileTest, KilledAtAnyPointLeavesTheOldOrTheNewFile)
{
    const char* name = "Korv_DID1180.cfg";
    const std::string file = m_dir.file(name);
    config::DefaultRows rows;
    rows.nRow1 = 135;
    rows.nRow4 = 100;
    auto firstStart = [&] {
        config::StartupOptions options;
        config::InitConfigOffset(name, 0x1180, options, m_hooks);
        config::SaveDefaultsOffset(name, rows);
    };
    const std::string zeros = OffsetSection("Default") + "\n" + OffsetSection("Start_OC") + "\n" +
                              OffsetSection("Profile1") + "\n" + OffsetSection("Profile2") + "\n" +
                              OffsetSection("Profile3") + "\n";
    const std::string created = KorvSection("1180", 0) + zeros;
    const std::string registered = KorvSection("1180", 1) + zeros;
    const std::string started = KorvSection("1180", 1) + OffsetSection("Default", 135, 0, 100) + "\n" +
                                OffsetSection("Start_OC", 135, 0, 100) + "\n" + OffsetSection("Profile1") +
                                "\n" + OffsetSection("Profile2") + "\n" + OffsetSection("Profile3") + "\n\n";
    const auto t0 = std::chrono::steady_clock::now();
    firstStart();
    const long spanUs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    ASSERT_EQ(Text(name), started);

    std::mt19937 random(std::random_device{}());
    const int rounds = KillRounds();
    std::set<std::string> seen;
    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(file);
        killed += RunAndKill(firstStart, spanUs * 3 / 2, random);
        const bool exists = std::filesystem::exists(file);
        const std::string text = exists ? Text(name) : "(no file)";
        ASSERT_TRUE(!exists || text == created || text == registered || text == started)
            << "round " << round << ":\n"
            << text;
        seen.insert(text);
    }

    // Saving a profile over and over, with two sets of values in turn.
    auto profile = [](int n) {
        IniSection rec = config::OffsetSectionRecord("Profile1");
        rec.nValue[10] = n;
        rec.nValue[11] = -n;
        return rec;
    };
    auto saving = [&] {
        IniFile ini(name);
        for (int n = 0;; n ^= 1)
            ini.WriteOffsetSection(profile(n ? 150 : 75), false);
    };
    const std::string with75 = [&] {
        IniFile(name).WriteOffsetSection(profile(75), false);
        return Text(name);
    }();
    const std::string with150 = [&] {
        IniFile(name).WriteOffsetSection(profile(150), false);
        return Text(name);
    }();
    for (int round = 0; round < rounds; ++round) {
        killed += RunAndKill(saving, spanUs, random);
        const std::string text = Text(name);
        ASSERT_TRUE(text == with75 || text == with150) << "round " << round << ":\n" << text;
        seen.insert(text);
    }
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path()))
        files += e.is_regular_file();
    EXPECT_LE(files, 2) << "killed writers' temporary files are removed by the next write";
    std::printf("[ kills    ] %d of %d runs killed while writing; %zu distinct files seen\n", killed,
                2 * rounds, seen.size());
}

// Regression: "Initialized=1" reached the file about a second before the card's values; a first
// start killed in between left "Default" and "Start_OC" at 0 for good, and with AutoOverClock=1
// every later start said "Power target can not be 0!". The next start finds the sections never
// filled and fills them from the card; a section the user filled since is kept.
TEST_F(ConfigFileTest, AFirstStartCutShortIsFinishedAtTheNextStart)
{
    config::DefaultRows rows;
    rows.nRow1 = 135;
    rows.nRow2 = -200;
    rows.nRow4 = 100;
    rows.nRow5 = 40;
    const std::string profiles = OffsetSection("Profile1") + "\n" + OffsetSection("Profile2") + "\n" +
                                 OffsetSection("Profile3") + "\n\n";
    struct
    {
        const char* name;
        std::string defaultSection, startOC;
        std::string expectedDefault, expectedStartOC;
        int initialized;
    } cases[] = {
        {"both never filled", OffsetSection("Default"), OffsetSection("Start_OC"),
         OffsetSection("Default", 135, -200, 100, 40), OffsetSection("Start_OC", 135, -200, 100, 40), 0},
        {"a start-up record stored since is kept", OffsetSection("Default"),
         OffsetSection("Start_OC", 50, 100, 110, 60), OffsetSection("Default", 135, -200, 100, 40),
         OffsetSection("Start_OC", 50, 100, 110, 60), 0},
        {"filled: nothing to do", OffsetSection("Default", 1, 0, 100, 40),
         OffsetSection("Start_OC", 1, 0, 100, 40), OffsetSection("Default", 1, 0, 100, 40),
         OffsetSection("Start_OC", 1, 0, 100, 40), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::Write(m_dir.file("Korv_DID1180.cfg"),
                       KorvSection("1180", 1) + c.defaultSection + "\n" + c.startOC + "\n" + profiles);
        m_registered = 0;
        config::StartupOptions options;
        config::InitConfigOffset("Korv_DID1180.cfg", 0x1180, options, m_hooks);
        EXPECT_EQ(options.bCfgInitialized, c.initialized);
        EXPECT_EQ(m_registered, 0) << "not a first start: the start with the session stays as it is";
        if (!options.bCfgInitialized) { // as the main window does once the rows hold the card's values
            EXPECT_EQ(config::SaveDefaultsOffset("Korv_DID1180.cfg", rows), 0);
        }
        // "Default" brings the line break that ends a first start's file with it.
        EXPECT_EQ(Text("Korv_DID1180.cfg"), KorvSection("1180", 1) + c.expectedDefault + "\n" +
                                                c.expectedStartOC + "\n" + profiles +
                                                (c.defaultSection != c.expectedDefault ? "\n" : ""));
    }
    EXPECT_TRUE(m_messages.empty());
}

// Regression: a configuration file that is a link was silently replaced by defaults, and one over
// 1 MB was ignored with only the autorun notice. Either is moved aside, the user is told once
// which file and why, and the first start makes a fresh file.
TEST_F(ConfigFileTest, AnUnusableFileIsSetAsideAndTheUserTold)
{
    const std::string file = m_dir.file("Korv_DID1180.cfg");
    struct
    {
        const char* name;
        std::function<void()> arrange;
        const char* why;
    } cases[] = {
        {"a symbolic link",
         [&] {
             TempDir::Write(m_dir.file("elsewhere.cfg"), "[Korv]\nInitialized=1\n");
             std::filesystem::create_symlink(m_dir.file("elsewhere.cfg"), file);
         },
         "it is a symbolic link"},
        {"a file over 1 MB",
         [&] { TempDir::Write(file, "[Korv]\nInitialized=1\n" + std::string(1024 * 1024, ';')); },
         "it is larger than 1 MB"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        std::filesystem::remove(file + ".set-aside");
        c.arrange();
        m_messages.clear();
        testing::internal::CaptureStderr();
        config::StartupOptions options;
        config::InitConfigOffset("Korv_DID1180.cfg", 0x1180, options, m_hooks);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(m_messages.size(), 1u);
        // The notice has room for the names; standard error gets the whole paths.
        EXPECT_EQ(m_messages[0],
                  std::string("Korv_DID1180.cfg was set aside as Korv_DID1180.cfg.set-aside: ") + c.why +
                      ".");
        EXPECT_EQ(err, "korvax: the configuration file " + file + " was set aside as " + file +
                           ".set-aside: " + c.why + "; settings start afresh\n");
        EXPECT_EQ(options.bCfgInitialized, 0) << "a first start, with a fresh file";
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        EXPECT_NE(Text("Korv_DID1180.cfg").find("Initialized=1"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file + ".set-aside")));
    }
    EXPECT_EQ(TempDir::Read(m_dir.file("elsewhere.cfg")), "[Korv]\nInitialized=1\n")
        << "never written through";
}

} // namespace
