// The bridge's state: NVML opened and initialised, the GPUs it found, the offsets applied this
// session; and the one export that maps interface ids to the entries of each area.
#include "driver/nvml/NvmlBridge.h"

#include "driver/nvml/HelperClient.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace nvml {
namespace {

// Used when KORVAX_NVML is unset or empty; the bare soname leaves the search to the dynamic
// loader.
constexpr const char* kNvmlLibrary = "libnvidia-ml.so.1";
// A file name inside XDG_RUNTIME_DIR; SessionPath joins the two.
constexpr const char* kSessionFile = "korvax-nvml-offsets";

// The session file, in the runtime folder when there is a usable one; empty otherwise.
std::string SessionPath()
{
    // An unset or empty variable, a failed stat or a path that is not a directory all give "".
    // With "", LoadApplied reads nothing, SaveApplied writes nothing and AppliedStamp returns "".
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat st = {};
    if (!dir || !*dir || ::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    // For example, dir "/tmp/rt" gives "/tmp/rt/korvax-nvml-offsets".
    return std::string(dir) + "/" + kSessionFile;
}

// What the user reads when NVML does not start: its cause, in NVML's terms, and the remedy.
std::string StartProblemText(const Library& lib, nvmlReturn_t result)
{
    // Only these two codes get a tailored remedy; every other code falls through to NVML's own
    // wording.
    switch (result) {
    case NVML_ERROR_DRIVER_NOT_LOADED:
        return "NVML says no NVIDIA driver is running: install NVIDIA's driver (Debian: nvidia-driver, "
               "from non-free) and restart, or load its kernel module (modprobe nvidia)";
    case NVML_ERROR_NO_PERMISSION:
        return "NVML may not open the NVIDIA devices (/dev/nvidia*): check their permissions";
    default:
        break;
    }
    // The error-string function may be absent from the library, or may return an empty string.
    // Then the number is shown instead, e.g. 999 gives "NVML did not start (error 999): ...".
    const char* text = lib.nvmlErrorString ? lib.nvmlErrorString(result) : nullptr;
    return "NVML did not start (" + std::string(text && *text ? text : "error " + std::to_string(result)) +
           "): reinstall NVIDIA's driver, or restart after a driver update";
}

// Handles are addresses inside these arrays: unique, never null, and easy to check.
char g_gpuTokens[NVAPI_MAX_PHYSICAL_GPUS];
// Its address is the only display handle; IsDisplay compares addresses and never reads the byte.
char g_displayToken;

} // namespace

// Function-local static, built on first call; the private constructor makes this the only
// instance.
Bridge& Bridge::Instance()
{
    static Bridge bridge;
    return bridge;
}

// Runs at static teardown; it shuts NVML down only after a completed Initialize, and only when the
// library provided the shutdown function.
Bridge::~Bridge()
{
    if (m_bInitialized && m_lib.nvmlShutdown)
        m_lib.nvmlShutdown();
}

NvAPI_Status Bridge::Initialize()
{
    if (m_bInitialized && m_lib.nvmlShutdown)
        m_lib.nvmlShutdown(); // balance the earlier start before starting again
    // The flag is cleared before anything that can fail, so a failed restart leaves the bridge
    // uninitialised and GpuCall answers NVAPI_API_NOT_INITIALIZED.
    m_bInitialized = false;
    m_devices.clear();
    m_applied.clear();
    m_strStartProblem.clear();
    m_tables.clear();
    m_fans.clear();

    // An empty KORVAX_NVML counts as unset.
    const char* env = std::getenv("KORVAX_NVML");
    const std::string path = env && *env ? env : kNvmlLibrary;
    if (!m_lib.Open(path)) {
        m_strStartProblem = path + " was not found or is not NVIDIA's management library: install "
                                   "NVIDIA's driver (Debian: nvidia-driver, from non-free)";
        return NVAPI_LIBRARY_NOT_FOUND;
    }
    const nvmlReturn_t started = m_lib.nvmlInit_v2();
    // ToStatus yields NVAPI_OK (0) on success, so any nonzero status is a failure, which is
    // returned with a start-problem text.
    if (NvAPI_Status s = ToStatus(started)) {
        m_strStartProblem = StartProblemText(m_lib, started);
        return s;
    }

    unsigned int count = 0;
    if (Call(m_lib.nvmlDeviceGetCount_v2, &count) == NVAPI_OK) {
        // Capped because each handle is an address inside g_gpuTokens, which holds
        // NVAPI_MAX_PHYSICAL_GPUS bytes.
        count = std::min<unsigned int>(count, NVAPI_MAX_PHYSICAL_GPUS);
        for (unsigned int i = 0; i < count; ++i) {
            nvmlDevice_t device = nullptr;
            // A failed or null handle is skipped, so bridge indexes can differ from NVML's. If
            // NVML index 1 of 3 fails, NVML 0 and 2 become bridge 0 and 1.
            if (Call(m_lib.nvmlDeviceGetHandleByIndex_v2, i, &device) == NVAPI_OK && device)
                m_devices.push_back(device);
        }
    }
    // Finding no card still completes the start: the bridge is marked initialised and returns
    // NVAPI_OK, and only StartProblem tells the user.
    if (m_devices.empty())
        m_strStartProblem = "NVML found no NVIDIA card: check that nvidia-smi lists one, and that the "
                            "card is seated and powered";
    // Every per-GPU vector gets the same length, so a valid index is valid in each. LoadApplied
    // needs m_applied sized before it runs.
    m_applied.resize(m_devices.size());
    m_tables.resize(m_devices.size());
    m_fans.resize(m_devices.size());
    LoadApplied();
    // Taken after the load, so ReadClockTable reloads only on later changes to the file.
    m_strAppliedStamp = AppliedStamp();
    m_bInitialized = true;
    return NVAPI_OK;
}

// Maps a handle back to its index by address range. With two GPUs, g_gpuTokens + 1 gives index 1;
// an address past the found GPUs gives -1 and nullptr.
nvmlDevice_t Bridge::Device(NvPhysicalGpuHandle handle, int* index) const
{
    const char* p = reinterpret_cast<const char*>(handle);
    bool known = p >= g_gpuTokens && p < g_gpuTokens + m_devices.size();
    int i = known ? static_cast<int>(p - g_gpuTokens) : -1;
    if (index)
        *index = i;
    return known ? m_devices[static_cast<size_t>(i)] : nullptr;
}

NvPhysicalGpuHandle Bridge::Handle(size_t index) const
{
    // No bound check: the index must be below NVAPI_MAX_PHYSICAL_GPUS, and Device accepts the
    // handle back only while the index is below GpuCount.
    return reinterpret_cast<NvPhysicalGpuHandle>(&g_gpuTokens[index]);
}

NvDisplayHandle Bridge::Display() const
{
    return reinterpret_cast<NvDisplayHandle>(&g_displayToken);
}

bool Bridge::IsDisplay(NvDisplayHandle handle) const
{
    // Before Initialize completes, even the right address is rejected.
    return m_bInitialized && handle == Display();
}

NvAPI_Status Bridge::ReadOffsets(int index, Offset* gfx, Offset* mem) const
{
    // index is not checked here and must come from Device. A failed read passes its status
    // through, with both offsets zeroed by ReadDriverOffsets.
    if (NvAPI_Status status = ReadDriverOffsets(m_devices[static_cast<size_t>(index)], gfx, mem))
        return status;
    // A driver seen reading an applied offset back as 0: what this session applied stands for it.
    const Applied& applied = m_applied[static_cast<size_t>(index)];
    // For example, if the session applied +150 to graphics and the driver reads 0, +150 is
    // reported.
    if (applied.readsZero && gfx->value == 0 && applied.gfx)
        gfx->value = applied.gfxMHz;
    if (applied.readsZero && mem->value == 0 && applied.mem)
        mem->value = applied.memMHz;
    return NVAPI_OK;
}

NvAPI_Status Bridge::ReadDriverOffsets(nvmlDevice_t device, Offset* gfx, Offset* mem) const
{
    *gfx = Offset{};
    *mem = Offset{};
    // The per-pstate interface of newer drivers first; the older VF-offset functions otherwise, or
    // where the newer one does not support the card.
    NvAPI_Status status = NVAPI_NOT_SUPPORTED;
    // Graphics is read first, then memory; the loop stops at the first failure, and its status
    // decides whether the older path is tried.
    if (m_lib.nvmlDeviceGetClockOffsets) {
        status = NVAPI_OK;
        for (auto [type, out] : {std::pair{NVML_CLOCK_GRAPHICS, gfx}, std::pair{NVML_CLOCK_MEM, mem}}) {
            nvmlClockOffset_t o = {};
            o.version = nvmlClockOffset_v1;
            o.type = type;
            o.pstate = NVML_PSTATE_0;
            if ((status = Call(m_lib.nvmlDeviceGetClockOffsets, device, &o)) != NVAPI_OK)
                break;
            *out = {o.clockOffsetMHz, o.minClockOffsetMHz, o.maxClockOffsetMHz,
                    m_lib.nvmlDeviceSetClockOffsets != nullptr};
        }
    }
    // The fallback runs when the newer getter is missing or answered NOT_SUPPORTED. Both offsets
    // are reset so a graphics value from the newer path cannot linger. A missing older getter
    // makes Call return NOT_SUPPORTED.
    if (status == NVAPI_NOT_SUPPORTED && m_lib.nvmlDeviceGetGpcClkVfOffset) {
        *gfx = Offset{};
        *mem = Offset{};
        status = Call(m_lib.nvmlDeviceGetGpcClkVfOffset, device, &gfx->value);
        if (status == NVAPI_OK)
            status = Call(m_lib.nvmlDeviceGetGpcClkMinMaxVfOffset, device, &gfx->min, &gfx->max);
        if (status == NVAPI_OK)
            status = Call(m_lib.nvmlDeviceGetMemClkVfOffset, device, &mem->value);
        if (status == NVAPI_OK)
            status = Call(m_lib.nvmlDeviceGetMemClkMinMaxVfOffset, device, &mem->min, &mem->max);
        gfx->writable = m_lib.nvmlDeviceSetGpcClkVfOffset != nullptr;
        mem->writable = m_lib.nvmlDeviceSetMemClkVfOffset != nullptr;
    }
    // Any failure leaves both offsets zero, which ReadClockTable relies on when it accepts
    // NOT_SUPPORTED.
    if (status != NVAPI_OK) {
        *gfx = Offset{};
        *mem = Offset{};
        return status;
    }
    // Ordering matters because std::clamp in WriteOffset needs min <= max. For example, min 1000
    // and max -200 become -200 and 1000.
    for (Offset* o : {gfx, mem})
        if (o->min > o->max)
            std::swap(o->min, o->max);
    return NVAPI_OK;
}

NvAPI_Status Bridge::WriteOffset(int index, nvmlClockType_t type, int offsetMHz, const Offset& range)
{
    ForgetClockTable(index); // the table shows the offsets: whatever the write did, read it again
    nvmlDevice_t device = m_devices[static_cast<size_t>(index)];
    // The range comes from the caller, normally a prior read. For example, 500 with a range of
    // -200..300 writes 300, and 300 is what gets recorded.
    int offset = std::clamp(offsetMHz, range.min, range.max);
    NvAPI_Status status;
    // The helper is tried first. nullopt means this process writes itself: through the per-pstate
    // setter, else through the older VF setter picked by type, where a missing setter yields
    // NOT_SUPPORTED.
    if (std::optional<NvAPI_Status> viaHelper = HelperClient::SetClockOffset(m_lib, device, type, offset)) {
        status = *viaHelper;
    } else if (m_lib.nvmlDeviceSetClockOffsets) {
        nvmlClockOffset_t o = {};
        o.version = nvmlClockOffset_v1;
        o.type = type;
        o.pstate = NVML_PSTATE_0;
        o.clockOffsetMHz = offset;
        status = Call(m_lib.nvmlDeviceSetClockOffsets, device, &o);
    } else {
        status = Call(type == NVML_CLOCK_GRAPHICS ? m_lib.nvmlDeviceSetGpcClkVfOffset
                                                  : m_lib.nvmlDeviceSetMemClkVfOffset,
                      device, offset);
    }
    // Only a successful write is remembered and saved, and it is remembered as the clamped value.
    if (status == NVAPI_OK) {
        Applied& applied = m_applied[static_cast<size_t>(index)];
        (type == NVML_CLOCK_GRAPHICS ? applied.gfx : applied.mem) = true;
        (type == NVML_CLOCK_GRAPHICS ? applied.gfxMHz : applied.memMHz) = offset;
        // Some drivers read an applied offset back as 0; one that does is known by this from now on.
        Offset gfx, mem;
        // A zero write proves nothing, since it reads back as 0 anyway. Once set, readsZero is
        // never cleared here.
        if (offset != 0 && ReadDriverOffsets(device, &gfx, &mem) == NVAPI_OK &&
            (type == NVML_CLOCK_GRAPHICS ? gfx.value : mem.value) == 0)
            applied.readsZero = true;
        // Saving also refreshes m_strAppliedStamp, so this process's own write does not trigger a
        // reload in ReadClockTable.
        SaveApplied();
    }
    return status;
}

// One line per GPU and clock: "BUSID gfx|mem MHz". GPUs are known by their PCI bus id.
void Bridge::LoadApplied()
{
    // Bus ids are fetched fresh each load. A GPU whose PCI read fails keeps an empty id and never
    // matches a line.
    for (size_t i = 0; i < m_devices.size(); ++i) {
        nvmlPciInfo_t pci = {};
        if (Call(m_lib.nvmlDeviceGetPciInfo_v3, m_devices[i], &pci) == NVAPI_OK) {
            pci.busId[sizeof(pci.busId) - 1] = 0;
            m_applied[i].busId = pci.busId;
        }
    }
    std::string path = SessionPath();
    // An empty path opens nothing, so the loop reads no lines.
    std::ifstream in(path.empty() ? std::string() : path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string busId, clock;
        int mhz = 0;
        // Malformed lines are skipped. For example, "0000:01:00.0 gfx 150" gives busId
        // "0000:01:00.0", clock "gfx" and 150.
        if (!(fields >> busId >> clock >> mhz))
            continue;
        // Clock words other than the three below are ignored; a line may update every entry that
        // shares its bus id.
        for (Applied& a : m_applied) {
            if (a.busId.empty() || a.busId != busId)
                continue;
            if (clock == "gfx")
                a.gfx = true, a.gfxMHz = mhz;
            else if (clock == "mem")
                a.mem = true, a.memMHz = mhz;
            else if (clock == "reads-zero")
                a.readsZero = mhz != 0;
        }
    }
}

void Bridge::SaveApplied()
{
    std::string path = SessionPath();
    if (path.empty())
        return;
    std::string text;
    for (const Applied& a : m_applied) {
        // A GPU without a bus id is left out, since a load could never match it.
        if (a.busId.empty())
            continue;
        if (a.gfx)
            text += a.busId + " gfx " + std::to_string(a.gfxMHz) + "\n";
        if (a.mem)
            text += a.busId + " mem " + std::to_string(a.memMHz) + "\n";
        if (a.readsZero)
            text += a.busId + " reads-zero 1\n";
    }
    // Written beside and renamed over, so a reader never sees half a file.
    std::string temp = path + ".new";
    // If the temporary file cannot be opened, nothing is written, yet the stamp below is still
    // refreshed.
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        bool ok = std::fputs(text.c_str(), f) >= 0;
        ok = std::fclose(f) == 0 && ok;
        // A failed write or rename removes the temporary file and leaves the previous session file
        // as it was.
        if (!ok || std::rename(temp.c_str(), path.c_str()) != 0)
            std::remove(temp.c_str());
    }
    m_strAppliedStamp = AppliedStamp();
}

