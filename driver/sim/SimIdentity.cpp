// The simulated driver's identification entries: start, error texts, GPUs and displays, names,
// versions and identifiers.
#include "driver/sim/SimEntries.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sim {
namespace {

// The fault check comes before any initialised check, so an injected fault can make start itself
// fail. Driver::Initialize returns at once when already initialised, so a repeated start reloads
// nothing.
NvAPI_Status SimInitialize()
{
    Driver& d = Driver::Instance();
    if (NvAPI_Status f = d.Fault(nvid::Initialize, 0))
        return f;
    return d.Initialize();
}

// Needs no initialise, so a caller can turn any status into text, including the status of a failed
// start.
NvAPI_Status SimGetErrorMessage(NvAPI_Status status, NvAPI_ShortString text)
{
    if (NvAPI_Status f = Driver::Instance().Fault(nvid::GetErrorMessage, 0))
        return f;
    return drv::StatusText(status, text);
}

NvAPI_Status SimEnumPhysicalGPUs(NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS], NvU32* count)
{
    Driver& d = Driver::Instance();
    if (!d.Initialized())
        return NVAPI_API_NOT_INITIALIZED;
    if (NvAPI_Status f = d.Fault(nvid::EnumPhysicalGPUs, 0))
        return f;
    if (!handles || !count)
        return NVAPI_INVALID_ARGUMENT;
    // At most NVAPI_MAX_PHYSICAL_GPUS handles are handed out. A scenario with no cards reports
    // that no device was found, not a count of zero.
    size_t n = std::min<size_t>(d.Cards().size(), NVAPI_MAX_PHYSICAL_GPUS);
    if (n == 0)
        return NVAPI_NVIDIA_DEVICE_NOT_FOUND;
    // Handle i is the address of g_gpuTokens[i], which Driver::Card maps back to card i.
    for (size_t i = 0; i < n; ++i)
        handles[i] = reinterpret_cast<NvPhysicalGpuHandle>(&g_gpuTokens[i]);
    *count = static_cast<NvU32>(n);
    return NVAPI_OK;
}

NvAPI_Status SimEnumNvidiaDisplayHandle(NvU32 index, NvDisplayHandle* handle)
{
    Driver& d = Driver::Instance();
    if (!d.Initialized())
        return NVAPI_API_NOT_INITIALIZED;
    if (NvAPI_Status f = d.Fault(nvid::EnumNvidiaDisplayHandle, 0))
        return f;
    if (!handle)
        return NVAPI_INVALID_ARGUMENT;
    // Callers enumerate index 0, 1, ... until NVAPI_END_ENUMERATION. With 2 displays in the
    // scenario, index 2 ends the enumeration.
    if (index >= d.CurrentScenario().displays || index >= NVAPI_MAX_DISPLAYS)
        return NVAPI_END_ENUMERATION;
    *handle = reinterpret_cast<NvDisplayHandle>(&g_displayTokens[index]);
    return NVAPI_OK;
}

NvAPI_Status SimGetDisplayDriverVersion(NvDisplayHandle display, NV_DISPLAY_DRIVER_VERSION* version)
{
    Driver& d = Driver::Instance();
    // The opening status is either not initialised or a fault matched on the record's version
    // word. It is handed to ReadRecord, so a single r.Failed() test returns it.
    NvAPI_Status opening = d.Initialized() ? d.Fault(nvid::GetDisplayDriverVersion, drv::VersionOf(version))
                                           : NVAPI_API_NOT_INITIALIZED;
    drv::ReadRecord<NV_DISPLAY_DRIVER_VERSION> r(opening, version, {NV_DISPLAY_DRIVER_VERSION_VER});
    if (r.Failed())
        return r.status;
    int index = TokenIndex(display, g_displayTokens);
    // A display handle is valid only for indexes below the scenario's display count, the same
    // bound that enumeration uses.
    if (index < 0 || static_cast<NvU32>(index) >= d.CurrentScenario().displays)
        return NVAPI_INVALID_HANDLE;
    r.Zero();
    version->drvVersion = d.CurrentScenario().driverVersion;
    version->bldChangeListNum = 0;
    // The branch text is the driver version divided by 100: 55123 gives "r551_00".
    CopyText(version->szBuildBranchString,
             "r" + std::to_string(d.CurrentScenario().driverVersion / 100) + "_00");
    // The adapter text is the first card's name, or empty when the scenario has no cards.
    CopyText(version->szAdapterString, d.Cards().empty() ? std::string() : d.Cards()[0].Model().name);
    return NVAPI_OK;
}

// A text of the card's model (its name, its BIOS version).
template <NvU32 Id, std::string CardModel::*Field>
NvAPI_Status SimReadText(NvPhysicalGpuHandle gpu, NvAPI_ShortString text)
{
    // Field is a member pointer, so one template serves every text of the model. GpuCall gives a
    // nonzero status when the driver is not initialised, a fault fired or the card is unknown.
    // drv::Outputs decides from that status and the output pointer, and any nonzero result returns
    // before the card is read.
    GpuCall c(Id, gpu, 0);
    if (NvAPI_Status s = drv::Outputs(c.status, {text}))
        return s;
    CopyText(text, c.card->Model().*Field);
    return NVAPI_OK;
}

