// The executable's path as the program reads it: cut at the last '/', and never with the kernel's
// mark of a replaced file.
#include "platform/os/ModulePath.h"
#include "platform/os/ProcessInfo.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ModulePath, TheLastSeparatorIsTheLastSlashByte)
{
    const struct
    {
        const char* path;
        int at; // -1: none
    } cases[] = {
        {"/opt/korvax/korvax", 11},   {"/korvax", 0}, {"korvax", -1},
        {"/opt/caf\xC3/korvax", 9},   // a lead byte before the '/'
        {"/opt/\xF0/\xE5/korvax", 8}, // lead bytes that claim more bytes than follow
        {"/opt/\xE6\x98\xBE/k", 8},   // a whole multibyte character
    };
    for (const auto& c : cases) {
        const char* found = os::FindLastSeparator(c.path);
        EXPECT_EQ(found ? static_cast<int>(found - c.path) : -1, c.at) << c.path;
    }
}

// Regression: the autostart entry of a program replaced while it ran read "korvax (deleted)".
TEST(ModulePath, AReplacedExecutableKeepsItsName)
{
    test::TempDir dir;
    const std::string exe = dir.file("korvax");
    std::filesystem::copy_file("/bin/sleep", exe);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(exe.c_str(), "korvax", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // The child has exec'd once its executable's link names the copy.
    char link[512] = {};
    for (int i = 0; i < 100000 && std::string(link) != exe; ++i) {
        ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link, sizeof link - 1);
        link[n > 0 ? n : 0] = '\0';
    }
    std::filesystem::remove(exe); // an update replaces the file while the program runs
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(process, nullptr);
    char path[512] = {};
    GetModuleFileNameExA(process, nullptr, path, sizeof path);
    CloseHandle(process);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(std::string(path), exe);
    EXPECT_EQ(os::WithoutDeletedMark("/opt/korvax (deleted)"), "/opt/korvax");
    EXPECT_EQ(os::WithoutDeletedMark("/opt/korvax"), "/opt/korvax");
}

// The path the program was started by: its last link kept, a bare name looked up in PATH, and only
// a name that leads to this very program counts.
TEST(ModulePath, TheInvocationPathKeepsTheLinkItWasStartedBy)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("usr/lib/korvax"));
    std::filesystem::create_directories(dir.file("usr/bin"));
    const std::string real = dir.file("usr/lib/korvax/korvax"), link = dir.file("usr/bin/korvax");
    test::TempDir::Write(real, "");
    ::chmod(real.c_str(), 0755);
    std::filesystem::create_symlink("../lib/korvax/korvax", link);
    test::TempDir::Write(dir.file("usr/bin/other"), "");
    ::chmod(dir.file("usr/bin/other").c_str(), 0755);
    os::OverrideExecutablePath(real);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("/nonexistent:" + dir.file("usr/bin")).c_str(), 1);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.file("usr").c_str()), 0);
    const struct
    {
        const char* argv0;
        std::string expected;
    } cases[] = {
        {"korvax", link},            // from PATH, the link itself
        {"bin/korvax", link},        // relative to the current folder
        {"./bin/./korvax", link},    // without "." segments
        {(link).c_str(), link},      // absolute
        {"lib/korvax/korvax", real}, // the file itself
        {"other", real},             // another program: not ours
        {"/usr/bin/env", real},      // a name given by whoever started us
        {"", real},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv0);
        os::SetInvocationName(c.argv0);
        EXPECT_EQ(os::InvocationPath(), c.expected);
    }
    os::SetInvocationName(nullptr);
    EXPECT_EQ(os::InvocationPath(), real) << "before any name: the executable's path";
    ASSERT_EQ(::chdir(cwd), 0);
    ::setenv("PATH", savedPath.c_str(), 1);
    os::OverrideExecutablePath("");
}

} // namespace
