// Child processes on posix_spawn: the exec failure comes back as the spawn's result, the child
// leads its own process group so a bound can end it and whatever it started.
#include "platform/os/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {
namespace {

constexpr int kPollSliceMs = 50; // without a process descriptor to wait on

// The child's exit as the callers see it; false while it still runs.
bool Reap(pid_t pid, int options, int& result)
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, options);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    if (r < 0)
        result = kChildSignalled; // reaped elsewhere: its outcome is unknown, so not a success
    else if (WIFEXITED(status))
        result = WEXITSTATUS(status);
    else
        result = kChildSignalled;
    return true;
}

// Blocks until the child may have ended or `ms` passed.
void WaitForExit(int pidfd, int ms)
{
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, ms);
        return;
    }
    ::usleep(static_cast<useconds_t>(std::min(ms, kPollSliceMs)) * 1000);
}

class SpawnSetup
{
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

} // namespace

int RunChildProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workDir, std::uint32_t timeoutMs)
{
    if (program.empty() || args.empty())
        return kChildNotStarted;

    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!workDir.empty() && ::posix_spawn_file_actions_addchdir_np(&setup.actions, workDir.c_str()) != 0)
        return kChildNotStarted;
    // Its own process group, default signal handling and an empty signal mask, whatever ours are.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, sig);
    ::posix_spawnattr_setpgroup(&setup.attr, 0);
    ::posix_spawnattr_setsigmask(&setup.attr, &none);
    ::posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    ::posix_spawnattr_setflags(&setup.attr,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ) != 0)
        return kChildNotStarted;

#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    const int pidfd = -1;
#endif
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    int result = kChildNotStarted;
    for (;;) {
        if (Reap(pid, WNOHANG, result))
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0) {
            ::kill(-pid, SIGKILL);
            Reap(pid, 0, result);
            result = kChildTimedOut;
            break;
        }
        WaitForExit(pidfd, static_cast<int>(std::min<long long>(left, 1000)));
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return result;
}

} // namespace os
