// A test double of NVIDIA's management library, built from our own declarations: it answers from a
// scenario file ($KORVAX_NVML_SCENARIO, read at each first nvmlInit_v2) and appends every write, with
// its arguments and result, to a log ($KORVAX_NVML_LOG or the scenario's "log" line). With
// $KORVAX_NVML_CALLS set, every call of the library, read or write, appends its function's name as
// one line to that file, so a test or a benchmark counts what the driver asks of the card. Built
// once per driver generation: KORVAX_NVML_DOUBLE_LEVEL leaves out the functions older drivers lack.
//
// Scenario lines (one card block per "card"; "copies N" repeats the block before it):
//   driver 580.95.05 | log PATH | init-fails CODE | refuse-writes | offsets-read-zero
//   unsupported FUNCTION | fail FUNCTION CODE
//   card | name TEXT | pci DEVICEWORD SUBSYSWORD | vbios TEXT | memory-mb N | bus-width N | cores N
//   pstate ID gfx MIN MAX mem MIN MAX | current ID | base GFX MEM | temperature C
//   gfx-offset VALUE MIN MAX STEP | mem-offset VALUE MIN MAX STEP
//   fans COUNT SPEED MIN MAX | power DEFAULT MIN MAX LIMIT   (milliwatts)
#include "driver/nvml/NvmlApi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef KORVAX_NVML_DOUBLE_LEVEL
// At this default every function in the file is built. The #if blocks below leave groups out below
// 510, 515 and 555.
#define KORVAX_NVML_DOUBLE_LEVEL 555
#endif

// extern "C" keeps the names unmangled, so the loader finds them under their NVML names. Default
// visibility exports them even when the build hides symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A clock offset in MHz and its allowed range. step is the card's granularity, and SetOffset
// treats anything below 1 as 1.
struct OffsetModel
{
    int value = 0, min = 0, max = 0, step = 1;
};

// Graphics and memory clock ranges in MHz for one pstate id.
struct Pstate
{
    int id = 0;
    unsigned int gfxMin = 0, gfxMax = 0, memMin = 0, memMax = 0;
};

// One simulated card. Any field the scenario leaves out keeps the default shown here or the one
// set by DefaultCard.
struct Card
{
    std::string name = "NVIDIA GeForce RTX 4070", vbios = "95.04.5F.00.AB";
    unsigned int pciDevice = 0x278610DE, pciSubsys = 0x16F21458;
    unsigned long long memoryMb = 12282;
    unsigned int busWidth = 192, cores = 5888;
    std::vector<Pstate> pstates;
    bool ownPstates = false; // the scenario gave its own table
    // Id of the pstate whose clocks CurrentClock reports.
    int current = 0;
    unsigned int baseGfx = 0, baseMem = 0;
    unsigned int temperature = 45;
    // CurrentClock adds the graphics offset whole and the memory offset halved, and only in P0.
    OffsetModel gfx, mem;
    // Fan count, the allowed percent range, and the speed that Load and the default-speed write
    // restore.
    unsigned int fans = 1, fanMin = 30, fanMax = 100, fanDefault = 30;
    // One speed per fan, sized from fans by Load.
    std::vector<unsigned int> fanSpeed;
    // Per fan: true after a manual speed write, false after Load or a default-speed write.
    std::vector<bool> fanManual;
    unsigned int powerDefault = 200000, powerMin = 100000, powerMax = 220000, powerLimit = 200000;
};

// All of the library's state, kept in one global so Load can reset it with a single assignment.
struct State
{
    // Number of nvmlInit_v2 calls not yet matched by nvmlShutdown. At 0, Fault refuses everything
    // but init, and the next init reloads the scenario.
    int initCount = 0;
    std::string driver = "580.95.05";
    std::string log;
    // When nonzero, every nvmlInit_v2 returns this code and leaves the library uninitialised.
    int initFails = 0;
    bool refuseWrites = false, offsetsReadZero = false;
    // Maps a function name to a forced return code. Fault checks it before a function does its own
    // work.
    std::map<std::string, int> faults;
    // A device handle is the address of one of these elements, and CardOf checks it against them.
    std::vector<Card> cards;
} g;

