// Child processes: the argument vector arrives as given (no shell reads it), in the folder asked
// for, and every way a child can end is told apart.
#include "platform/os/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::TempDir;

// Every call writes the same file, tool, in dir, overwriting any earlier script. It returns the
// path after making the file executable.
std::string Script(TempDir& dir, const std::string& body)
{
    const std::string path = dir.file("tool");
    TempDir::Write(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(ChildProcess, ArgumentsArriveVerbatimInTheWorkingFolder)
{
    TempDir dir;
    // The script writes its working folder, then $0 and each argument in brackets on its own line.
    // It adds eof only if reading standard input fails.
    const std::string tool = Script(dir, "pwd > out\nfor a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\" >> "
                                         "out; done\nread x || echo eof >> out\n");
    // sh sets $0 to the script path, so the expected output starts with the tool path, not "name".
    // The shell-like arguments would create a pwned file if a shell read them. The empty last
    // argument must still arrive as [].
    const std::vector<std::string> args = {"name", "a b", "; touch pwned", "$(touch pwned)", "-rf",
                                           "'\"",  ""};
    // The last argument is the time limit in milliseconds.
    ASSERT_EQ(os::RunChildProcess(tool, args, dir.path(), 5000), 0);
    EXPECT_EQ(TempDir::Read(dir.file("out")), dir.path() + "\n[" + tool +
                                                  "]\n[a b]\n[; touch pwned]\n"
                                                  "[$(touch pwned)]\n[-rf]\n['\"]\n[]\neof\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST(ChildProcess, EveryEndIsToldApart)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        const char* body; // nullptr: no program at all
        mode_t mode;
        int expected;
    } cases[] = {
        {"success", "exit 0\n", 0755, 0},
        {"exit code", "exit 7\n", 0755, 7},
        {"missing", nullptr, 0, os::kChildNotStarted},
        {"not executable", "exit 0\n", 0644, os::kChildNotStarted},
        {"killed", "kill -9 $$\n", 0755, os::kChildSignalled},
        {"never ends", "sleep 30\n", 0755, os::kChildTimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous script is removed first, so the missing case has no file. The chmod after
        // Script overrides its 0755 in the non-executable case.
        std::filesystem::remove(dir.file("tool"));
        if (c.body)
            ::chmod(Script(dir, c.body).c_str(), c.mode);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(os::RunChildProcess(dir.file("tool"), {"tool"}, "", 300), c.expected);
        // Every end, the timeout included, must come well within five seconds, so the 30-second
        // sleep is never waited out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // An empty argument vector is refused before anything starts.
    EXPECT_EQ(os::RunChildProcess(dir.file("tool"), {}, "", 300), os::kChildNotStarted)
        << "no argument vector";
    // A working folder that does not exist also counts as not started.
    EXPECT_EQ(os::RunChildProcess("/bin/true", {"true"}, dir.file("no such folder"), 300),
              os::kChildNotStarted);
}

// Dead (gone or a zombie waiting for its parent), looked up for at most a second.
bool Ended(const std::string& pid)
{
    for (int i = 0; i < 1000; ++i) {
        const std::string stat = TempDir::Read("/proc/" + pid + "/stat");
        // The state letter follows ") " after the command name. The last ')' is searched for
        // because the name itself may contain parentheses. An empty read means the process is
        // gone.
        const size_t paren = stat.rfind(')');
        if (stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0))
            return true;
        ::usleep(1000);
    }
    return false;
}

TEST(ChildProcess, AHungChildIsEndedWithEverythingItStarted)
{
    TempDir dir;
    // The script starts a background sleep and records its pid, then sleeps itself. On timeout
    // that grandchild must be ended too.
    const std::string tool = Script(dir, "sleep 30 &\necho $! > grandchild\nsleep 30\n");
    EXPECT_EQ(os::RunChildProcess(tool, {"tool"}, dir.path(), 200), os::kChildTimedOut);
    std::string pid = TempDir::Read(dir.file("grandchild"));
    // The trailing newline from echo is removed so the pid can form a /proc path.
    pid.erase(pid.find_last_not_of("\n") + 1);
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(Ended(pid)) << "the child's own child " << pid;
}

TEST(ChildProcess, APolledChildIsNeverWaitedForAndItsLastLineIsKept)
{
    TempDir dir;
    const std::string go = dir.file("go");
    const std::string tool = Script(dir, "echo 'Reading: 0 %'\nprintf 'Writing\\r50 %%\\r'\n"
                                         "while [ ! -e '" +
                                             go +
                                             "' ]; do sleep 0.01; done\n"
                                             "echo 'ERROR: the adapter went away' >&2\necho >&2\nexit 4\n");
    os::ChildProcess child;
    // Start returns at once, and Poll returns false for as long as the child runs.
    ASSERT_TRUE(child.Start(tool, {"tool"}, dir.path()));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(child.Poll());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "Poll never waits";
    EXPECT_TRUE(child.Running());
    EXPECT_EQ(child.Result(), os::kChildRunning);
    // The script prints "Writing\r50 %\r", so the last line is the piece between the final
    // carriage returns. Up to 500 waits of 10 ms are allowed for it.
    for (int i = 0; i < 500 && child.LastLine() != "50 %"; ++i) {
        child.WaitForActivity(10);
        child.Poll();
    }
    EXPECT_EQ(child.LastLine(), "50 %") << "a progress line ends in a carriage return";
    // Creating the go file lets the script leave its loop and exit with code 4.
    TempDir::Write(go, "");
    while (!child.Poll())
        child.WaitForActivity(1000);
    EXPECT_EQ(child.Result(), 4);
    // The error message stays the last line. The empty echo after it does not replace it.
    EXPECT_EQ(child.LastLine(), "ERROR: the adapter went away") << "standard error, blank lines left out";
    // An empty program path makes Start fail.
    EXPECT_FALSE(child.Start("", {"x"}, ""));
}

TEST(ChildProcess, ARunningChildIsWaitedForWhenItsObjectGoesAndEndedOnlyByKill)
{
    TempDir dir;
    {
        os::ChildProcess child;
        ASSERT_TRUE(child.Start(Script(dir, "sleep 0.2\necho done > finished\n"), {"tool"}, dir.path()));
    }
    EXPECT_EQ(TempDir::Read(dir.file("finished")), "done\n") << "it ran to its end";

    os::ChildProcess child;
    ASSERT_TRUE(
        child.Start(Script(dir, "sleep 30 &\necho $! > grandchild\nsleep 30\n"), {"tool"}, dir.path()));
    // Waiting until the grandchild's pid is written ensures Kill runs after the background process
    // exists.
    while (TempDir::Read(dir.file("grandchild")).empty())
        child.WaitForActivity(10);
    child.Kill();
    EXPECT_FALSE(child.Running());
    // A killed child reports the same result as one that ran out of time.
    EXPECT_EQ(child.Result(), os::kChildTimedOut);
    std::string pid = TempDir::Read(dir.file("grandchild"));
    pid.erase(pid.find_last_not_of("\n") + 1);
    EXPECT_TRUE(Ended(pid));
}

TEST(ChildProcess, AProgramIsFoundInTheGivenFoldersThenOnlyInThePathsAbsoluteFolders)
{
    TempDir dir;
    // Each of the five folders gets a tool script. Only the one in plain is not executable.
    for (const char* folder : {"first", "second", "path", "cwd", "plain"}) {
        std::filesystem::create_directories(dir.file(folder));
        TempDir::Write(dir.file(std::string(folder) + "/tool"), "#!/bin/sh\n");
        ::chmod(dir.file(std::string(folder) + "/tool").c_str(),
                std::string(folder) == "plain" ? 0644 : 0755);
    }
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    const std::string oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.file("cwd"));
    ::setenv("PATH", (":.:cwd:" + dir.file("path")).c_str(), 1);
    // The given folders are searched in order, and the first match wins.
    EXPECT_EQ(os::FindProgram("tool", {dir.file("first"), dir.file("second")}), dir.file("first/tool"));
    EXPECT_EQ(os::FindProgram("tool", {dir.file("none"), dir.file("plain"), dir.file("second")}),
              dir.file("second/tool"))
        << "a file that cannot be run is passed over";
    // An empty given folder is skipped as well.
    EXPECT_EQ(os::FindProgram("tool", {"", dir.file("none")}), dir.file("path/tool"))
        << "never the current folder";
    ::setenv("PATH", ".:cwd", 1);
    // With no absolute folder in PATH and none given, the result is an empty string.
    EXPECT_EQ(os::FindProgram("tool", {}), "");
    ::setenv("PATH", saved.c_str(), 1);
    // PATH and the working folder are restored. All the checks above are EXPECTs, so this restore
    // is always reached.
    std::filesystem::current_path(oldCwd);
}

} // namespace
