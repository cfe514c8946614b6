// The simulated driver's process-wide state and the files it shares with other processes of the
// same session: card state, the write log and korvax-simctl's commands in $XDG_RUNTIME_DIR, and the
// base profile of the driver settings in $XDG_CONFIG_HOME.
#include "driver/sim/SimDriver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace sim {
namespace {

// Cap on the in-memory write log; once it is reached, each new entry drops the oldest one.
constexpr size_t kMaxLogEntries = 10000;
// writes.log is renamed to writes.log.1 once it grows past this size (1 MiB), so one earlier
// generation is kept.
constexpr off_t kMaxLogFileBytes = 1 << 20;
// Tick looks at the commands file at most once per 200 ms of real time.
constexpr std::uint64_t kCommandCheckMs = 200;

// Monotonic time in milliseconds: tv_sec 5 and tv_nsec 250000000 give 5250. It never follows
// manual time, so command polling goes on while the simulation clock stands still.
std::uint64_t RealMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// Creates each prefix ending before a '/', then the full path, all with mode 0700, and ignores
// errors such as a directory that already exists. For "/a/b/c" it makes "/a", then "/a/b", then
// "/a/b/c".
void MakeDirs(const std::string& path)
{
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = path.find('/', pos + 1);
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    }
}

// Writes under a temporary name that includes the process id, then renames it over path. A reader
// therefore sees either the old file or the whole new one, and two processes never share a
// temporary. Any failure removes the temporary and leaves path as it was.
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose is checked as well, because buffered data may only fail to reach the file when it is
    // flushed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Reads the whole file as bytes; returns false only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

struct NamedId
{
    NvU32 id;
    const char* name;
};
// These names are used by FormatCommands, and InterfaceIdByName reads them back. Each GPU_ name is
// also accepted without its prefix.
constexpr NamedId kInterfaces[] = {
    {nvid::Initialize, "Initialize"},
    {nvid::GetErrorMessage, "GetErrorMessage"},
    {nvid::EnumPhysicalGPUs, "EnumPhysicalGPUs"},
    {nvid::EnumNvidiaDisplayHandle, "EnumNvidiaDisplayHandle"},
    {nvid::GetDisplayDriverVersion, "GetDisplayDriverVersion"},
    {nvid::GPU_GetFullName, "GPU_GetFullName"},
    {nvid::GPU_GetPCIIdentifiers, "GPU_GetPCIIdentifiers"},
    {nvid::GPU_GetVbiosVersionString, "GPU_GetVbiosVersionString"},
    {nvid::GPU_GetPhysicalFrameBufferSize, "GPU_GetPhysicalFrameBufferSize"},
    {nvid::GPU_GetRamType, "GPU_GetRamType"},
    {nvid::GPU_GetFBWidthAndLocation, "GPU_GetFBWidthAndLocation"},
    {nvid::GPU_GetGpuCoreCount, "GPU_GetGpuCoreCount"},
    {nvid::GPU_GetBusId, "GPU_GetBusId"},
    {nvid::GPU_GetBusSlotId, "GPU_GetBusSlotId"},
    {nvid::GPU_GetAllClockFrequencies, "GPU_GetAllClockFrequencies"},
    {nvid::GPU_GetPerfClocks, "GPU_GetPerfClocks"},
    {nvid::GPU_GetCurrentPstate, "GPU_GetCurrentPstate"},
    {nvid::GPU_GetPstatesInfo, "GPU_GetPstatesInfo"},
    {nvid::GPU_SetPstates, "GPU_SetPstates"},
    {nvid::GPU_GetPstates20, "GPU_GetPstates20"},
    {nvid::GPU_SetPstates20, "GPU_SetPstates20"},
    {nvid::GPU_GetThermalSettings, "GPU_GetThermalSettings"},
    {nvid::GPU_GetCoolerSettings, "GPU_GetCoolerSettings"},
    {nvid::GPU_SetCoolerLevels, "GPU_SetCoolerLevels"},
    {nvid::GPU_ClientPowerPoliciesGetInfo, "GPU_ClientPowerPoliciesGetInfo"},
    {nvid::GPU_ClientPowerPoliciesGetStatus, "GPU_ClientPowerPoliciesGetStatus"},
    {nvid::GPU_ClientPowerPoliciesSetStatus, "GPU_ClientPowerPoliciesSetStatus"},
    {nvid::DRS_CreateSession, "DRS_CreateSession"},
    {nvid::DRS_LoadSettings, "DRS_LoadSettings"},
    {nvid::DRS_GetBaseProfile, "DRS_GetBaseProfile"},
    {nvid::DRS_SetSetting, "DRS_SetSetting"},
    {nvid::DRS_SaveSettings, "DRS_SaveSettings"},
    {nvid::DRS_DestroySession, "DRS_DestroySession"},
};

