// Program start: the single-instance guard and its question, and the executable's folder.
#include "app/KorvaxApp.h"
#include "app/AppDir.h"
#include "panel/KorvaxDlg.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/ModulePath.h"
#include "platform/wnd/ModalHook.h"
#include "tests/driver/SimLibrary.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs InitInstance with every dialog answered; records texts and whether the main window ran.
struct StartRun
{
    std::vector<std::string> texts;
    bool mainWindowRan = false;
    BOOL result = TRUE;
};

StartRun Start(int answer)
{
    StartRun run;
    wnd::SetModalHook([&run, answer](const wnd::ModalRequest& r) {
        if (dynamic_cast<CKorvaxDlg*>(r.window)) {
            run.mainWindowRan = true;
            return IDCANCEL;
        }
        run.texts.push_back(r.text);
        return answer;
    });
    CKorvaxApp app;
    run.result = app.InitInstance();
    wnd::SetModalHook(nullptr);
    return run;
}

struct KorvaxAppTest : ::testing::Test
{
    test::TempDir runtime, appDir, fallback, cache;
    std::string savedRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    test::ScopedEnv env;
    std::string savedFallback;
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        env.Set("XDG_CACHE_HOME", cache.path());
        ::setenv("KORVAX_NVAPI", test::SimLibraryPath().c_str(), 1);
        os::OverrideExecutablePath(appDir.file("korvax"));
        savedFallback = os::OverrideLockFallbackBase(fallback.path());
    }
    void TearDown() override
    {
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        os::OverrideExecutablePath("");
        os::OverrideLockFallbackBase(savedFallback);
    }
};

TEST_F(KorvaxAppTest, TheFirstCopyOpensTheMainWindowWithoutAQuestion)
{
    StartRun run = Start(IDOK);
    EXPECT_TRUE(run.texts.empty());
    EXPECT_TRUE(run.mainWindowRan);
    EXPECT_FALSE(run.result) << "the application always ends when its window does";
}

TEST_F(KorvaxAppTest, ASecondCopyAsksAndEndsOnNoOrGoesOnOnYes)
{
    HANDLE first = CreateMutexA(nullptr, FALSE, kInstanceMutexName); // a copy already running
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);

    StartRun no = Start(IDCANCEL);
    EXPECT_EQ(no.texts,
              std::vector<std::string>{"One of the program routine is already  running! Will you continue?"});
    EXPECT_FALSE(no.mainWindowRan);

    StartRun yes = Start(IDOK);
    EXPECT_EQ(yes.texts.size(), 1u);
    EXPECT_TRUE(yes.mainWindowRan);
    CloseHandle(first);
}

TEST_F(KorvaxAppTest, TheMarkerLastsWhileAnyCopyHoldsIt)
{
    HANDLE first = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    HANDLE second = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(first); // the first copy ends; the second still runs
    HANDLE third = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);
    CloseHandle(third);
    HANDLE alone = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(alone);
}

TEST_F(KorvaxAppTest, AnUnusableRuntimeFolderFallsBackAndNoUsableFolderEndsTheStart)
{
    ::setenv("XDG_RUNTIME_DIR", runtime.file("missing/folder").c_str(), 1);
    StartRun run = Start(IDOK);
    EXPECT_TRUE(run.texts.empty()) << "the per-user folder holds the marker instead";
    EXPECT_TRUE(run.mainWindowRan);

    // The per-user folder's name taken by a file, and no cache home of the user's own either: no
    // marker can be made.
    const std::string own = fallback.file("korvax-" + std::to_string(::geteuid()));
    std::filesystem::remove_all(own);
    test::TempDir::Write(own, "");
    test::TempDir::Write(cache.file("file"), "");
    env.Set("XDG_CACHE_HOME", cache.file("file/cache"));
    run = Start(IDOK);
    EXPECT_EQ(run.texts, std::vector<std::string>{"Initialize Mutex  failed!"});
    EXPECT_FALSE(run.mainWindowRan);
}

TEST(AppDir, IsTheExecutablesFolderWithoutTrailingSeparator)
{
    // A folder deeper than any Windows buffer: paths are never cut to a fixed length.
    const std::string deep = "/home/user/" + std::string(600, 'd');
    struct Case
    {
        std::string exe;
        std::string dir;
    } cases[] = {
        {"/opt/tools/card/korvax", "/opt/tools/card"},
        {"/korvax", "/"},
        {"/opt/显卡工具/korvax", "/opt/显卡工具"},
        {deep + "/korvax", deep},
    };
    for (const Case& c : cases) {
        os::OverrideExecutablePath(c.exe);
        EXPECT_EQ(GetWindowAppDir(nullptr), c.dir) << c.exe;
    }
    os::OverrideExecutablePath("");
}

TEST(AppDir, APathWithoutSeparatorFallsBackToTheCurrentFolder)
{
    os::OverrideExecutablePath("korvax");
    char cwd[4096] = {};
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(GetWindowAppDir(nullptr), cwd);
    os::OverrideExecutablePath("");
}

// Regression: a byte from 0xC0 up was taken for the start of a character that swallowed the '/'
// after it, so a folder named with such a byte was cut one level too high.
TEST(AppDir, EverySlashByteIsASeparator)
{
    const char path[] = "/dir/a\xE5/b";
    EXPECT_EQ(os::FindLastSeparator(path), path + 7);
    os::OverrideExecutablePath("/opt/caf\xC3/\xF0/korvax");
    EXPECT_EQ(GetWindowAppDir(nullptr), "/opt/caf\xC3/\xF0");
    os::OverrideExecutablePath("");
}

} // namespace
