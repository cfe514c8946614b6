// nvflash for the simulated cards: saves a card's BIOS image to a file or writes an image file to
// the card, through the simulated driver of this session (the library beside the program folder,
// or $KORVAX_NVAPI). A written image's version is what the card reports from its next driver start.
#include "driver/api/NvApiRecords.h"
#include "driver/api/SimControl.h"
#include "tools/nvflash/BiosImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Printed to stdout for --help, and to stderr before an argument error or a missing action.
const char* kUsage = "usage: nvflash [--index=N] --save FILE    save the card's BIOS image to FILE\n"
                     "       nvflash [--index=N] [-A] [-4] [-5] [-6] FILE\n"
                     "                                         write the image FILE to the card\n"
                     "       nvflash --list                    list the cards: index, device id, BIOS\n"
                     "  --index=N, -iN  the card to work on (default: the first)\n"
                     "  -A -4 -5 -6     accepted as the real tool's overrides; an image made for another\n"
                     "                  device id is refused all the same\n"
                     "Simulated cards only. KORVAX_NVFLASH_LOG=FILE appends each run's arguments to FILE;\n"
                     "KORVAX_NVFLASH_SECONDS=N makes a save or a write take N seconds, as a real one does.\n";

// A real write takes about a minute; a test may ask for that slowness, one progress line a second.
void TakeTime(const char* what)
{
    const char* env = std::getenv("KORVAX_NVFLASH_SECONDS");
    // Unset or non-numeric gives 0 and no delay.
    const int seconds = env ? std::atoi(env) : 0;
    for (int i = 0; i < seconds; ++i) {
        // Percentages run 0 to below 100: with 4 seconds the lines read 0, 25, 50 and 75.
        std::printf("%s: %d %%\n", what, 100 * i / seconds);
        std::fflush(stdout);
        ::sleep(1);
    }
}

// Returns the exit code so callers can write return Fail(...); OpenCard passes 2 for driver and
// card problems, everything else uses 1.
int Fail(const std::string& what, int code = 1)
{
    std::fprintf(stderr, "nvflash: %s\n", what.c_str());
    return code;
}

// One line per run: every argument in double quotes, '"' and '\' escaped.
void LogArguments(int argc, char** argv)
{
    const char* log = std::getenv("KORVAX_NVFLASH_LOG");
    // An empty value counts as unset, so no log is written.
    if (!log || !*log)
        return;
    std::string line;
    for (int i = 0; i < argc; ++i) {
        // Example: the arguments nvflash and a"b give the line "nvflash" "a\"b".
        line += i ? " \"" : "\"";
        for (const char* c = argv[i]; *c; ++c) {
            if (*c == '"' || *c == '\\')
                line += '\\';
            line += *c;
        }
        line += '"';
    }
    // Opened in append mode for this single line, so runs accumulate in the file.
    std::ofstream(log, std::ios::app) << line << "\n";
}

std::string LibraryPath()
{
    // The environment variable wins over the program's own location.
    if (const char* env = std::getenv("KORVAX_NVAPI"); env && *env)
        return env;
    char exe[4096] = {};
    // readlink adds no terminator, so only the n bytes it returned are used.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    // This tool lives in BIOS/ inside the program folder; the driver beside the program.
    for (int up = 0; up < 2 && path.rfind('/') != std::string::npos; ++up)
        path.erase(path.rfind('/'));
    // An unreadable executable path leaves path empty and falls back to the current folder.
    return (path.empty() ? std::string(".") : path) + "/libkorvax-simgpu.so";
}

// The driver's query function and control table, the chosen card's handle, and its identity and
// BIOS version in image form; the library is opened but never closed here, so the pointers stay
// usable.
struct Card
{
    NvAPI_QueryInterface_t query = nullptr;
    const SimControlApi* control = nullptr;
    NvPhysicalGpuHandle handle = nullptr;
    nvflash::BiosImage image;
};

// Opens the simulated driver and reads the card's identity and BIOS version; 0 or an exit code.
int OpenCard(int index, Card& card, NvU32* cards = nullptr)
{
    const std::string path = LibraryPath();
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    card.query =
        lib ? reinterpret_cast<NvAPI_QueryInterface_t>(::dlsym(lib, kNvApiQueryInterfaceExport)) : nullptr;
    card.control =
        card.query ? static_cast<const SimControlApi*>(card.query(kSimControlInterfaceId)) : nullptr;
    // The control table's version must match the one this tool was built with.
    if (!card.control || card.control->version != kSimControlApiVersion)
        return Fail("no simulated NVIDIA driver at " + path, 2);
    auto init = reinterpret_cast<NvAPI_Initialize_t>(card.query(nvid::Initialize));
    auto enumerate = reinterpret_cast<NvAPI_EnumPhysicalGPUs_t>(card.query(nvid::EnumPhysicalGPUs));
    auto pciIds = reinterpret_cast<NvAPI_GPU_GetPCIIdentifiers_t>(card.query(nvid::GPU_GetPCIIdentifiers));
    auto bios =
        reinterpret_cast<NvAPI_GPU_GetVbiosVersionString_t>(card.query(nvid::GPU_GetVbiosVersionString));
    NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS] = {};
    NvU32 count = 0;
    // All four entry points must exist, initialisation and enumeration must succeed, and there
    // must be at least one card.
    if (!init || !enumerate || !pciIds || !bios || init() != NVAPI_OK ||
        enumerate(handles, &count) != NVAPI_OK || count == 0)
        return Fail("no NVIDIA display adapter found", 2);
    // Set before the index check, so List learns the card count from its first call even when that
    // call fails on the index.
    if (cards)
        *cards = count;
    if (index < 0 || static_cast<NvU32>(index) >= count)
        return Fail("no display adapter with index " + std::to_string(index), 2);
    card.handle = handles[index];
    NvU32 device = 0, subSystem = 0, revision = 0, extDevice = 0;
    NvAPI_ShortString version = {};
    if (pciIds(card.handle, &device, &subSystem, &revision, &extDevice) != NVAPI_OK ||
        bios(card.handle, version) != NVAPI_OK)
        return Fail("cannot read the display adapter", 2);
    // The subsystem word is split: its low half becomes subVendorId, its high half subSystemId.
    card.image.vendorId = static_cast<std::uint16_t>(device & 0xFFFF);
    card.image.deviceId = static_cast<std::uint16_t>(extDevice & 0xFFFF);
    card.image.subVendorId = static_cast<std::uint16_t>(subSystem & 0xFFFF);
    card.image.subSystemId = static_cast<std::uint16_t>(subSystem >> 16);
    // Bounded by the buffer size, so a version string without a NUL still yields at most that many
    // characters.
    card.image.version.assign(version, strnlen(version, sizeof(version)));
    return 0;
}