// Base 0 accepts decimal, 0x hex and leading-0 octal. Empty text, trailing characters, an
// out-of-range strtoll result (errno) or a value outside [min, max] all fail and leave out
// untouched.
bool ParseNumber(const std::string& text, long long min, long long max, long long& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno || *end || v < min || v > max)
        return false;
    out = v;
    return true;
}

// "all" gives -1; otherwise the text must be an index from 0 to NVAPI_MAX_PHYSICAL_GPUS - 1.
bool ParseGpu(const std::string& text, int& gpu)
{
    long long v = 0;
    if (text == "all")
        return gpu = -1, true;
    if (!ParseNumber(text, 0, NVAPI_MAX_PHYSICAL_GPUS - 1, v))
        return false;
    gpu = static_cast<int>(v);
    return true;
}

std::string Hex(NvU32 v)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%X", v);
    return buf;
}

} // namespace

// Reverse lookup for FormatCommands; an id not in kInterfaces gives nullptr and is then written as
// hex.
const char* InterfaceName(NvU32 id)
{
    for (const NamedId& n : kInterfaces)
        if (n.id == id)
            return n.name;
    return nullptr;
}

// "NvAPI_GPU_SetCoolerLevels" loses "NvAPI_" and matches "GPU_SetCoolerLevels", and
// "SetCoolerLevels" matches with "GPU_" dropped. Names are tried first. A raw id needs the 0x
// prefix, so "1234" is rejected.
bool InterfaceIdByName(const std::string& name, NvU32& id)
{
    std::string n = name;
    if (n.rfind("NvAPI_", 0) == 0)
        n = n.substr(6);
    for (const NamedId& e : kInterfaces) {
        std::string full = e.name;
        if (n == full || (full.rfind("GPU_", 0) == 0 && n == full.substr(4))) {
            id = e.id;
            return true;
        }
    }
    long long v = 0;
    if (n.rfind("0x", 0) == 0 && ParseNumber(n, 0, 0xFFFFFFFFLL, v)) {
        id = static_cast<NvU32>(v);
        return true;
    }
    return false;
}

