// Running another program as a child process: started directly (never through a shell, so no
// argument is ever read as a command), with standard input from /dev/null and its standard output
// and error collected. The caller either waits for it (RunChildProcess) or polls it from its own
// event loop (ChildProcess), so a window goes on painting while the child works.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace os {

// Results of a child other than its own exit code (0..255).
constexpr int kChildNotStarted = -1; // missing, not executable, or the system refused a process
constexpr int kChildSignalled = -2;  // ended by a signal (killed, crashed)
constexpr int kChildTimedOut = -3;   // still running after the bound: killed with its process group
constexpr int kChildRunning = -4;    // not ended yet

class ChildProcess
{
public:
    ChildProcess() = default;
    // A child still running is waited for, never killed: it may be writing a card's BIOS. (Closing
    // its output pipe early would also end it at its next write.)
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `args` as its whole argument vector (args[0] is the name it sees), in
    // `workDir` (empty: ours), in a process group of its own. False when it could not be started
    // (Result() is then kChildNotStarted).
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);

    // Collects what the child wrote and reaps it when it has ended, without waiting. True once it
    // has ended (and all its output is read).
    bool Poll();
    bool Running() const { return m_pid > 0; }
    // The exit code, or one of the results above.
    int Result() const { return m_nResult; }
    // The last line of text the child wrote, on standard output or error ("" for none).
    std::string LastLine() const;

    // Blocks until the child may have ended or written something, or `ms` passed.
    void WaitForActivity(int ms) const;
    // Ends the child and whatever it started (its process group), and reaps it; Result() becomes
    // kChildTimedOut.
    void Kill();

private:
    void ReadOutput();
    void Finish(int result);

    pid_t m_pid = 0;
    int m_pidfd = -1;
    int m_outFd = -1;
    int m_nResult = kChildNotStarted;
    std::string m_output; // the tail of what the child wrote
};

// The first executable regular file called `name` in `folders` (in order), then in the absolute
// folders of $PATH (a relative entry, the current folder included, is never searched); "" when
// there is none.
std::string FindProgram(const std::string& name, const std::vector<std::string>& folders);

// Starts the child and waits up to `timeoutMs` of real time for it to end: a child is a real
// process, so its wait is never on the manual test clock. Returns the exit code or one of the
// results above.
int RunChildProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workDir, std::uint32_t timeoutMs);

} // namespace os
