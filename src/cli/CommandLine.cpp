// The command line: the words it understands, the start of the driver and the choice of cards.
#include "cli/CommandLine.h"

#include <cstdarg>
#include <cstring>

namespace cli {
namespace {

// IsCommand accepts only these four words, and the dispatch in Execute relies on exactly this set.
constexpr const char* kCommands[] = {"status", "list", "apply", "reset"};

// A card number: decimal digits only, no sign, small enough to mean a card.
bool ParseIndex(const char* text, int& value)
{
    // Capping the text at six digits keeps the loop below int overflow: the largest accepted
    // value, 999999, fits. Null and empty input are refused.
    if (!text || !*text || std::strlen(text) > 6)
        return false;
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        // Leading zeros are accepted: "007" builds 0, then 0, then 7.
        n = n * 10 + (*p - '0');
    }
    value = n;
    return true;
}

std::string Quoted(const char* text)
{
    return std::string("'") + text + "'";
}

} // namespace

bool IsCommand(const char* word)
{
    if (!word)
        return false;
    for (const char* command : kCommands)
        if (std::strcmp(word, command) == 0)
            return true;
    return false;
}

void PrintCommandUsage(std::FILE* out)
{
    std::fprintf(out,
                 "Commands (no window, no display needed; the window may be running meanwhile):\n"
                 "  status [--json] [--gpu N]   every card (or card N): name, device id, family, clocks,\n"
                 "                              temperature, fan, power target, offsets or P0 clocks\n"
                 "  list                        one line per card: index, name, PCI bus id, device id\n"
                 "  apply start|default|profile N [--gpu N | --all]\n"
                 "                              send a section of the card's configuration file as the\n"
                 "                              start-up overclock does (every card when Synchronize is\n"
                 "                              on); the file is not changed\n"
                 "  reset [--gpu N | --all]     what the window's Reset does\n"
                 "  Exit codes: 0 done, 1 a write failed, 2 bad command line, 3 no driver, 4 no such card,\n"
                 "  5 no configuration file or section, 6 a value refused, 7 no rights for the write.\n");
}

bool ParseRequest(int argc, char** argv, Request& request, std::string& error)
{
    if (argc < 2 || !IsCommand(argv[1])) {
        // With no command at all the message reads "unknown command ''".
        error = "unknown command " + Quoted(argc < 2 ? "" : argv[1]);
        return false;
    }
    // Starting from a fresh Request restores nGpu to -1 and clears both flags, so nothing from an
    // earlier parse carries over.
    request = Request{};
    request.strCommand = argv[1];
    const std::string& command = request.strCommand;
    // --gpu is accepted by every command except list, and --all only by apply and reset; an option
    // a command does not take falls through to the error branch.
    const bool takesGpu = command != "list";
    const bool takesAll = command == "apply" || command == "reset";
    bool gpuGiven = false;

    int i = 2;
    if (command == "apply") {
        // What to send must come right after apply; a leading '-' means an option came first.
        if (i >= argc || argv[i][0] == '-') {
            error = "apply needs what to send: start, default or profile N";
            return false;
        }
        const std::string what = argv[i++];
        if (what == "start") {
            request.strSection = "Start_OC";
        } else if (what == "default") {
            request.strSection = "Default";
        } else if (what == "profile") {
            int n = 0;
            // "profile 4" fails with "(not '4')"; a bare "profile" at the end of the line fails
            // without the parenthesis.
            if (i >= argc || !ParseIndex(argv[i], n) || n < 1 || n > 3) {
                error = "profile must be 1, 2 or 3" +
                        (i < argc ? std::string(" (not ") + Quoted(argv[i]) + ")" : std::string());
                return false;
            }
            ++i;
            request.strSection = "Profile" + std::to_string(n);
            request.strTargetWords = "profile " + std::to_string(n);
        } else {
            error = "apply sends start, default or profile N, not " + Quoted(what.c_str());
            return false;
        }
        // For start and default, the word itself serves as the target in messages; profile already
        // set "profile N".
        if (request.strTargetWords.empty())
            request.strTargetWords = what;
    }

    for (; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        // Both "--gpu N" and "--gpu=N" set value, and the checks after this chain apply to either
        // form.
        if (std::strcmp(arg, "--gpu") == 0 && takesGpu) {
            if (i + 1 >= argc) {
                error = "--gpu needs a card number";
                return false;
            }
            value = argv[++i];
        } else if (std::strncmp(arg, "--gpu=", 6) == 0 && takesGpu) {
            value = arg + 6;
        } else if (std::strcmp(arg, "--json") == 0 && command == "status" && !request.bJson) {
            request.bJson = true;
            continue;
        } else if (std::strcmp(arg, "--all") == 0 && takesAll && !request.bAll) {
            request.bAll = true;
            continue;
        } else {
            error =
                (arg[0] == '-' ? "unknown option " : "unexpected word ") + Quoted(arg) + " for " + command;
            return false;
        }
        if (gpuGiven) {
            error = "--gpu given twice";
            return false;
        }
        // A negative number such as "-1" fails the digit test, so nGpu stays at -1 only when --gpu
        // was never given.
        if (!ParseIndex(value, request.nGpu)) {
            error = "--gpu needs a card number (0, 1, ...), not " + Quoted(value);
            return false;
        }
        gpuGiven = true;
    }
    // This is checked after the loop, so the order in which --gpu and --all appear does not
    // matter.
    if (gpuGiven && request.bAll) {
        error = "--gpu and --all do not go together";
        return false;
    }
    return true;
}