// A blank line is accepted and changes nothing. Every other command changes commands only after
// its words have parsed, so a rejected line leaves commands as it was.
bool ApplyCommand(const std::string& line, SessionCommands& commands, std::string& error)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    if (w.empty())
        return true;
    int gpu = 0;
    long long v = 0;
    if (w[0] == "clear" && w.size() == 1) {
        commands = SessionCommands{};
        return true;
    }
    if (w[0] == "load" && w.size() == 3 && ParseGpu(w[1], gpu)) {
        if (w[2] == "pattern")
            v = -1;
        else if (!ParseNumber(w[2], 0, 100, v))
            return error = "load takes a per cent from 0 to 100 or \"pattern\"", false;
        // "load all N" first drops the per-GPU entries, so it replaces every earlier load command
        // instead of sitting beside them. A later "load 1 M" then adds to it.
        if (gpu == -1)
            commands.load.clear();
        commands.load[gpu] = static_cast<int>(v);
        return true;
    }
    if (w[0] == "fan-stuck" && w.size() == 3 && ParseGpu(w[1], gpu) && (w[2] == "on" || w[2] == "off")) {
        if (gpu == -1)
            commands.fanStuck.clear();
        commands.fanStuck[gpu] = w[2] == "on" ? 1 : 0;
        return true;
    }
    if (w[0] == "fault" && w.size() == 2 && w[1] == "clear") {
        commands.faults.clear();
        return true;
    }
    // Faults accumulate in order, and Driver::Fault answers with the first one that fires for the
    // interface.
    if (w[0] == "fault" && w.size() >= 3) {
        Fault f;
        if (!InterfaceIdByName(w[1], f.interfaceId))
            return error = "unknown operation \"" + w[1] + "\"", false;
        size_t next = 3;
        if (w[2] == "always") {
            f.mode = kSimFaultAlways;
        } else if ((w[2] == "next" || w[2] == "version") && w.size() >= 4 &&
                   ParseNumber(w[3], 0, 0xFFFFFFFFLL, v)) {
            f.mode = w[2] == "next" ? kSimFaultNextCalls : kSimFaultVersionWord;
            f.param = static_cast<NvU32>(v);
            // A next-calls fault counts down from param.
            f.remaining = f.param;
            next = 4;
        } else {
            return error = "fault takes: OPERATION always | next N | version WORD [STATUS]", false;
        }
        // One optional last word is the status, from -1000 to -1. Without it the status stays 0,
        // and Driver::Fault then picks a default.
        if (w.size() == next + 1) {
            if (!ParseNumber(w[next], -1000, -1, v))
                return error = "a fault status is a negative number", false;
            f.status = static_cast<NvAPI_Status>(v);
        } else if (w.size() > next + 1) {
            return error = "too many words", false;
        }
        commands.faults.push_back(f);
        return true;
    }
    error = "unknown command; use: load GPU|all PERCENT|pattern, fan-stuck GPU|all on|off, "
            "fault OPERATION always|next N|version WORD [STATUS], fault clear, clear";
    return false;
}

// Writes commands back in the syntax ApplyCommand reads, so SessionCommand can parse the file,
// apply one line and rewrite it. Map order puts "all" (-1) before the per-GPU lines, so reading
// the file back does not clear them. A status of 0 is left out, as on input.
std::string FormatCommands(const SessionCommands& commands)
{
    std::string out = "# korvax-simctl commands for this session\n";
    auto gpuText = [](int gpu) { return gpu < 0 ? std::string("all") : std::to_string(gpu); };
    for (const auto& [gpu, v] : commands.load)
        out += "load " + gpuText(gpu) + " " + (v < 0 ? std::string("pattern") : std::to_string(v)) + "\n";
    for (const auto& [gpu, v] : commands.fanStuck)
        out += "fan-stuck " + gpuText(gpu) + (v ? " on\n" : " off\n");
    for (const Fault& f : commands.faults) {
        const char* name = InterfaceName(f.interfaceId);
        out += "fault " + (name ? std::string(name) : Hex(f.interfaceId));
        if (f.mode == kSimFaultAlways)
            out += " always";
        else
            out += f.mode == kSimFaultNextCalls ? " next " + std::to_string(f.param)
                                                : " version " + Hex(f.param);
        if (f.status)
            out += " " + std::to_string(f.status);
        out += "\n";
    }
    return out;
}

// A function-local static, built on first use.
Driver& Driver::Instance()
{
    static Driver driver; // lives as long as the library is mapped
    return driver;
}

Driver::~Driver()
{
    if (m_logFd >= 0)
        ::close(m_logFd);
}

// The time source is chosen in this order: a callback from the control interface, then manual
// time, then the monotonic clock.
std::uint64_t Driver::NowMs() const
{
    if (timeSource)
        return timeSource();
    if (manualTime)
        return manualMs;
    return RealMs();
}

