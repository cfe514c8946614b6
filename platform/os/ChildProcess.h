// Running another program as a child process: started directly (never through a shell, so no
// argument is ever read as a command), with standard input from /dev/null, and waited for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// Results of RunChildProcess other than the child's own exit code (0..255).
constexpr int kChildNotStarted = -1; // missing, not executable, or the system refused a process
constexpr int kChildSignalled = -2;  // ended by a signal (killed, crashed)
constexpr int kChildTimedOut = -3;   // still running after the bound: killed with its process group

// Starts `program` with `args` as its whole argument vector (args[0] is the name it sees), in
// `workDir` (empty: ours), and waits up to `timeoutMs` of real time for it to end: a child is a
// real process, so its wait is never on the manual test clock. Returns the exit code or one of
// the results above.
int RunChildProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workDir, std::uint32_t timeoutMs);

} // namespace os