// The default table is P0, P2 and P8, with base clocks of 1920 and 10501 MHz. Graphics offsets
// move in 1 MHz steps from -1000 to 1000, and memory offsets in 2 MHz steps from -2000 to 6000.
Card DefaultCard()
{
    Card c;
    c.pstates = {{0, 210, 2760, 405, 10501}, {2, 210, 2400, 405, 10001}, {8, 210, 1200, 405, 405}};
    c.baseGfx = 1920, c.baseMem = 10501;
    c.gfx = {0, -1000, 1000, 1};
    c.mem = {0, -2000, 6000, 2};
    return c;
}

// Resets all state and reads the scenario line by line. A card key is applied to the most recent
// card, and one that comes before any "card" line is ignored.
void Load()
{
    // This drops the previous scenario's cards, faults and settings, and initCount is then set to
    // 1 for the init that called Load.
    g = State();
    g.initCount = 1;
    const char* path = std::getenv("KORVAX_NVML_SCENARIO");
    // An unset variable opens "", which fails, so the loop reads no lines.
    std::ifstream in(path ? path : "");
    std::string line;
    Card* card = nullptr;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        // Blank lines and lines starting with # are skipped.
        if (!(s >> key) || key[0] == '#')
            continue;
        if (key == "driver")
            s >> g.driver;
        else if (key == "log")
            s >> g.log;
        else if (key == "init-fails")
            s >> g.initFails;
        else if (key == "refuse-writes")
            g.refuseWrites = true;
        else if (key == "offsets-read-zero")
            g.offsetsReadZero = true;
        else if (key == "unsupported") {
            std::string fn;
            s >> fn;
            g.faults[fn] = NVML_ERROR_NOT_SUPPORTED;
        } else if (key == "fail") {
            std::string fn;
            // A fail line without a code forces NVML_ERROR_UNKNOWN.
            int code = NVML_ERROR_UNKNOWN;
            s >> fn >> code;
            g.faults[fn] = code;
        } else if (key == "card") {
            g.cards.push_back(DefaultCard());
            card = &g.cards.back();
        } else if (key == "copies" && card) {
            int n = 0;
            s >> n;
            // The block is copied first, because push_back may reallocate and leave card dangling.
            // "copies 3" after one card gives four equal cards, and card moves to the last one, so
            // later lines change only that copy.
            Card copy = *card;
            for (int i = 0; i < n; ++i)
                g.cards.push_back(copy);
            card = &g.cards.back();
        } else if (!card) {
            // Card keys that come before any "card" line are dropped.
            continue;
        } else if (key == "name" || key == "vbios") {
            std::string rest;
            // Name and vbios take the rest of the line, inner spaces included.
            std::getline(s >> std::ws, rest);
            (key == "name" ? card->name : card->vbios) = rest;
        } else if (key == "pci")
            s >> std::hex >> card->pciDevice >> card->pciSubsys;
        else if (key == "memory-mb")
            s >> card->memoryMb;
        else if (key == "bus-width")
            s >> card->busWidth;
        else if (key == "cores")
            s >> card->cores;
        else if (key == "pstate") {
            // The default table is replaced by the scenario's own table when the first pstate line
            // arrives.
            if (!card->ownPstates)
                card->pstates.clear(); // the first pstate line replaces the default table
            card->ownPstates = true;
            Pstate p;
            std::string word;
            // The literal words gfx and mem are read into word and discarded.
            s >> p.id >> word >> p.gfxMin >> p.gfxMax >> word >> p.memMin >> p.memMax;
            card->pstates.push_back(p);
        } else if (key == "current")
            s >> card->current;
        else if (key == "base")
            s >> card->baseGfx >> card->baseMem;
        else if (key == "temperature")
            s >> card->temperature;
        else if (key == "gfx-offset" || key == "mem-offset") {
            // Both offset keys share one parser: value, min, max and step.
            OffsetModel& o = key == "gfx-offset" ? card->gfx : card->mem;
            s >> o.value >> o.min >> o.max >> o.step;
        } else if (key == "fans")
            s >> card->fans >> card->fanDefault >> card->fanMin >> card->fanMax;
        else if (key == "power")
            s >> card->powerDefault >> card->powerMin >> card->powerMax >> card->powerLimit;
    }
    // With no scenario path at all, there is one default card. A path without card lines gives no
    // cards.
    if (!path || !*path)
        g.cards.push_back(DefaultCard());
    for (Card& c : g.cards) {
        // Every fan starts at its default speed under automatic control, after all copies exist.
        c.fanSpeed.assign(c.fans, c.fanDefault);
        c.fanManual.assign(c.fans, false);
    }
    // The environment's log path wins over a scenario "log" line.
    if (const char* log = std::getenv("KORVAX_NVML_LOG"); log && *log)
        g.log = log;
}