// Computed once and cached; Reset clears the cache so the environment is read again. Falls back to
// a per-user directory under /tmp when XDG_RUNTIME_DIR is unset or empty.
const std::string& Driver::SessionDir()
{
    if (m_sessionDir.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime)
            m_sessionDir = std::string(runtime) + "/korvax-simgpu";
        else
            m_sessionDir = "/tmp/korvax-simgpu-" + std::to_string(::getuid());
        MakeDirs(m_sessionDir);
    }
    return m_sessionDir;
}

// Unlike SessionDir, the path is read from the environment on every call. The base profile lives
// in the user's configuration rather than among the session files, and Reset removes it as well.
std::string Driver::BaseProfilePath() const
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string dir;
    if (config && *config)
        dir = config;
    else if (const char* home = std::getenv("HOME"))
        dir = std::string(home) + "/.config";
    else
        dir = "/tmp";
    return dir + "/korvax-simgpu/base-profile";
}

// Lines that do not read as two hex numbers around '=' are skipped, the comment header among them.
// A later duplicate id wins. Always returns true.
bool Driver::LoadBaseProfile(std::map<NvU32, NvU32>& values) const
{
    values.clear();
    std::string text;
    if (!ReadFile(BaseProfilePath(), text))
        return true; // no file yet: an empty base profile
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        unsigned id = 0, value = 0;
        if (std::sscanf(line.c_str(), " %x = %x", &id, &value) == 2)
            values[id] = value;
    }
    return true;
}

// Map order writes the ids in ascending order, each as "0x%08X = 0x%08X", which LoadBaseProfile
// reads back. The directory is created first, because the file may be the first one in it.
bool Driver::SaveBaseProfile(const std::map<NvU32, NvU32>& values) const
{
    std::string path = BaseProfilePath();
    MakeDirs(path.substr(0, path.rfind('/')));
    std::string text = "# Base profile of the simulated driver's settings: SETTING-ID = DWORD\n";
    for (const auto& [id, value] : values) {
        char line[64];
        std::snprintf(line, sizeof(line), "0x%08X = 0x%08X\n", id, value);
        text += line;
    }
    return WriteFileAtomically(path, text);
}

// Repeated calls return OK without reloading. On a bad scenario nothing changes, and the call can
// be made again.
NvAPI_Status Driver::Initialize()
{
    if (m_bInitialized)
        return NVAPI_OK;
    std::string error;
    Scenario scenario;
    if (!LoadScenario(std::getenv("KORVAX_SIM_SCENARIO"), scenario, error)) {
        std::fprintf(stderr, "korvax-simgpu: %s\n", error.c_str());
        return NVAPI_ERROR;
    }
    m_scenario = std::move(scenario);
    m_cards.clear();
    for (size_t i = 0; i < m_scenario.cards.size(); ++i)
        m_cards.emplace_back(m_scenario.cards[i], static_cast<int>(i));
    // Saved BIOS versions and settings go onto freshly built cards before the overrides.
    // ApplyOverrides runs here too, because ReadCommandsIfChanged returns early when the file's
    // stamp matches the one last read, and the new cards still need their fixed load and fan flag.
    LoadState();
    ReadCommandsIfChanged(true);
    ApplyOverrides();
    m_bInitialized = true;
    return NVAPI_OK;
}

// Clears in-process overrides, faults and settings sessions, then deletes the session's files and
// the base profile so other processes also see a fresh session. The per-card files are removed for
// every possible GPU index, not only this scenario's cards. Finally the driver is rebuilt from the
// scenario.
NvAPI_Status Driver::Reset()
{
    faults.clear();
    writeLog.clear();
    loadOverride.clear();
    fanStuckOverride.clear();
    manualMs = 0;
    for (DrsSession& s : drs)
        s = DrsSession{};
    if (m_logFd >= 0)
        ::close(m_logFd);
    m_logFd = -1;
    m_sessionDir.clear();
    const std::string& dir = SessionDir();
    for (const char* name : {"/commands", "/writes.log", "/writes.log.1"})
        std::remove((dir + name).c_str());
    for (size_t i = 0; i < NVAPI_MAX_PHYSICAL_GPUS; ++i) {
        std::remove(StatePath(i).c_str());
        std::remove(BiosPath(i).c_str());
    }
    std::remove(BaseProfilePath().c_str());
    m_commands = SessionCommands{};
    m_sessionFaults.clear();
    m_commandsStamp = -1;
    m_bInitialized = false;
    m_cards.clear();
    return Initialize();
}

