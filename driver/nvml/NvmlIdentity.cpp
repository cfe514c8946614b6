// The bridge's identification entries: start, error texts, GPUs and display, names and versions,
// PCI identifiers, memory, bus width and core count.
#include "driver/nvml/NvmlBridge.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace nvml {
namespace {

// Reads an NVML string through a buffer one byte longer than NVML is told, so an answer that fills
// it without a terminating NUL still ends; the result is cut to the 63 characters a record holds.
template <unsigned int N, typename Fn>
NvAPI_Status ReadText(Fn fn, nvmlDevice_t device, NvAPI_ShortString out)
{
    char buf[N + 1] = {};
    NvAPI_Status status = Call(fn, device, buf, N);
    // On failure, out is left as the caller gave it.
    if (status == NVAPI_OK)
        std::snprintf(out, NVAPI_SHORT_STRING_MAX, "%s", buf);
    return status;
}

// Uses the same spare zero byte as ReadText, so the text always ends. It returns an empty string
// on any failure, and callers treat empty as an error.
std::string DriverVersionText(const Library& nvml)
{
    char buf[NVML_SYSTEM_DRIVER_VERSION_BUFFER_SIZE + 1] = {};
    if (Call(nvml.nvmlSystemGetDriverVersion, buf, NVML_SYSTEM_DRIVER_VERSION_BUFFER_SIZE) != NVAPI_OK)
        return {};
    return buf;
}

// An NVML count answered as a driver word.
template <typename Fn> NvAPI_Status ReadWord(const GpuCall& c, Fn fn, NvU32* out)
{
    // out is written only when NVML succeeds.
    unsigned int value = 0;
    NvAPI_Status status = Call(fn, c.device, &value);
    if (status == NVAPI_OK)
        *out = value;
    return status;
}

NvAPI_Status BridgeInitialize()
{
    return Bridge::Instance().Initialize();
}

const char* BridgeGetStartProblem()
{
    return Bridge::Instance().StartProblem().c_str();
}

NvAPI_Status BridgeGetErrorMessage(NvAPI_Status status, NvAPI_ShortString text)
{
    return drv::StatusText(status, text);
}

// Checks run in a fixed order: not initialized, then null arguments, then no GPU, which gives
// NVAPI_NVIDIA_DEVICE_NOT_FOUND. On success, one handle per GPU the bridge holds is written from
// index 0, and the count follows.
NvAPI_Status BridgeEnumPhysicalGPUs(NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS], NvU32* count)
{
    Bridge& b = Bridge::Instance();
    if (!b.Initialized())
        return NVAPI_API_NOT_INITIALIZED;
    if (!handles || !count)
        return NVAPI_INVALID_ARGUMENT;
    if (b.GpuCount() == 0)
        return NVAPI_NVIDIA_DEVICE_NOT_FOUND;
    for (size_t i = 0; i < b.GpuCount(); ++i)
        handles[i] = b.Handle(i);
    *count = static_cast<NvU32>(b.GpuCount());
    return NVAPI_OK;
}

// One display handle: it only carries the driver version.
NvAPI_Status BridgeEnumNvidiaDisplayHandle(NvU32 index, NvDisplayHandle* handle)
{
    Bridge& b = Bridge::Instance();
    if (!b.Initialized())
        return NVAPI_API_NOT_INITIALIZED;
    if (!handle)
        return NVAPI_INVALID_ARGUMENT;
    // Any index above 0, or a bridge with no GPU, ends the enumeration. A caller counting up from
    // 0 therefore gets exactly one handle when a GPU exists.
    if (index > 0 || b.GpuCount() == 0)
        return NVAPI_END_ENUMERATION;
    *handle = b.Display();
    return NVAPI_OK;
}

NvAPI_Status BridgeGetDisplayDriverVersion(NvDisplayHandle display, NV_DISPLAY_DRIVER_VERSION* version)
{
    Bridge& b = Bridge::Instance();
    // The bridge's start state is passed in as the record's starting status, so an uninitialized
    // bridge fails on the same path as a bad record.
    drv::ReadRecord<NV_DISPLAY_DRIVER_VERSION> r(b.Initialized() ? NVAPI_OK : NVAPI_API_NOT_INITIALIZED,
                                                 version, {NV_DISPLAY_DRIVER_VERSION_VER});
    if (r.Failed())
        return r.status;
    // Only the single handle the bridge hands out is accepted.
    if (!b.IsDisplay(display))
        return NVAPI_INVALID_HANDLE;
    std::string text = DriverVersionText(b.Nvml());
    if (text.empty())
        return NVAPI_ERROR;
    r.Zero();
    // The whole version text goes into the branch string, and its numeric form comes from
    // DriverVersionNumber.
    version->drvVersion = DriverVersionNumber(text.c_str());
    std::snprintf(version->szBuildBranchString, NVAPI_SHORT_STRING_MAX, "%s", text.c_str());
    // The adapter string is the first GPU's name. Its read status is ignored, so a failed read
    // leaves the zeroed field empty.
    if (b.GpuCount() > 0)
        ReadText<NVML_DEVICE_NAME_V2_BUFFER_SIZE>(b.Nvml().nvmlDeviceGetName, b.Device(b.Handle(0)),
                                                  version->szAdapterString);
    return NVAPI_OK;
}

NvAPI_Status BridgeGetFullName(NvPhysicalGpuHandle gpu, NvAPI_ShortString name)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {name}))
        return s;
    return ReadText<NVML_DEVICE_NAME_V2_BUFFER_SIZE>(c.nvml.nvmlDeviceGetName, c.device, name);
}