// One line per call in $KORVAX_NVML_CALLS, written through at once; the file stays open while the
// variable names it.
void CountCall(const char* fn)
{
    // Plain storage, nothing to destroy or free: the driver's exit handlers still shut the library
    // down after static destructors ran, and a test unloads and loads the library again.
    static char openPath[4096];
    // Kept open across calls. openPath records which path it was opened for.
    static FILE* calls = nullptr;
    const char* env = std::getenv("KORVAX_NVML_CALLS");
    // A path too long for openPath is treated as unset, so the strcpy below always fits.
    const char* path = env && std::strlen(env) < sizeof(openPath) ? env : "";
    // The file is reopened only when the variable differs from the last call. An emptied variable
    // closes the file.
    if (std::strcmp(path, openPath) != 0) {
        if (calls)
            std::fclose(calls);
        calls = *path ? std::fopen(path, "a") : nullptr;
        std::strcpy(openPath, path);
    }
    if (calls) {
        std::fprintf(calls, "%s\n", fn);
        // Flushed after each line, so a reader sees every call even if the file is never closed.
        std::fflush(calls);
    }
}

// Each read and write calls this first. It counts the call, returns NVML_ERROR_UNINITIALIZED for
// anything but init while the count is 0, and otherwise returns the scenario's forced code or
// NVML_SUCCESS.
nvmlReturn_t Fault(const char* fn)
{
    CountCall(fn);
    if (g.initCount == 0 && std::strcmp(fn, "nvmlInit_v2") != 0)
        return NVML_ERROR_UNINITIALIZED;
    auto it = g.faults.find(fn);
    return it == g.faults.end() ? NVML_SUCCESS : it->second;
}

// A handle counts only if it is the address of one of the current cards. Anything else yields
// null.
Card* CardOf(nvmlDevice_t device)
{
    Card* c = reinterpret_cast<Card*>(device);
    for (Card& card : g.cards)
        if (&card == c)
            return c;
    return nullptr;
}

// The card's position in g.cards. It is used as the log's gpu number and to form the PCI bus.
int IndexOf(const Card* c)
{
    return static_cast<int>(c - g.cards.data());
}

// Every write: faults first, then the lack of rights, then the write's own checks; one log line.
template <typename Apply>
nvmlReturn_t Write(const char* fn, nvmlDevice_t device, const std::string& args, Apply apply)
{
    // Looked up before the checks so the log line names the card even when a fault or refusal
    // stops the write.
    Card* c = CardOf(device);
    nvmlReturn_t r = Fault(fn);
    if (r == NVML_SUCCESS && !c)
        r = NVML_ERROR_INVALID_ARGUMENT;
    // Order of checks: forced faults, then an unknown handle, then the refuse-writes permission
    // error, and only then the write's own range checks.
    if (r == NVML_SUCCESS && g.refuseWrites)
        r = NVML_ERROR_NO_PERMISSION;
    if (r == NVML_SUCCESS)
        r = apply(*c);
    // Each write is logged once, whatever its result. If the log file cannot be opened, the line
    // is dropped.
    if (!g.log.empty()) {
        if (FILE* f = std::fopen(g.log.c_str(), "a")) {
            // The gpu is -1 when the handle matched no card. An example line is
            // "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=60 -> 0".
            std::fprintf(f, "%s gpu=%d %s -> %d\n", fn, c ? IndexOf(c) : -1, args.c_str(), r);
            std::fclose(f);
        }
    }
    return r;
}

// A read: faults first, then a known card and an output pointer.
#define KORVAX_READ(fn, device, ptr)                                                                         \
    if (nvmlReturn_t f = Fault(fn))                                                                          \
        return f;                                                                                            \
    Card* c = CardOf(device);                                                                                \
    if (!c || !(ptr))                                                                                        \
        return NVML_ERROR_INVALID_ARGUMENT;

// Returns the first pstate with this id, or null.
const Pstate* FindPstate(const Card& c, int id)
{
    for (const Pstate& p : c.pstates)
        if (p.id == id)
            return &p;
    return nullptr;
}

// There must be room for the text and its terminator. "580.95.05" needs a length of at least 10,
// or the call returns NVML_ERROR_INSUFFICIENT_SIZE and writes nothing.
nvmlReturn_t CopyText(const std::string& text, char* out, unsigned int length)
{
    if (text.size() + 1 > length)
        return NVML_ERROR_INSUFFICIENT_SIZE;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return NVML_SUCCESS;
}