// For each card the lookup order is: the control override's own entry, its "all" entry, the
// session's own entry, the session's "all" entry, and otherwise -1. So an override {all: 30} beats
// a session "load 1 80", and card 1 gets 30.
void Driver::ApplyOverrides()
{
    auto pick = [](const std::map<int, int>& first, const std::map<int, int>& second, int gpu, int fallback) {
        for (const std::map<int, int>* m : {&first, &second}) {
            auto it = m->find(gpu);
            if (it != m->end())
                return it->second;
            it = m->find(-1);
            if (it != m->end())
                return it->second;
        }
        return fallback;
    };
    for (size_t i = 0; i < m_cards.size(); ++i) {
        int gpu = static_cast<int>(i);
        m_cards[i].fixedLoad = pick(loadOverride, m_commands.load, gpu, -1);
        m_cards[i].fanStuck = pick(fanStuckOverride, m_commands.fanStuck, gpu, -1);
    }
}

// force skips only the 200 ms throttle; an unchanged stamp still returns early. The stamp adds the
// modification time in ns to the file size, and is 0 when there is no file, which empties the
// commands. The starting value of -1 makes sure the first call reads.
void Driver::ReadCommandsIfChanged(bool force)
{
    std::uint64_t now = RealMs();
    if (!force && m_bCommandsChecked && now - m_lastCommandCheckMs < kCommandCheckMs)
        return;
    m_bCommandsChecked = true;
    m_lastCommandCheckMs = now;
    std::string path = SessionDir() + "/commands";
    struct stat st
    {
    };
    std::int64_t stamp = 0;
    if (::stat(path.c_str(), &st) == 0)
        stamp = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec + st.st_size;
    if (stamp == m_commandsStamp)
        return;
    m_commandsStamp = stamp;
    m_commands = SessionCommands{};
    std::string text;
    if (stamp != 0 && ReadFile(path, text)) {
        std::istringstream in(text);
        std::string error;
        for (std::string line; std::getline(in, line);)
            if (line.empty() || line[0] != '#')
                ApplyCommand(line, m_commands, error); // a line we cannot read is skipped
    }
    // The session faults are copied afresh, so next-call counts restart whenever the file changes.
    // Control-interface faults in `faults` are left alone.
    m_sessionFaults = m_commands.faults;
    ApplyOverrides();
}

int Driver::SessionCommand(const std::string& line, std::string& error)
{
    // "flash-bios GPU VERSION" changes the card itself, not the session's overrides.
    static const std::string kFlash = "flash-bios ";
    if (line.rfind(kFlash, 0) == 0) {
        std::istringstream in(line.substr(kFlash.size()));
        std::string gpuText, version;
        int gpu = 0;
        in >> gpuText;
        std::getline(in >> std::ws, version);
        // ParseGpu accepts "all" as -1, which a flash cannot use. version takes the rest of the
        // line after the leading spaces, so it may contain spaces.
        if (!ParseGpu(gpuText, gpu) || gpu < 0)
            return error = "flash-bios takes a GPU index and a BIOS version", 1;
        return FlashBios(gpu, version, error);
    }
    // Re-reads the file first, so commands written by other processes since the last read are
    // kept.
    ReadCommandsIfChanged(true);
    // The line is applied to a copy, so a rejected line changes neither the file nor m_commands.
    SessionCommands commands = m_commands;
    if (!ApplyCommand(line, commands, error))
        return 1;
    if (!WriteFileAtomically(SessionDir() + "/commands", FormatCommands(commands))) {
        error = "cannot write " + SessionDir() + "/commands";
        return 1;
    }
    // Reading back the file just written makes it the current commands and updates the card
    // overrides.
    ReadCommandsIfChanged(true);
    return 0;
}