// The file is built from the card's identity and reported version alone, so saving the same card
// twice gives the same bytes.
int Save(const Card& card, const std::string& file)
{
    TakeTime("Reading");
    const std::string bytes = nvflash::EncodeImage(card.image);
    // Truncate so a longer existing file leaves no trailing bytes, which DecodeImage would reject.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
        return Fail("cannot write " + file);
    std::printf("Saving of image completed.\n");
    return 0;
}

int Flash(const Card& card, int index, const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail("cannot open " + file);
    std::stringstream bytes;
    bytes << in.rdbuf();
    nvflash::BiosImage image;
    std::string error;
    if (!nvflash::DecodeImage(bytes.str(), image, error))
        return Fail(error);
    // Only the device id is compared; vendor and subsystem ids may differ, and -A, -4, -5 and -6
    // change nothing here.
    if (image.deviceId != card.image.deviceId) {
        char what[128];
        std::snprintf(what, sizeof(what), "the image is for device %04X, the display adapter is %04X",
                      image.deviceId, card.image.deviceId);
        return Fail(what);
    }
    TakeTime("Writing");
    char reason[256] = {};
    // Example: writing version 1.2 to card 0 sends "flash-bios 0 1.2"; sessionCommand fills reason
    // when it returns nonzero.
    const std::string command = "flash-bios " + std::to_string(index) + " " + image.version;
    if (card.control->sessionCommand(command.c_str(), reason) != 0)
        return Fail(reason);
    std::printf("Update successful.\n");
    return 0;
}

// Every card of the session, one line each: "INDEX DEVICE-ID BIOS-VERSION", so a test can see which
// card a write reached.
int List()
{
    NvU32 cards = 0;
    // The index == 0 term runs the first pass while cards is still 0; that call sets cards, so
    // with 3 cards the lines are 0, 1 and 2.
    for (NvU32 index = 0; index == 0 || index < cards; ++index) {
        Card card;
        // Each card reopens the driver; any failure stops the list with OpenCard's exit code.
        if (int rc = OpenCard(static_cast<int>(index), card, &cards))
            return rc;
        std::printf("%u %04X %s\n", index, card.image.deviceId, card.image.version.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Logged before parsing, so runs with bad arguments are recorded too.
    LogArguments(argc, argv);
    std::string saveFile, flashFile;
    bool save = false;
    int index = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help and list act at once, but only if no earlier argument was rejected first.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--list" || a == "-a") {
            return List();
        }
        // A --save with no following argument falls through to the dash check below and is
        // reported as unexpected.
        if ((a == "--save" || a == "-b") && i + 1 < argc) {
            save = true;
            saveFile = argv[++i];
        } else if (a.rfind("--index=", 0) == 0 || (a.rfind("-i", 0) == 0 && a.size() > 2)) {
            // Skips "--index=" (8 characters) or "-i" (2).
            const std::string n = a.substr(a[1] == '-' ? 8 : 2);
            char* end = nullptr;
            const long v = std::strtol(n.c_str(), &end, 10);
            // The upper bound matches the handle array OpenCard fills.
            if (n.empty() || *end || v < 0 || v >= NVAPI_MAX_PHYSICAL_GPUS)
                return Fail("bad adapter index '" + n + "'");
            index = static_cast<int>(v);
        } else if (a == "-A" || a == "-4" || a == "-5" || a == "-6") {
            // The real tool's overrides; nothing here depends on them.
        } else if (!a.empty() && a[0] != '-' && flashFile.empty()) {
            flashFile = a;
        } else {
            std::fputs(kUsage, stderr);
            return Fail("unexpected argument '" + a + "'");
        }
    }
    // Exactly one action is allowed: both or neither print usage and fail.
    if (save == !flashFile.empty()) {
        std::fputs(kUsage, stderr);
        return Fail(save ? "--save and an image to write are exclusive" : "nothing to do");
    }
    Card card;
    if (int rc = OpenCard(index, card))
        return rc;
    return save ? Save(card, saveFile) : Flash(card, index, flashFile);
}
