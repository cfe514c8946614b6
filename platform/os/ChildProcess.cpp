// Child processes on posix_spawn: the exec failure comes back as the spawn's result, the child
// leads its own process group so a bound can end it and whatever it started, and its output comes
// through a pipe read without blocking.
#include "platform/os/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {
namespace {

constexpr int kPollSliceMs = 50;          // without a process descriptor to wait on
constexpr size_t kOutputTailBytes = 4096; // of the child's output, enough for its last lines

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

ChildProcess::~ChildProcess()
{
    while (!Poll())
        WaitForActivity(1000);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir)
{
    if (Running() || program.empty() || args.empty())
        return false;
    m_nResult = kChildNotStarted;
    m_output.clear();

    int out[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions, out[1], STDERR_FILENO);
    if (!workDir.empty() && ::posix_spawn_file_actions_addchdir_np(&setup.actions, workDir.c_str()) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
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
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return false;
    }
    m_pid = pid;
    m_outFd = out[0];
    ::fcntl(m_outFd, F_SETFL, ::fcntl(m_outFd, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
    m_nResult = kChildRunning;
    return true;
}

void ChildProcess::ReadOutput()
{
    if (m_outFd < 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_outFd, buf, sizeof buf);
        if (n > 0) {
            m_output.append(buf, static_cast<size_t>(n));
            if (m_output.size() > 2 * kOutputTailBytes)
                m_output.erase(0, m_output.size() - kOutputTailBytes);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) { // every writer is gone: nothing more will come
            ::close(m_outFd);
            m_outFd = -1;
        }
        return;
    }
}

bool ChildProcess::Poll()
{
    if (!Running())
        return true;
    ReadOutput();
    int result = kChildSignalled;
    if (!Reap(m_pid, WNOHANG, result))
        return false;
    // What it wrote before it ended; a process it left behind may hold the pipe, so no wait for
    // the pipe's end.
    ReadOutput();
    Finish(result);
    return true;
}

void ChildProcess::Finish(int result)
{
    m_pid = 0;
    m_nResult = result;
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    if (m_outFd >= 0)
        ::close(m_outFd);
    m_pidfd = m_outFd = -1;
}

void ChildProcess::WaitForActivity(int ms) const
{
    if (!Running())
        return;
    pollfd p[2];
    nfds_t n = 0;
    if (m_pidfd >= 0)
        p[n++] = {m_pidfd, POLLIN, 0};
    if (m_outFd >= 0)
        p[n++] = {m_outFd, POLLIN, 0};
    // Without a process descriptor the end is noticed by looking again, in short slices.
    ::poll(p, n, m_pidfd >= 0 ? ms : std::min(ms, kPollSliceMs));
}

void ChildProcess::Kill()
{
    if (!Running())
        return;
    ::kill(-m_pid, SIGKILL);
    int result = kChildSignalled;
    Reap(m_pid, 0, result);
    ReadOutput();
    Finish(kChildTimedOut);
}

std::string ChildProcess::LastLine() const
{
    // Progress lines end in carriage returns; blank lines and trailing blanks are no line.
    size_t end = m_output.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return {};
    const size_t brk = m_output.find_last_of("\r\n", end);
    const size_t begin = brk == std::string::npos ? 0 : brk + 1;
    return m_output.substr(begin, end + 1 - begin);
}

std::string FindProgram(const std::string& name, const std::vector<std::string>& folders)
{
    auto runnable = [&](const std::string& folder) {
        const std::string path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
        struct stat st = {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0
                   ? path
                   : std::string();
    };
    for (const std::string& folder : folders)
        if (std::string path = runnable(folder); !folder.empty() && !path.empty())
            return path;
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "";
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = path.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/')
            if (std::string found = runnable(folder); !found.empty())
                return found;
        start = end + 1;
    }
    return {};
}

int RunChildProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workDir, std::uint32_t timeoutMs)
{
    ChildProcess child;
    if (!child.Start(program, args, workDir))
        return kChildNotStarted;
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    while (!child.Poll()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0) {
            child.Kill();
            break;
        }
        child.WaitForActivity(static_cast<int>(std::min<long long>(left, 1000)));
    }
    return child.Result();
}

} // namespace os
