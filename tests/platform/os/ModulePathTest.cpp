// The executable's path as the program reads it: cut at the last '/', and never with the kernel's
// mark of a replaced file.
#include "platform/os/ModulePath.h"
#include "platform/os/ProcessInfo.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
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

} // namespace