NvAPI_Status BridgeGetVbiosVersionString(NvPhysicalGpuHandle gpu, NvAPI_ShortString text)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {text}))
        return s;
    return ReadText<NVML_DEVICE_VBIOS_VERSION_BUFFER_SIZE>(c.nvml.nvmlDeviceGetVbiosVersion, c.device, text);
}

// Fills all four outputs from one PCI read. If that read fails, none of the outputs is written.
NvAPI_Status BridgeGetPCIIdentifiers(NvPhysicalGpuHandle gpu, NvU32* deviceId, NvU32* subSystemId,
                                     NvU32* revisionId, NvU32* extDeviceId)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {deviceId, subSystemId, revisionId, extDeviceId}))
        return s;
    nvmlPciInfo_t pci = {};
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetPciInfo_v3, c.device, &pci))
        return s;
    // NVML packs the ids as the driver's records do: device in the high half, vendor in the low.
    *deviceId = pci.pciDeviceId;
    *subSystemId = pci.pciSubSystemId;
    *revisionId = 0; // NVML does not report it
    *extDeviceId = pci.pciDeviceId >> 16;
    return NVAPI_OK;
}

// NVML's PCI bus and device numbers are the driver's bus and slot ids.
NvAPI_Status BridgeGetBusNumber(NvPhysicalGpuHandle gpu, NvU32* out, bool slot)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {out}))
        return s;
    nvmlPciInfo_t pci = {};
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetPciInfo_v3, c.device, &pci))
        return s;
    *out = slot ? pci.device : pci.bus;
    return NVAPI_OK;
}

NvAPI_Status BridgeGetBusId(NvPhysicalGpuHandle gpu, NvU32* busId)
{
    return BridgeGetBusNumber(gpu, busId, false);
}

NvAPI_Status BridgeGetBusSlotId(NvPhysicalGpuHandle gpu, NvU32* slotId)
{
    return BridgeGetBusNumber(gpu, slotId, true);
}

NvAPI_Status BridgeGetPhysicalFrameBufferSize(NvPhysicalGpuHandle gpu, NvU32* sizeKb)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {sizeKb}))
        return s;
    nvmlMemory_t memory = {};
    if (NvAPI_Status s = Call(c.nvml.nvmlDeviceGetMemoryInfo, c.device, &memory))
        return s;
    *sizeKb = static_cast<NvU32>(std::min<unsigned long long>(memory.total / 1024, UINT32_MAX));
    return NVAPI_OK;
}

// NVML does not tell the memory type: the answer is "unknown".
NvAPI_Status BridgeGetRamType(NvPhysicalGpuHandle gpu, NvU32* type)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {type}))
        return s;
    *type = 0;
    return NVAPI_OK;
}

// Only width must be non-null; location is optional and written only when given.
NvAPI_Status BridgeGetFBWidthAndLocation(NvPhysicalGpuHandle gpu, NvU32* width, NvU32* location)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {width}))
        return s;
    if (NvAPI_Status s = ReadWord(c, c.nvml.nvmlDeviceGetMemoryBusWidth, width))
        return s;
    if (location)
        *location = 1; // on the card
    return NVAPI_OK;
}

NvAPI_Status BridgeGetGpuCoreCount(NvPhysicalGpuHandle gpu, NvU32* count)
{
    GpuCall c(gpu);
    if (NvAPI_Status s = drv::Outputs(c.status, {count}))
        return s;
    return ReadWord(c, c.nvml.nvmlDeviceGetNumGpuCores, count);
}

} // namespace

void* IdentityEntry(NvU32 id)
{
    static const drv::EntryRow rows[] = {
        {nvid::Initialize, drv::Entry(&BridgeInitialize)},
        {nvid::GetErrorMessage, drv::Entry(&BridgeGetErrorMessage)},
        {nvid::EnumPhysicalGPUs, drv::Entry(&BridgeEnumPhysicalGPUs)},
        {nvid::EnumNvidiaDisplayHandle, drv::Entry(&BridgeEnumNvidiaDisplayHandle)},
        {nvid::GetDisplayDriverVersion, drv::Entry(&BridgeGetDisplayDriverVersion)},
        {nvid::GPU_GetFullName, drv::Entry(&BridgeGetFullName)},
        {nvid::GPU_GetPCIIdentifiers, drv::Entry(&BridgeGetPCIIdentifiers)},
        {nvid::GPU_GetVbiosVersionString, drv::Entry(&BridgeGetVbiosVersionString)},
        {nvid::GPU_GetPhysicalFrameBufferSize, drv::Entry(&BridgeGetPhysicalFrameBufferSize)},
        {nvid::GPU_GetRamType, drv::Entry(&BridgeGetRamType)},
        {nvid::GPU_GetFBWidthAndLocation, drv::Entry(&BridgeGetFBWidthAndLocation)},
        {nvid::GPU_GetGpuCoreCount, drv::Entry(&BridgeGetGpuCoreCount)},
        {nvid::GPU_GetBusId, drv::Entry(&BridgeGetBusId)},
        {nvid::GPU_GetBusSlotId, drv::Entry(&BridgeGetBusSlotId)},
        {nvid::Korvax_GetStartProblem, drv::Entry(&BridgeGetStartProblem)},
    };
    return drv::FindEntry(rows, id);
}

} // namespace nvml
