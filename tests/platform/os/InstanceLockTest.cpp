// The single-instance marker between real processes: only the first of copies started at the same
// moment finds no marker, and the marker lives in a folder of the user's own.
#include "platform/os/InstanceLock.h"
#include "platform/os/Clock.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test::TempDir;

constexpr char kName[] = "Korvax mutex";

struct InstanceLockTest : ::testing::Test
{
    TempDir runtime, fallback, cache;
    test::ScopedEnv env;
    std::string savedFallback;
    void SetUp() override
    {
        env.Set("XDG_RUNTIME_DIR", runtime.path());
        env.Set("XDG_CACHE_HOME", cache.path());
        savedFallback = os::OverrideLockFallbackBase(fallback.path());
    }
    void TearDown() override { os::OverrideLockFallbackBase(savedFallback); }
    std::string Own() const { return fallback.file("korvax-" + std::to_string(::geteuid())); }
};

// Starts `copies` processes at one moment; each creates the marker, reports whether it found
// another copy, and holds the marker until all have reported. Returns how many found none.
int StartTogether(int copies)
{
    int go[2], report[2], release[2];
    if (::pipe(go) != 0 || ::pipe(report) != 0 || ::pipe(release) != 0)
        return -1;
    std::vector<pid_t> pids;
    for (int i = 0; i < copies; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            os::Clock::UseManualTime(false);
            ::close(go[1]);
            ::close(release[1]);
            char c;
            (void)!::read(go[0], &c, 1); // every copy starts when the pipe is closed
            HANDLE h = CreateMutexA(nullptr, FALSE, kName);
            char answer = !h ? 'F' : GetLastError() == ERROR_SUCCESS ? 'S' : 'E';
            (void)!::write(report[1], &answer, 1);
            (void)!::read(release[0], &c, 1); // holds it until the parent closes this pipe
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    ::close(go[0]);
    ::close(report[1]);
    ::close(release[0]);
    ::close(go[1]); // wakes every copy at once
    int first = 0;
    char answer;
    for (int i = 0; i < copies && ::read(report[0], &answer, 1) == 1; ++i)
        first += answer == 'S' ? 1 : answer == 'F' ? 100 : 0;
    ::close(report[0]);
    ::close(release[1]);
    for (pid_t pid : pids)
        ::waitpid(pid, nullptr, 0);
    return first;
}

// Regression: the first copy took the lock exclusively and then shared it in two steps; a copy
// arriving between them found no marker and started as if alone.
TEST_F(InstanceLockTest, OfCopiesStartedTogetherOnlyOneFindsNoMarker)
{
    const char* env = std::getenv("KORVAX_START_ROUNDS");
    const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
    int wrong = 0;
    for (int round = 0; round < rounds; ++round)
        wrong += StartTogether(2 + round % 3) != 1;
    EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds";
}

TEST_F(InstanceLockTest, WithoutAUsableRuntimeFolderAFolderOfTheUsersOwn)
{
    const struct
    {
        const char* what;
        std::string runtime;
    } cases[] = {
        {"unset", ""},
        {"missing", runtime.file("missing")},
        {"relative", "run/user"},
        {"open to all", runtime.file("open")},
    };
    std::filesystem::create_directory(runtime.file("open"));
    ::chmod(runtime.file("open").c_str(), 0777);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
        HANDLE h = CreateMutexA(nullptr, FALSE, kName);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        struct stat st;
        ASSERT_EQ(::lstat(Own().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(std::filesystem::is_regular_file(Own() + "/Korvax mutex.lock"));
        HANDLE second = CreateMutexA(nullptr, FALSE, kName);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        CloseHandle(second);
        CloseHandle(h);
        EXPECT_FALSE(std::filesystem::exists(c.runtime + "/Korvax mutex.lock"));
    }
}

// Regression: with XDG_RUNTIME_DIR unset, another account could make /tmp/korvax-UID first, and
// the program then refused to start. What another account planted there is never used; the lock
// goes to a folder under the user's own cache home, which no one else can make.
TEST_F(InstanceLockTest, APlantedFolderOrLinkIsNeverUsed)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string own = Own();
    const struct
    {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"another account's folder",
         [&] {
             std::filesystem::create_directory(own);
             ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
         }},
        {"another account's folder open to all",
         [&] {
             std::filesystem::create_directory(own);
             ::chmod(own.c_str(), 0777);
             ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
         }},
        {"a link to a folder elsewhere",
         [&] { std::filesystem::create_directory_symlink(fallback.file("elsewhere"), own); }},
        {"a file", [&] { TempDir::Write(own, ""); }},
    };
    std::filesystem::create_directory(fallback.file("elsewhere"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(own);
        std::filesystem::remove_all(cache.file("korvax"));
        c.plant();
        HANDLE h = CreateMutexA(nullptr, FALSE, kName);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_TRUE(std::filesystem::is_regular_file(cache.file("korvax/Korvax mutex.lock")));
        struct stat st;
        ASSERT_EQ(::lstat(cache.file("korvax").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        HANDLE second = CreateMutexA(nullptr, FALSE, kName);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "a second copy finds the same marker";
        CloseHandle(second);
        CloseHandle(h);
        EXPECT_TRUE(std::filesystem::is_empty(fallback.file("elsewhere")));
    }

    // No cache home either (a file stands where it should be): no marker, and the start says so.
    std::filesystem::remove_all(own);
    std::filesystem::create_directory(own);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    TempDir::Write(cache.file("file"), "");
    env.Set("XDG_CACHE_HOME", cache.file("file/cache"));
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, kName), nullptr);
    env.Set("XDG_CACHE_HOME", cache.path());
    std::filesystem::remove_all(own);

    // Our own folder with a link at the lock file's name.
    std::filesystem::create_directory(own, fallback.path());
    ::chmod(own.c_str(), 0700);
    std::filesystem::create_symlink(fallback.file("target"), own + "/Korvax mutex.lock");
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, kName), nullptr);
    EXPECT_FALSE(std::filesystem::exists(fallback.file("target")));
}

} // namespace
