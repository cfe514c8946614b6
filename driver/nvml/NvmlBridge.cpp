// The bridge's state: NVML opened and initialised, the GPUs it found, the offsets applied this
// session; and the one export that maps interface ids to the entries of each area.
#include "driver/nvml/NvmlBridge.h"

#include <algorithm>
#include <cstdlib>

namespace nvml {
namespace {

constexpr const char* kNvmlLibrary = "libnvidia-ml.so.1";

// Handles are addresses inside these arrays: unique, never null, and easy to check.
char g_gpuTokens[NVAPI_MAX_PHYSICAL_GPUS];
char g_displayToken;

} // namespace

Bridge& Bridge::Instance()
{
    static Bridge bridge;
    return bridge;
}

Bridge::~Bridge()
{
    if (m_bInitialized && m_lib.nvmlShutdown)
        m_lib.nvmlShutdown();
}

NvAPI_Status Bridge::Initialize()
{
    if (m_bInitialized && m_lib.nvmlShutdown)
        m_lib.nvmlShutdown(); // balance the earlier start before starting again
    m_bInitialized = false;
    m_devices.clear();
    m_applied.clear();

    const char* env = std::getenv("KORVAX_NVML");
    if (!m_lib.Open(env && *env ? env : kNvmlLibrary))
        return NVAPI_LIBRARY_NOT_FOUND;
    if (NvAPI_Status s = ToStatus(m_lib.nvmlInit_v2()))
        return s;

    unsigned int count = 0;
    if (Call(m_lib.nvmlDeviceGetCount_v2, &count) == NVAPI_OK) {
        count = std::min<unsigned int>(count, NVAPI_MAX_PHYSICAL_GPUS);
        for (unsigned int i = 0; i < count; ++i) {
            nvmlDevice_t device = nullptr;
            if (Call(m_lib.nvmlDeviceGetHandleByIndex_v2, i, &device) == NVAPI_OK && device)
                m_devices.push_back(device);
        }
    }
    m_applied.resize(m_devices.size());
    m_bInitialized = true;
    return NVAPI_OK;
}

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
    return reinterpret_cast<NvPhysicalGpuHandle>(&g_gpuTokens[index]);
}

NvDisplayHandle Bridge::Display() const
{
    return reinterpret_cast<NvDisplayHandle>(&g_displayToken);
}

bool Bridge::IsDisplay(NvDisplayHandle handle) const
{
    return m_bInitialized && handle == Display();
}

NvAPI_Status Bridge::ReadOffsets(int index, Offset* gfx, Offset* mem) const
{
    nvmlDevice_t device = m_devices[static_cast<size_t>(index)];
    *gfx = Offset{};
    *mem = Offset{};
    // The per-pstate interface of newer drivers first; the older VF-offset functions otherwise, or
    // where the newer one does not support the card.
    NvAPI_Status status = NVAPI_NOT_SUPPORTED;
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
    if (status != NVAPI_OK) {
        *gfx = Offset{};
        *mem = Offset{};
        return status;
    }
    // Some drivers read an applied offset back as 0: what this session applied stands for it.
    const Applied& applied = m_applied[static_cast<size_t>(index)];
    if (gfx->value == 0 && applied.gfx)
        gfx->value = applied.gfxMHz;
    if (mem->value == 0 && applied.mem)
        mem->value = applied.memMHz;
    for (Offset* o : {gfx, mem})
        if (o->min > o->max)
            std::swap(o->min, o->max);
    return NVAPI_OK;
}

NvAPI_Status Bridge::WriteOffset(int index, nvmlClockType_t type, int offsetMHz, const Offset& range)
{
    nvmlDevice_t device = m_devices[static_cast<size_t>(index)];
    int offset = std::clamp(offsetMHz, range.min, range.max);
    NvAPI_Status status;
    if (m_lib.nvmlDeviceSetClockOffsets) {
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
    if (status == NVAPI_OK) {
        Applied& applied = m_applied[static_cast<size_t>(index)];
        (type == NVML_CLOCK_GRAPHICS ? applied.gfx : applied.mem) = true;
        (type == NVML_CLOCK_GRAPHICS ? applied.gfxMHz : applied.memMHz) = offset;
    }
    return status;
}

NvAPI_Status Bridge::ReadPstates(nvmlDevice_t device, std::vector<PstateClocks>* out) const
{
    out->clear();
    nvmlPstates_t listed[NVML_MAX_GPU_PERF_PSTATES];
    std::fill(std::begin(listed), std::end(listed), NVML_PSTATE_UNKNOWN);
    if (NvAPI_Status s = Call(m_lib.nvmlDeviceGetSupportedPerformanceStates, device, listed,
                              static_cast<unsigned int>(NVML_MAX_GPU_PERF_PSTATES)))
        return s;
    std::vector<NvU32> ids;
    for (nvmlPstates_t p : listed)
        if (p >= NVML_PSTATE_0 && p <= NVML_PSTATE_15 &&
            std::find(ids.begin(), ids.end(), static_cast<NvU32>(p)) == ids.end())
            ids.push_back(static_cast<NvU32>(p));
    std::sort(ids.begin(), ids.end());
    for (NvU32 id : ids) {
        PstateClocks p;
        p.id = id;
        unsigned int low = 0;
        NvAPI_Status s = Call(m_lib.nvmlDeviceGetMinMaxClockOfPState, device, NVML_CLOCK_GRAPHICS,
                              static_cast<nvmlPstates_t>(id), &low, &p.gfxMHz);
        if (s == NVAPI_OK)
            s = Call(m_lib.nvmlDeviceGetMinMaxClockOfPState, device, NVML_CLOCK_MEM,
                     static_cast<nvmlPstates_t>(id), &low, &p.memMHz);
        if (s != NVAPI_OK) {
            out->clear();
            return s;
        }
        out->push_back(p);
    }
    return NVAPI_OK;
}

} // namespace nvml

extern "C" __attribute__((visibility("default"))) void* nvapi_QueryInterface(unsigned int id)
{
    using namespace nvml;
    if (void* entry = IdentityEntry(id))
        return entry;
    if (void* entry = ClockEntry(id))
        return entry;
    return CoolingEntry(id);
}