std::string Bridge::AppliedStamp() const
{
    const std::string path = SessionPath();
    struct stat st = {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    // For example, inode 42, size 60 and mtime 100 s plus 5 ns give "42:60:100.5". Any rewrite
    // through rename gets a new inode, so the stamp changes.
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

NvAPI_Status Bridge::ReadPstates(nvmlDevice_t device, std::vector<PstateClocks>* out) const
{
    out->clear();
    nvmlPstates_t listed[NVML_MAX_GPU_PERF_PSTATES];
    // Prefilled so that slots NVML does not fill fall outside P0..P15 and are dropped.
    std::fill(std::begin(listed), std::end(listed), NVML_PSTATE_UNKNOWN);
    if (NvAPI_Status s = Call(m_lib.nvmlDeviceGetSupportedPerformanceStates, device, listed,
                              static_cast<unsigned int>(NVML_MAX_GPU_PERF_PSTATES)))
        return s;
    std::vector<NvU32> ids;
    // Out-of-range entries and duplicates are dropped, then ids are sorted ascending, which puts
    // P0 first.
    for (nvmlPstates_t p : listed)
        if (p >= NVML_PSTATE_0 && p <= NVML_PSTATE_15 &&
            std::find(ids.begin(), ids.end(), static_cast<NvU32>(p)) == ids.end())
            ids.push_back(static_cast<NvU32>(p));
    std::sort(ids.begin(), ids.end());
    for (NvU32 id : ids) {
        PstateClocks p;
        p.id = id;
        unsigned int low = 0;
        // Only each pstate's top clock is kept; the low bound is read into a scratch variable and
        // discarded.
        NvAPI_Status s = Call(m_lib.nvmlDeviceGetMinMaxClockOfPState, device, NVML_CLOCK_GRAPHICS,
                              static_cast<nvmlPstates_t>(id), &low, &p.gfxMHz);
        if (s == NVAPI_OK)
            s = Call(m_lib.nvmlDeviceGetMinMaxClockOfPState, device, NVML_CLOCK_MEM,
                     static_cast<nvmlPstates_t>(id), &low, &p.memMHz);
        // All or nothing: one failed pstate empties the list.
        if (s != NVAPI_OK) {
            out->clear();
            return s;
        }
        out->push_back(p);
    }
    return NVAPI_OK;
}

NvAPI_Status Bridge::ReadClockTable(int index, std::vector<PstateClocks>* pstates, Offset* gfx, Offset* mem)
{
    // One stat a read, no NVML call: another process of the user wrote offsets to a card.
    if (std::string stamp = AppliedStamp(); stamp != m_strAppliedStamp) {
        // A removed file also counts as a change, since its stamp becomes "". Every GPU's table is
        // dropped, not only the one asked for.
        m_strAppliedStamp = stamp;
        for (ClockTable& t : m_tables)
            t.valid = false;
        LoadApplied();
    }
    ClockTable& table = m_tables[static_cast<size_t>(index)];
    if (!table.valid) {
        ClockTable fresh;
        // A failure returns before valid is set, so the next call asks the card again.
        if (NvAPI_Status s = ReadPstates(m_devices[static_cast<size_t>(index)], &fresh.pstates))
            return s;
        // A card without offsets shows 0 (a failed read leaves both zero).
        NvAPI_Status s = ReadOffsets(index, &fresh.gfx, &fresh.mem);
        // NOT_SUPPORTED is cached as zero offsets with writable false; any other failure is
        // returned and not kept.
        if (s != NVAPI_OK && s != NVAPI_NOT_SUPPORTED)
            return s;
        fresh.valid = true;
        table = std::move(fresh);
    }
    *pstates = table.pstates;
    *gfx = table.gfx;
    *mem = table.mem;
    return NVAPI_OK;
}

void Bridge::ForgetClockTable(int index)
{
    // No bound check: index must be a valid GPU index.
    m_tables[static_cast<size_t>(index)].valid = false;
}

Bridge::FanShape Bridge::ReadFanShape(int index)
{
    std::optional<FanShape>& kept = m_fans[static_cast<size_t>(index)];
    if (kept)
        return *kept;
    nvmlDevice_t device = m_devices[static_cast<size_t>(index)];
    FanShape shape;
    unsigned int count = 0;
    const bool counted = Call(m_lib.nvmlDeviceGetNumFans, device, &count) == NVAPI_OK;
    if (counted) // a driver that cannot count its fans still has the first one
        shape.count = std::min(count, static_cast<unsigned int>(NVAPI_MAX_COOLERS_PER_GPU));
    // A failed call or a reversed range falls back to 0-100, overwriting whatever the call may
    // have partly written.
    const bool ranged = Call(m_lib.nvmlDeviceGetMinMaxFanSpeed, device, &shape.min, &shape.max) == NVAPI_OK &&
                        shape.min <= shape.max;
    if (!ranged)
        shape.min = 0, shape.max = 100;
    // Cached only when both reads worked, so a failed one is asked again on the next call.
    if (counted && ranged)
        kept = shape;
    return shape;
}

} // namespace nvml

extern "C" __attribute__((visibility("default"))) void* nvapi_QueryInterface(unsigned int id)
{
    using namespace nvml;
    // Areas are asked in a fixed order, identity, then clock, then cooling; the first non-null
    // entry wins, and an id none of them knows gives nullptr.
    if (void* entry = IdentityEntry(id))
        return entry;
    if (void* entry = ClockEntry(id))
        return entry;
    return CoolingEntry(id);
}