// With offsets-read-zero set, reads show 0 while the stored value stays as it is.
[[maybe_unused]] int ReadOffset(const OffsetModel& o)
{
    return g.offsetsReadZero ? 0 : o.value;
}

// The requested value is range-checked first, then truncated toward zero to the step. With a
// memory step of 2, 201 stores 200 and -201 stores -200.
[[maybe_unused]] nvmlReturn_t SetOffset(OffsetModel& o, int value)
{
    if (value < o.min || value > o.max)
        return NVML_ERROR_INVALID_ARGUMENT;
    int step = std::max(1, o.step);
    o.value = value / step * step; // the card moves in its own steps
    return NVML_SUCCESS;
}

// Reports the current pstate's maximum clock, and only P0 adds the offset. On the default card, P0
// graphics 2760 with +100 reads 2860, and memory 10501 with +200 reads 10601. A missing pstate or
// a negative sum reads 0.
unsigned int CurrentClock(const Card& c, nvmlClockType_t type)
{
    const Pstate* p = FindPstate(c, c.current);
    if (!p)
        return 0;
    long long mhz = type == NVML_CLOCK_MEM ? p->memMax : p->gfxMax;
    if (c.current == 0)
        mhz += type == NVML_CLOCK_MEM ? c.mem.value / 2 : c.gfx.value;
    return static_cast<unsigned int>(std::max(0LL, mhz));
}

} // namespace

// The first call loads the scenario, and later calls only add to the count. With init-fails set,
// the count drops back to 0 and that code is returned, so the next call reloads.
EXPORT nvmlReturn_t nvmlInit_v2()
{
    CountCall("nvmlInit_v2");
    if (g.initCount == 0)
        Load();
    else
        ++g.initCount;
    if (g.initFails) {
        int code = g.initFails;
        g.initCount = 0;
        return code;
    }
    return NVML_SUCCESS;
}

// Each shutdown undoes one init. The state is kept until an init arrives after the count has
// reached 0.
EXPORT nvmlReturn_t nvmlShutdown()
{
    CountCall("nvmlShutdown");
    if (g.initCount == 0)
        return NVML_ERROR_UNINITIALIZED;
    --g.initCount;
    return NVML_SUCCESS;
}

// Every code gets the same text.
EXPORT const char* nvmlErrorString(nvmlReturn_t)
{
    return "Double error";
}

EXPORT nvmlReturn_t nvmlSystemGetDriverVersion(char* version, unsigned int length)
{
    if (nvmlReturn_t f = Fault("nvmlSystemGetDriverVersion"))
        return f;
    if (!version)
        return NVML_ERROR_INVALID_ARGUMENT;
    return CopyText(g.driver, version, length);
}

