// The real cards' driver: answers the program's interface ids from NVIDIA's management library.
// One process-wide instance holds the opened library, the GPUs it found, and the clock offsets the
// program applied in this driver session.
#pragma once

#include "driver/api/DriverEntry.h"
#include "driver/nvml/NvmlLibrary.h"
#include "driver/nvml/NvmlUnits.h"

#include <optional>
#include <string>
#include <vector>

namespace nvml {

// A P0 clock offset: value and range in MHz of NVML's own units.
struct Offset
{
    int value = 0, min = 0, max = 0;
    bool writable = false; // the driver has a function to set it
};

// The clock family's view of a card's performance states.
struct PstateClocks
{
    NvU32 id = 0;
    unsigned int gfxMHz = 0, memMHz = 0; // the pstate's top clocks, without offsets
};

class Bridge
{
public:
    static Bridge& Instance();

    // Opens NVML ($KORVAX_NVML, else libnvidia-ml.so.1), initialises it and finds the GPUs.
    NvAPI_Status Initialize();
    // Why the last Initialize failed or found no GPU, and what to install: one line, "" when the
    // start went well.
    const std::string& StartProblem() const { return m_strStartProblem; }
    bool Initialized() const { return m_bInitialized; }
    const Library& Nvml() const { return m_lib; }
    size_t GpuCount() const { return m_devices.size(); }

    // The GPU behind a handle, or nullptr.
    nvmlDevice_t Device(NvPhysicalGpuHandle handle, int* index = nullptr) const;
    NvPhysicalGpuHandle Handle(size_t index) const;
    NvDisplayHandle Display() const;
    bool IsDisplay(NvDisplayHandle handle) const;

    // P0 offsets of graphics and memory as they stand, with what this session applied filling in
    // for a driver that was seen reading an applied offset back as 0.
    NvAPI_Status ReadOffsets(int index, Offset* gfx, Offset* mem) const;
    // Sets one P0 offset (graphics or memory clock type), clamped to its range; remembers it.
    NvAPI_Status WriteOffset(int index, nvmlClockType_t type, int offsetMHz, const Offset& range);

    // Pstates the card lists, fastest first (at most 16). 0 or the failure.
    NvAPI_Status ReadPstates(nvmlDevice_t device, std::vector<PstateClocks>* out) const;

    // The clock table: the pstates and the P0 offsets in force (0 where the driver has none). Read
    // from the card once and kept, since only a write changes it: every clock timer tick would
    // otherwise ask NVML for the whole table again. A write by another of the user's processes (the
    // command line beside the window) shows as a change of the session file, and every table is
    // read again. 0 or the failure, which is not kept.
    NvAPI_Status ReadClockTable(int index, std::vector<PstateClocks>* pstates, Offset* gfx, Offset* mem);
    // After a write: the next ReadClockTable asks the card again.
    void ForgetClockTable(int index);

    // The card's fans: how many (at most NVAPI_MAX_COOLERS_PER_GPU; 1 when the driver cannot count
    // them) and the range NVML allows for a manual level (0-100 where it does not say). They are
    // the card's own, so asked once; an answer that failed is not kept.
    struct FanShape
    {
        unsigned int count = 1, min = 0, max = 100;
    };
    FanShape ReadFanShape(int index);

private:
    Bridge() = default;
    ~Bridge(); // balances NVML's start when the library is unloaded

    Library m_lib;
    bool m_bInitialized = false;
    std::string m_strStartProblem;
    std::vector<nvmlDevice_t> m_devices;
    // The offsets applied in this driver session, per GPU, kept in a file of the desktop session's
    // runtime folder so a restarted program reads back what it applied (as NVIDIA's driver keeps
    // the offsets until the machine restarts).
    struct Applied
    {
        std::string busId;
        bool gfx = false, mem = false;
        int gfxMHz = 0, memMHz = 0;
        bool readsZero = false; // the driver read an applied offset back as 0
    };
    std::vector<Applied> m_applied;
    NvAPI_Status ReadDriverOffsets(nvmlDevice_t device, Offset* gfx, Offset* mem) const;
    void LoadApplied();
    void SaveApplied();
    // The session file's identity (inode, size, modification time) as last read or written here.
    std::string AppliedStamp() const;
    std::string m_strAppliedStamp;

    struct ClockTable
    {
        bool valid = false;
        std::vector<PstateClocks> pstates;
        Offset gfx, mem;
    };
    mutable std::vector<ClockTable> m_tables;    // per GPU
    std::vector<std::optional<FanShape>> m_fans; // per GPU, once read
};

// Common start of a GPU entry: initialised and a known GPU.
struct GpuCall
{
    Bridge& b = Bridge::Instance();
    const Library& nvml = b.Nvml();
    nvmlDevice_t device = nullptr;
    int index = -1;
    NvAPI_Status status = NVAPI_OK;

    explicit GpuCall(NvPhysicalGpuHandle gpu)
    {
        if (!b.Initialized()) {
            status = NVAPI_API_NOT_INITIALIZED;
            return;
        }
        device = b.Device(gpu, &index);
        if (!device)
            status = NVAPI_EXPECTED_PHYSICAL_GPU_HANDLE;
    }
    bool Failed() const { return status != NVAPI_OK; }
};

// A call into NVML through a function the library may lack: not supported when it does.
template <typename Fn, typename... Args> NvAPI_Status Call(Fn fn, Args... args)
{
    return fn ? ToStatus(fn(args...)) : NVAPI_NOT_SUPPORTED;
}

// The entries of each area for an interface id, or nullptr.
void* IdentityEntry(NvU32 id);
void* ClockEntry(NvU32 id);
void* CoolingEntry(NvU32 id);

} // namespace nvml