int Run(int argc, char** argv)
{
    // Scanning starts at argv[2], and help wins over parsing, so "korvax status --bogus --help"
    // still prints the usage and exits 0.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: korvax COMMAND [OPTION]...\n");
            PrintCommandUsage(stdout);
            return kExitOk;
        }
    Request request;
    std::string error;
    if (!ParseRequest(argc, argv, request, error)) {
        std::fprintf(stderr, "korvax: %s (try korvax --help)\n", error.c_str());
        return kExitUsage;
    }
    // Standard output is the command's answer (JSON for scripts); GpuControl's trace lines reach it
    // only when asked for (--verbose is the window's option; KORVAX_VERBOSE serves both).
    GpuControl gpu;
    CommandLine commandLine(gpu, stdout, stderr);
    const int rc = commandLine.Execute(request);
    return rc;
}

CommandLine::CommandLine(GpuControl& gpu, std::FILE* out, std::FILE* err) : m_gpu(gpu), m_out(out), m_err(err)
{
}

// Writes one line to the error stream with a "korvax: " prefix and returns the code, so callers
// can write "return Fail(...)".
int CommandLine::Fail(int code, const char* format, ...)
{
    std::fputs("korvax: ", m_err);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_err, format, args);
    va_end(args);
    std::fputc('\n', m_err);
    return code;
}

int CommandLine::StartDriver()
{
    // The driver's own reason for a failed start, when it gives one, is this command's one line.
    m_gpu.Driver().PrintProblem(false);
    const int init = m_gpu.Initialize();
    const std::string& problem = m_gpu.Driver().Problem();
    // A result of 1 is reported as no driver; the driver's own reason is preferred, and otherwise
    // the stored error text and the library path are shown.
    if (init == 1) {
        if (!problem.empty())
            return Fail(kExitNoDriver, "the NVIDIA driver could not be started: %s", problem.c_str());
        return Fail(kExitNoDriver, "the NVIDIA driver could not be started (%s; %s)", m_gpu.m_szError,
                    m_gpu.Driver().LibraryPath().c_str());
    }
    // A count of zero is also reported as no card, even when Initialize did not return 2.
    if (init == 2 || m_gpu.m_nGpuCount == 0)
        return Fail(kExitNoGpu, "no NVIDIA graphics card found%s%s", problem.empty() ? "" : ": ",
                    problem.c_str());
    return kExitOk;
}

std::vector<int> CommandLine::Targets(const Request& request) const
{
    std::vector<int> targets;
    // Without --gpu, status and list cover every card, while apply and reset use card 0 only. With
    // three cards, "status" gives 0, 1, 2 and "reset" gives 0.
    if (request.bAll ||
        (request.nGpu < 0 && (request.strCommand == "status" || request.strCommand == "list"))) {
        for (NvU32 g = 0; g < m_gpu.m_nGpuCount; ++g)
            targets.push_back(static_cast<int>(g));
    } else {
        targets.push_back(request.nGpu < 0 ? 0 : request.nGpu);
    }
    return targets;
}

int CommandLine::Execute(const Request& request)
{
    int rc = StartDriver();
    if (rc != kExitOk)
        return rc;
    // The card number is checked here once against the count, so the commands can use it directly.
    // With two cards, "--gpu 2" exits with 4.
    if (request.nGpu >= 0 && static_cast<NvU32>(request.nGpu) >= m_gpu.m_nGpuCount)
        return Fail(kExitNoGpu, "no GPU %d: this computer has %u (korvax list shows them)", request.nGpu,
                    m_gpu.m_nGpuCount);
    if (request.strCommand == "status")
        return Status(request);
    if (request.strCommand == "list")
        return List();
    if (request.strCommand == "apply")
        return Apply(request);
    // Any other command is treated as reset, which holds because ParseRequest accepts only the
    // four words.
    return Reset(request);
}

} // namespace cli
