// The command line: `korvax status|list|apply|reset ...` reads and sets the cards through the same
// GpuControl, configuration files and send sequences as the window, without a window or a display.
// It never takes the single-instance marker and writes no configuration file.
#pragma once

#include "gpu/GpuControl.h"
#include "gpu/SendRows.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// Exit codes a script can test.
constexpr int kExitOk = 0;
constexpr int kExitSendFailed = 1; // a write was refused or failed (each named on standard error)
constexpr int kExitUsage = 2;      // unknown command or option, a bad number, a profile outside 1 to 3
constexpr int kExitNoDriver = 3;   // the driver library could not be loaded or started
constexpr int kExitNoGpu = 4;      // no NVIDIA card, or no card of the number asked for
constexpr int kExitNoConfig = 5;   // no configuration file for the card, or no such section in it
constexpr int kExitRefused = 6; // the section holds a value the window refuses ("Power target can not be 0!")
constexpr int kExitNoRights = 7; // the card refused the first write for lack of rights; nothing changed

// True for the first word of a command: status, list, apply, reset.
bool IsCommand(const char* word);

// The commands' part of --help.
void PrintCommandUsage(std::FILE* out);

// Runs `korvax COMMAND ...` (argv[1] is the command) and returns its exit code.
int Run(int argc, char** argv);

// What the command line was asked for.
struct Request
{
    std::string strCommand; // status, list, apply, reset
    bool bJson = false;
    bool bAll = false;
    int nGpu = -1;              // --gpu N; -1 when not given
    std::string strSection;     // apply: "Start_OC", "Default", "Profile1" ...
    std::string strTargetWords; // apply: "start", "default", "profile 2" (for messages)
};

// Parses argv[1..]; on a mistake returns false with one line of explanation in `error`.
bool ParseRequest(int argc, char** argv, Request& request, std::string& error);

class CommandLine
{
public:
    CommandLine(GpuControl& gpu, std::FILE* out, std::FILE* err);

    int Execute(const Request& request);

private:
    // Starts the driver; kExitOk, or the code after a line on standard error.
    int StartDriver();
    // The cards a request names: all of them, or the one of --gpu (0 by default).
    std::vector<int> Targets(const Request& request) const;

    int Status(const Request& request);
    int List();
    int Apply(const Request& request);
    int Reset(const Request& request);

    // A card's configuration file, checked to exist (nothing is created); false after a line on
    // standard error.
    bool FindConfigFile(int gpu, std::string& fileName);
    bool IsOffsetFamily(int gpu);
    std::string CardName(int gpu);
    std::string BusId(int gpu);
    // "Synchronize" of the file's "Korv" section, as the window reads it at start (only 1 is on).
    int ReadSynchronize(const std::string& fileName);
    // Sends the rows as the window's send routine does, printing each write; the exit code.
    int Send(int gpu, bool offsetFamily, const SendRows& rows, int synchronize);
    int Fail(int code, const char* format, ...);

    GpuControl& m_gpu;
    std::FILE* m_out;
    std::FILE* m_err;
};

} // namespace cli