EXPORT nvmlReturn_t nvmlDeviceGetCount_v2(unsigned int* count)
{
    if (nvmlReturn_t f = Fault("nvmlDeviceGetCount_v2"))
        return f;
    if (!count)
        return NVML_ERROR_INVALID_ARGUMENT;
    *count = static_cast<unsigned int>(g.cards.size());
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetHandleByIndex_v2(unsigned int index, nvmlDevice_t* device)
{
    if (nvmlReturn_t f = Fault("nvmlDeviceGetHandleByIndex_v2"))
        return f;
    if (!device || index >= g.cards.size())
        return NVML_ERROR_INVALID_ARGUMENT;
    *device = reinterpret_cast<nvmlDevice_t>(&g.cards[index]);
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetName(nvmlDevice_t device, char* name, unsigned int length)
{
    KORVAX_READ("nvmlDeviceGetName", device, name);
    return CopyText(c->name, name, length);
}

EXPORT nvmlReturn_t nvmlDeviceGetVbiosVersion(nvmlDevice_t device, char* version, unsigned int length)
{
    KORVAX_READ("nvmlDeviceGetVbiosVersion", device, version);
    return CopyText(c->vbios, version, length);
}

EXPORT nvmlReturn_t nvmlDeviceGetPciInfo_v3(nvmlDevice_t device, nvmlPciInfo_t* pci)
{
    KORVAX_READ("nvmlDeviceGetPciInfo_v3", device, pci);
    *pci = nvmlPciInfo_t{};
    // The bus is the index + 1, so the first card is on bus 01 with busId "00000000:01:00.0".
    pci->bus = static_cast<unsigned int>(IndexOf(c) + 1);
    pci->pciDeviceId = c->pciDevice;
    pci->pciSubSystemId = c->pciSubsys;
    std::snprintf(pci->busId, sizeof(pci->busId), "00000000:%02X:00.0", pci->bus & 0xFF);
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetMemoryInfo(nvmlDevice_t device, nvmlMemory_t* memory)
{
    KORVAX_READ("nvmlDeviceGetMemoryInfo", device, memory);
    // MiB converted to bytes. Used memory is always a tenth of the total.
    memory->total = c->memoryMb * 1024 * 1024;
    memory->used = memory->total / 10;
    memory->free = memory->total - memory->used;
    return NVML_SUCCESS;
}

#if KORVAX_NVML_DOUBLE_LEVEL >= 510
EXPORT nvmlReturn_t nvmlDeviceGetMemoryBusWidth(nvmlDevice_t device, unsigned int* busWidth)
{
    KORVAX_READ("nvmlDeviceGetMemoryBusWidth", device, busWidth);
    *busWidth = c->busWidth;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetNumGpuCores(nvmlDevice_t device, unsigned int* numCores)
{
    KORVAX_READ("nvmlDeviceGetNumGpuCores", device, numCores);
    *numCores = c->cores;
    return NVML_SUCCESS;
}
#endif

EXPORT nvmlReturn_t nvmlDeviceGetClockInfo(nvmlDevice_t device, nvmlClockType_t type, unsigned int* mhz)
{
    KORVAX_READ("nvmlDeviceGetClockInfo", device, mhz);
    *mhz = CurrentClock(*c, type);
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetMaxClockInfo(nvmlDevice_t device, nvmlClockType_t type, unsigned int* mhz)
{
    KORVAX_READ("nvmlDeviceGetMaxClockInfo", device, mhz);
    const Pstate* p = FindPstate(*c, 0);
    *mhz = !p ? 0 : type == NVML_CLOCK_MEM ? p->memMax : p->gfxMax;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetDefaultApplicationsClock(nvmlDevice_t device, nvmlClockType_t type,
                                                          unsigned int* mhz)
{
    KORVAX_READ("nvmlDeviceGetDefaultApplicationsClock", device, mhz);
    // A base graphics clock of 0 means the card reports no default applications clock.
    if (!c->baseGfx)
        return NVML_ERROR_NOT_SUPPORTED;
    *mhz = type == NVML_CLOCK_MEM ? c->baseMem : c->baseGfx;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetPerformanceState(nvmlDevice_t device, nvmlPstates_t* pstate)
{
    KORVAX_READ("nvmlDeviceGetPerformanceState", device, pstate);
    *pstate = c->current;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetTemperature(nvmlDevice_t device, nvmlTemperatureSensors_t,
                                             unsigned int* celsius)
{
    KORVAX_READ("nvmlDeviceGetTemperature", device, celsius);
    *celsius = c->temperature;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetNumFans(nvmlDevice_t device, unsigned int* count)
{
    KORVAX_READ("nvmlDeviceGetNumFans", device, count);
    *count = c->fans;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetFanSpeed_v2(nvmlDevice_t device, unsigned int fan, unsigned int* percent)
{
    KORVAX_READ("nvmlDeviceGetFanSpeed_v2", device, percent);
    if (fan >= c->fans)
        return NVML_ERROR_INVALID_ARGUMENT;
    *percent = c->fanSpeed[fan];
    return NVML_SUCCESS;
}

#if KORVAX_NVML_DOUBLE_LEVEL >= 515
EXPORT nvmlReturn_t nvmlDeviceGetMinMaxFanSpeed(nvmlDevice_t device, unsigned int* minPercent,
                                                unsigned int* maxPercent)
{
    // The pointer test gets both pointers at once, so a null in either gives
    // NVML_ERROR_INVALID_ARGUMENT.
    KORVAX_READ("nvmlDeviceGetMinMaxFanSpeed", device, minPercent && maxPercent);
    *minPercent = c->fanMin;
    *maxPercent = c->fanMax;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetFanControlPolicy_v2(nvmlDevice_t device, unsigned int fan,
                                                     nvmlFanControlPolicy_t* policy)
{
    KORVAX_READ("nvmlDeviceGetFanControlPolicy_v2", device, policy);
    if (fan >= c->fans)
        return NVML_ERROR_INVALID_ARGUMENT;
    *policy = c->fanManual[fan] ? NVML_FAN_POLICY_MANUAL : NVML_FAN_POLICY_TEMPERATURE_CONTINOUS_SW;
    return NVML_SUCCESS;
}

// An unknown fan or a speed outside [fanMin, fanMax] is refused. A write that succeeds puts the
// fan under manual control.
EXPORT nvmlReturn_t nvmlDeviceSetFanSpeed_v2(nvmlDevice_t device, unsigned int fan, unsigned int percent)
{
    return Write("nvmlDeviceSetFanSpeed_v2", device,
                 "fan=" + std::to_string(fan) + " speed=" + std::to_string(percent), [&](Card& c) {
                     if (fan >= c.fans || percent < c.fanMin || percent > c.fanMax)
                         return NVML_ERROR_INVALID_ARGUMENT;
                     c.fanSpeed[fan] = percent;
                     c.fanManual[fan] = true;
                     return NVML_SUCCESS;
                 });
}

// Returns the fan to its default speed and to automatic control.
EXPORT nvmlReturn_t nvmlDeviceSetDefaultFanSpeed_v2(nvmlDevice_t device, unsigned int fan)
{
    return Write("nvmlDeviceSetDefaultFanSpeed_v2", device, "fan=" + std::to_string(fan), [&](Card& c) {
        if (fan >= c.fans)
            return NVML_ERROR_INVALID_ARGUMENT;
        c.fanSpeed[fan] = c.fanDefault;
        c.fanManual[fan] = false;
        return NVML_SUCCESS;
    });
}

// Fills the whole buffer: the card's pstate ids first, then NVML_PSTATE_UNKNOWN in the remaining
// slots. A buffer smaller than the table is refused.
EXPORT nvmlReturn_t nvmlDeviceGetSupportedPerformanceStates(nvmlDevice_t device, nvmlPstates_t* pstates,
                                                            unsigned int size)
{
    KORVAX_READ("nvmlDeviceGetSupportedPerformanceStates", device, pstates);
    if (size < c->pstates.size())
        return NVML_ERROR_INSUFFICIENT_SIZE;
    for (unsigned int i = 0; i < size; ++i)
        pstates[i] = i < c->pstates.size() ? c->pstates[i].id : NVML_PSTATE_UNKNOWN;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetMinMaxClockOfPState(nvmlDevice_t device, nvmlClockType_t type,
                                                     nvmlPstates_t pstate, unsigned int* minMHz,
                                                     unsigned int* maxMHz)
{
    KORVAX_READ("nvmlDeviceGetMinMaxClockOfPState", device, minMHz && maxMHz);
    // Only ids in the card's table are accepted. The default card answers for 0, 2 and 8.
    const Pstate* p = FindPstate(*c, pstate);
    if (!p)
        return NVML_ERROR_INVALID_ARGUMENT;
    *minMHz = type == NVML_CLOCK_MEM ? p->memMin : p->gfxMin;
    *maxMHz = type == NVML_CLOCK_MEM ? p->memMax : p->gfxMax;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetGpcClkVfOffset(nvmlDevice_t device, int* offset)
{
    KORVAX_READ("nvmlDeviceGetGpcClkVfOffset", device, offset);
    *offset = ReadOffset(c->gfx);
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetMemClkVfOffset(nvmlDevice_t device, int* offset)
{
    KORVAX_READ("nvmlDeviceGetMemClkVfOffset", device, offset);
    *offset = ReadOffset(c->mem);
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetGpcClkMinMaxVfOffset(nvmlDevice_t device, int* min, int* max)
{
    KORVAX_READ("nvmlDeviceGetGpcClkMinMaxVfOffset", device, min && max);
    *min = c->gfx.min, *max = c->gfx.max;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetMemClkMinMaxVfOffset(nvmlDevice_t device, int* min, int* max)
{
    KORVAX_READ("nvmlDeviceGetMemClkMinMaxVfOffset", device, min && max);
    *min = c->mem.min, *max = c->mem.max;
    return NVML_SUCCESS;
}

// Stores the graphics offset through SetOffset's range check and step rounding.
EXPORT nvmlReturn_t nvmlDeviceSetGpcClkVfOffset(nvmlDevice_t device, int offset)
{
    return Write("nvmlDeviceSetGpcClkVfOffset", device, "offset=" + std::to_string(offset),
                 [&](Card& c) { return SetOffset(c.gfx, offset); });
}

EXPORT nvmlReturn_t nvmlDeviceSetMemClkVfOffset(nvmlDevice_t device, int offset)
{
    return Write("nvmlDeviceSetMemClkVfOffset", device, "offset=" + std::to_string(offset),
                 [&](Card& c) { return SetOffset(c.mem, offset); });
}
#endif

#if KORVAX_NVML_DOUBLE_LEVEL >= 555
EXPORT nvmlReturn_t nvmlDeviceGetClockOffsets(nvmlDevice_t device, nvmlClockOffset_t* info)
{
    KORVAX_READ("nvmlDeviceGetClockOffsets", device, info);
    // Only the v1 record layout is accepted.
    if (info->version != nvmlClockOffset_v1)
        return NVML_ERROR_ARGUMENT_VERSION_MISMATCH;
    // Only P0, and only the graphics or memory clock, can be asked for.
    if (info->pstate != NVML_PSTATE_0 || (info->type != NVML_CLOCK_GRAPHICS && info->type != NVML_CLOCK_MEM))
        return NVML_ERROR_INVALID_ARGUMENT;
    const OffsetModel& o = info->type == NVML_CLOCK_MEM ? c->mem : c->gfx;
    info->clockOffsetMHz = ReadOffset(o);
    info->minClockOffsetMHz = o.min;
    info->maxClockOffsetMHz = o.max;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceSetClockOffsets(nvmlDevice_t device, nvmlClockOffset_t* info)
{
    // The arguments are built before Write, so a null record is still logged, as "null". For the
    // version, only the top byte is logged.
    std::string args = info ? "ver=" + std::to_string(info->version >> 24) +
                                  " type=" + std::to_string(info->type) +
                                  " pstate=" + std::to_string(info->pstate) +
                                  " offset=" + std::to_string(info->clockOffsetMHz)
                            : "null";
    return Write("nvmlDeviceSetClockOffsets", device, args, [&](Card& c) {
        // A null record is checked inside the write, so forced faults, an unknown card and refused
        // writes take precedence over it.
        if (!info || info->version != nvmlClockOffset_v1)
            return info ? NVML_ERROR_ARGUMENT_VERSION_MISMATCH : NVML_ERROR_INVALID_ARGUMENT;
        if (info->pstate != NVML_PSTATE_0 ||
            (info->type != NVML_CLOCK_GRAPHICS && info->type != NVML_CLOCK_MEM))
            return NVML_ERROR_INVALID_ARGUMENT;
        return SetOffset(info->type == NVML_CLOCK_MEM ? c.mem : c.gfx, info->clockOffsetMHz);
    });
}
#endif

EXPORT nvmlReturn_t nvmlDeviceGetPowerManagementLimitConstraints(nvmlDevice_t device,
                                                                 unsigned int* minMilliWatt,
                                                                 unsigned int* maxMilliWatt)
{
    KORVAX_READ("nvmlDeviceGetPowerManagementLimitConstraints", device, minMilliWatt && maxMilliWatt);
    *minMilliWatt = c->powerMin, *maxMilliWatt = c->powerMax;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetPowerManagementDefaultLimit(nvmlDevice_t device, unsigned int* milliWatt)
{
    KORVAX_READ("nvmlDeviceGetPowerManagementDefaultLimit", device, milliWatt);
    *milliWatt = c->powerDefault;
    return NVML_SUCCESS;
}

EXPORT nvmlReturn_t nvmlDeviceGetPowerManagementLimit(nvmlDevice_t device, unsigned int* milliWatt)
{
    KORVAX_READ("nvmlDeviceGetPowerManagementLimit", device, milliWatt);
    *milliWatt = c->powerLimit;
    return NVML_SUCCESS;
}

// The limit must lie within [powerMin, powerMax], which is 100000 to 220000 mW on the default
// card.
EXPORT nvmlReturn_t nvmlDeviceSetPowerManagementLimit(nvmlDevice_t device, unsigned int milliWatt)
{
    return Write("nvmlDeviceSetPowerManagementLimit", device, "limit=" + std::to_string(milliWatt),
                 [&](Card& c) {
                     if (milliWatt < c.powerMin || milliWatt > c.powerMax)
                         return NVML_ERROR_INVALID_ARGUMENT;
                     c.powerLimit = milliWatt;
                     return NVML_SUCCESS;
                 });
}