NvAPI_Status SimGetPCIIdentifiers(NvPhysicalGpuHandle gpu, NvU32* deviceId, NvU32* subSystemId,
                                  NvU32* revisionId, NvU32* extDeviceId)
{
    GpuCall c(nvid::GPU_GetPCIIdentifiers, gpu, 0);
    if (NvAPI_Status s = drv::Outputs(c.status, {deviceId, subSystemId, revisionId, extDeviceId}))
        return s;
    // With deviceId 0x1234 and vendorId 0x5678 the device word is 0x12345678. The subsystem word
    // packs subSystemId over subVendorId the same way, and extDeviceId is the bare device id.
    const CardModel& s = c.card->Model();
    // The internal device id word: vendor in the low half, device in the high half.
    *deviceId = (s.deviceId << 16) | s.vendorId;
    *subSystemId = (s.subSystemId << 16) | s.subVendorId;
    *revisionId = s.revision;
    *extDeviceId = s.deviceId;
    return NVAPI_OK;
}

// A word of the card's model (memory size, memory type, core count).
template <NvU32 Id, NvU32 CardModel::*Field> NvAPI_Status SimReadWord(NvPhysicalGpuHandle gpu, NvU32* out)
{
    // Works like SimReadText but copies a whole word, chosen by the member pointer Field.
    GpuCall c(Id, gpu, 0);
    if (NvAPI_Status s = drv::Outputs(c.status, {out}))
        return s;
    *out = c.card->Model().*Field;
    return NVAPI_OK;
}

// The simulated cards sit on buses 1, 2, ... in their order, each in slot 0.
NvAPI_Status SimGetBusId(NvPhysicalGpuHandle gpu, NvU32* busId)
{
    GpuCall c(nvid::GPU_GetBusId, gpu, 0);
    // c.index is valid past this check, because an unknown card gives GpuCall a nonzero status.
    // Card 0 reports bus 1.
    if (NvAPI_Status s = drv::Outputs(c.status, {busId}))
        return s;
    *busId = static_cast<NvU32>(c.index + 1);
    return NVAPI_OK;
}

NvAPI_Status SimGetBusSlotId(NvPhysicalGpuHandle gpu, NvU32* slotId)
{
    GpuCall c(nvid::GPU_GetBusSlotId, gpu, 0);
    if (NvAPI_Status s = drv::Outputs(c.status, {slotId}))
        return s;
    *slotId = 0;
    return NVAPI_OK;
}

NvAPI_Status SimGetFBWidthAndLocation(NvPhysicalGpuHandle gpu, NvU32* width, NvU32* location)
{
    GpuCall c(nvid::GPU_GetFBWidthAndLocation, gpu, 0);
    // Only width is a required output. location is filled, with 1, only when the caller passes it.
    if (NvAPI_Status s = drv::Outputs(c.status, {width}))
        return s;
    *width = c.card->Model().busWidth;
    if (location)
        *location = 1; // on the card
    return NVAPI_OK;
}

} // namespace

void* IdentityEntry(NvU32 id)
{
    // Each row pairs an interface id with its entry. The template entries are instantiated per row
    // with their id and model field, and any other id gives nullptr.
    static const drv::EntryRow rows[] = {
        {nvid::Initialize, drv::Entry(&SimInitialize)},
        {nvid::GetErrorMessage, drv::Entry(&SimGetErrorMessage)},
        {nvid::EnumPhysicalGPUs, drv::Entry(&SimEnumPhysicalGPUs)},
        {nvid::EnumNvidiaDisplayHandle, drv::Entry(&SimEnumNvidiaDisplayHandle)},
        {nvid::GetDisplayDriverVersion, drv::Entry(&SimGetDisplayDriverVersion)},
        {nvid::GPU_GetFullName, drv::Entry(&SimReadText<nvid::GPU_GetFullName, &CardModel::name>)},
        {nvid::GPU_GetPCIIdentifiers, drv::Entry(&SimGetPCIIdentifiers)},
        {nvid::GPU_GetVbiosVersionString,
         drv::Entry(&SimReadText<nvid::GPU_GetVbiosVersionString, &CardModel::bios>)},
        {nvid::GPU_GetPhysicalFrameBufferSize,
         drv::Entry(&SimReadWord<nvid::GPU_GetPhysicalFrameBufferSize, &CardModel::memoryKb>)},
        {nvid::GPU_GetRamType, drv::Entry(&SimReadWord<nvid::GPU_GetRamType, &CardModel::ramType>)},
        {nvid::GPU_GetFBWidthAndLocation, drv::Entry(&SimGetFBWidthAndLocation)},
        {nvid::GPU_GetGpuCoreCount, drv::Entry(&SimReadWord<nvid::GPU_GetGpuCoreCount, &CardModel::cores>)},
        {nvid::GPU_GetBusId, drv::Entry(&SimGetBusId)},
        {nvid::GPU_GetBusSlotId, drv::Entry(&SimGetBusSlotId)},
    };
    return drv::FindEntry(rows, id);
}

} // namespace sim