void Driver::Tick(SimCard* card)
{
    // Commands are polled before the card advances, so the overrides are current when it moves to
    // the present time.
    ReadCommandsIfChanged(false);
    if (card)
        card->AdvanceTo(NowMs());
}

// Control-interface faults are checked before session ones, and the first fault that fires
// answers. A next-calls fault at zero, or a version fault whose word differs, lets the search go
// on. A status of 0 falls back to NVAPI_ERROR, or to NVAPI_INCOMPATIBLE_STRUCT_VERSION for a
// version fault.
NvAPI_Status Driver::Fault(NvU32 interfaceId, NvU32 versionWord)
{
    for (std::vector<sim::Fault>* list : {&faults, &m_sessionFaults}) {
        for (sim::Fault& f : *list) {
            if (f.interfaceId != interfaceId)
                continue;
            switch (f.mode) {
            case kSimFaultAlways:
                return f.status ? f.status : NVAPI_ERROR;
            case kSimFaultNextCalls:
                if (f.remaining > 0) {
                    // "next 2" fails two calls and lets the third one through.
                    --f.remaining;
                    return f.status ? f.status : NVAPI_ERROR;
                }
                break;
            case kSimFaultVersionWord:
                if (versionWord == f.param)
                    return f.status ? f.status : NVAPI_INCOMPATIBLE_STRUCT_VERSION;
                break;
            default:
                break;
            }
        }
    }
    return NVAPI_OK;
}

void Driver::LogWrite(NvU32 interfaceId, int gpu, NvAPI_Status status, const std::string& text)
{
    SimWriteEntry entry{};
    entry.interfaceId = interfaceId;
    entry.gpu = gpu;
    entry.status = status;
    std::string line = text + " -> " + std::to_string(status);
    // The text is cut to fit the entry's fixed buffer.
    std::snprintf(entry.text, sizeof(entry.text), "%s", line.c_str());
    if (writeLog.size() >= kMaxLogEntries)
        writeLog.pop_front();
    writeLog.push_back(entry);

    // The session's log file, for korvax-simctl; kept to about a megabyte.
    std::string path = SessionDir() + "/writes.log";
    if (m_logFd >= 0) {
        struct stat st
        {
        };
        // Past 1 MiB the file is renamed to writes.log.1, replacing any earlier one, and a new
        // writes.log is opened below.
        if (::fstat(m_logFd, &st) == 0 && st.st_size > kMaxLogFileBytes) {
            ::close(m_logFd);
            m_logFd = -1;
            std::rename(path.c_str(), (path + ".1").c_str());
        } else if (st.st_nlink == 0) {
            // Another process reset the session (korvax-simctl reset): the log starts afresh there.
            ::close(m_logFd);
            m_logFd = -1;
        }
    }
    // The file is opened the first time, after a rotation, or after a reset. O_APPEND puts each
    // single write at the file's end even while other processes are writing to it.
    if (m_logFd < 0)
        m_logFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_logFd >= 0) {
        // The process id tells apart the processes that share the file.
        std::string fileLine = "[" + std::to_string(::getpid()) + "] " + line + "\n";
        ssize_t written = ::write(m_logFd, fileLine.data(), fileLine.size());
        (void)written; // a full disk only loses log lines
    }
}

// One file per card, so a write costs the same whatever the number of cards.
std::string Driver::StatePath(size_t index)
{
    return SessionDir() + "/card" + std::to_string(index) + ".state";
}

// An out-of-range gpu is ignored, and a failed write goes unreported. The file starts with a
// format line and the scenario key, which LoadState checks before using the rest.
void Driver::SaveState(int gpu)
{
    if (gpu < 0 || static_cast<size_t>(gpu) >= m_cards.size())
        return;
    size_t i = static_cast<size_t>(gpu);
    const CardSettings& s = m_cards[i].Settings();
    std::ostringstream out;
    out << "korvax-simgpu state 1\n";
    out << "scenario " << m_scenario.key << "\n";
    out << "card " << s.gfxDelta << " " << s.memDelta << " " << s.voltDelta << " " << s.powerTarget << " "
        << s.fanPolicy << " " << s.fanManualLevel << "\n";
    for (const PstateModel& p : s.pstates)
        out << "pstate " << p.id << " " << p.gfxKHz << " " << p.memKHz << " " << p.procKHz << " "
            << p.milliVolt << "\n";
    WriteFileAtomically(StatePath(i), out.str());
}

std::string Driver::BiosPath(size_t index)
{
    return SessionDir() + "/card" + std::to_string(index) + ".bios";
}

int Driver::FlashBios(int gpu, const std::string& version, std::string& error)
{
    if (gpu < 0 || static_cast<size_t>(gpu) >= m_cards.size())
        return error = "no GPU " + std::to_string(gpu), 1;
    // The NVAPI_SHORT_STRING_MAX bound keeps the version inside a short string along with its
    // terminator. Without line breaks the file stays three lines, which is the layout LoadState
    // reads.
    if (version.empty() || version.size() >= NVAPI_SHORT_STRING_MAX ||
        version.find_first_of("\r\n") != std::string::npos)
        return error = "a BIOS version has 1 to 63 characters on one line", 1;
    const std::string text = "korvax-simgpu bios 1\nscenario " + m_scenario.key + "\nbios " + version + "\n";
    // The file is written before the card changes, so a failed write leaves the card's BIOS as it
    // was.
    if (!WriteFileAtomically(BiosPath(static_cast<size_t>(gpu)), text))
        return error = "cannot write " + BiosPath(static_cast<size_t>(gpu)), 1;
    m_cards[static_cast<size_t>(gpu)].SetBios(version);
    return 0;
}

// BIOS files are read first, then settings. Each file is used only when its header names this
// scenario's key, so files saved under another scenario are ignored.
void Driver::LoadState()
{
    for (size_t i = 0; i < m_cards.size(); ++i) {
        std::string bios;
        if (ReadFile(BiosPath(i), bios)) {
            const std::string head = "korvax-simgpu bios 1\nscenario " + m_scenario.key + "\nbios ";
            // At least one character must come before the final newline. The version is whatever
            // lies between the header and that newline.
            if (bios.rfind(head, 0) == 0 && bios.size() > head.size() + 1 && bios.back() == '\n')
                m_cards[i].SetBios(bios.substr(head.size(), bios.size() - head.size() - 1));
        }
    }
    for (size_t i = 0; i < m_cards.size(); ++i) {
        std::string text;
        if (!ReadFile(StatePath(i), text))
            continue;
        std::istringstream in(text);
        std::string line;
        if (!std::getline(in, line) || line != "korvax-simgpu state 1")
            continue;
        if (!std::getline(in, line) || line != "scenario " + m_scenario.key)
            continue; // saved for another scenario
        CardSettings s;
        bool card = false, damaged = false;
        // A line that fails to read marks the file damaged, and an empty line counts as one. An
        // unknown tag is ignored.
        while (!damaged && std::getline(in, line)) {
            std::istringstream w(line);
            std::string tag;
            w >> tag;
            if (tag == "card") {
                w >> s.gfxDelta >> s.memDelta >> s.voltDelta >> s.powerTarget >> s.fanPolicy >>
                    s.fanManualLevel;
                card = true;
            } else if (tag == "pstate") {
                PstateModel p;
                w >> p.id >> p.gfxKHz >> p.memKHz >> p.procKHz >> p.milliVolt;
                s.pstates.push_back(p);
            }
            damaged = !w;
        }
        // A damaged file, or one whose table does not fit the card, leaves the card's defaults.
        if (card && !damaged && s.pstates.size() == m_cards[i].Model().pstates.size())
            m_cards[i].Settings() = s;
    }
}

} // namespace sim
