// Requests against the card's own limits: offsets within the range NVML reports for that clock, a
// fan the card has at a level within its fan range, a power limit within its constraints.
#include "helper/RequestCheck.h"

#include "driver/nvml/HelperProtocol.h"

#include <algorithm>
#include <strings.h>

namespace helper {
namespace {

namespace proto = nvml::helper;

// A refusal carries the bus error name and a readable reason, which HelperService logs and returns
// as the error reply.
Verdict Refuse(const char* error, std::string why)
{
    Verdict v;
    v.error = error;
    v.why = std::move(why);
    return v;
}

// An acceptance carries the handle FindCard found, so Carry writes to that card without searching
// again.
Verdict Accept(nvmlDevice_t device)
{
    Verdict v;
    v.device = device;
    return v;
}

// Bounds reported the wrong way round are swapped first: min 200, max -100 becomes -100..200, so
// 150 passes and 250 is refused as "offset 250 is outside -100..200". Both ends are inclusive.
Verdict InRange(long long value, long long min, long long max, const char* what, nvmlDevice_t device)
{
    if (min > max)
        std::swap(min, max);
    if (value < min || value > max)
        return Refuse(proto::kErrorOutOfRange, std::string(what) + " " + std::to_string(value) +
                                                   " is outside " + std::to_string(min) + ".." +
                                                   std::to_string(max));
    return Accept(device);
}

} // namespace

// Without all three functions loaded, no card can be found. Cards whose handle or PCI info cannot
// be read are skipped, the bus id is forced to end in a terminator, and the comparison ignores
// case, so "00000000:0A:00.0" matches "00000000:0a:00.0". The first match wins.
nvmlDevice_t RequestCheck::FindCard(const std::string& busId) const
{
    unsigned int count = 0;
    if (!m_nvml.nvmlDeviceGetCount_v2 || !m_nvml.nvmlDeviceGetHandleByIndex_v2 ||
        !m_nvml.nvmlDeviceGetPciInfo_v3 || m_nvml.nvmlDeviceGetCount_v2(&count) != NVML_SUCCESS)
        return nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        nvmlDevice_t device = nullptr;
        nvmlPciInfo_t pci = {};
        if (m_nvml.nvmlDeviceGetHandleByIndex_v2(i, &device) != NVML_SUCCESS || !device ||
            m_nvml.nvmlDeviceGetPciInfo_v3(device, &pci) != NVML_SUCCESS)
            continue;
        pci.busId[sizeof(pci.busId) - 1] = 0;
        if (::strcasecmp(pci.busId, busId.c_str()) == 0)
            return device;
    }
    return nullptr;
}

Verdict RequestCheck::Check(const Request& request) const
{
    // NVML must be open and the card present before any kind-specific check, so every refusal
    // names the most basic problem first.
    if (!m_nvml.IsOpen())
        return Refuse(proto::kErrorNoDriver, "NVML is not available to the helper");
    nvmlDevice_t device = FindCard(request.busId);
    if (!device)
        return Refuse(proto::kErrorUnknownCard, "no card at bus id " + request.busId);
    switch (request.kind) {
    case WriteKind::ClockOffset:
        return CheckOffset(request, device);
    case WriteKind::FanSpeed:
    case WriteKind::FanAutomatic:
        return CheckFan(request, device);
    case WriteKind::PowerLimit:
        return CheckPower(request, device);
    }
    return Refuse(proto::kErrorInvalidRequest, "unknown write");
}

// The range of P0's offset for that clock: the per-pstate interface of newer drivers, else the older
// VF-offset functions, as the driver reads them.
Verdict RequestCheck::CheckOffset(const Request& request, nvmlDevice_t device) const
{
    // Only the graphics and memory clocks take offsets; any other clock type is refused before
    // NVML is asked.
    if (request.clock != NVML_CLOCK_GRAPHICS && request.clock != NVML_CLOCK_MEM)
        return Refuse(proto::kErrorInvalidRequest, "clock type " + std::to_string(request.clock));
    const bool graphics = request.clock == NVML_CLOCK_GRAPHICS;
    int min = 0, max = 0;
    bool known = false;
    // The per-pstate range is read only when its setter is loaded too, and the VF fallback
    // likewise needs its setter, so a range is accepted only where some write function exists.
    if (m_nvml.nvmlDeviceGetClockOffsets && m_nvml.nvmlDeviceSetClockOffsets) {
        nvmlClockOffset_t o = {};
        o.version = nvmlClockOffset_v1;
        o.type = request.clock;
        o.pstate = NVML_PSTATE_0;
        if (m_nvml.nvmlDeviceGetClockOffsets(device, &o) == NVML_SUCCESS)
            min = o.minClockOffsetMHz, max = o.maxClockOffsetMHz, known = true;
    }
    auto getRange =
        graphics ? m_nvml.nvmlDeviceGetGpcClkMinMaxVfOffset : m_nvml.nvmlDeviceGetMemClkMinMaxVfOffset;
    auto set = graphics ? m_nvml.nvmlDeviceSetGpcClkVfOffset : m_nvml.nvmlDeviceSetMemClkVfOffset;
    if (!known && getRange && set && getRange(device, &min, &max) == NVML_SUCCESS)
        known = true;
    if (!known)
        return Refuse(proto::kErrorNotSupported, "the card reports no offset range");
    // For example, a reported range of -200..1000 accepts 150 and refuses 1200.
    return InRange(request.value, min, max, "offset", device);
}

Verdict RequestCheck::CheckFan(const Request& request, nvmlDevice_t device) const
{
    const bool manual = request.kind == WriteKind::FanSpeed;
    if (!(manual ? m_nvml.nvmlDeviceSetFanSpeed_v2 != nullptr
                 : m_nvml.nvmlDeviceSetDefaultFanSpeed_v2 != nullptr))
        return Refuse(proto::kErrorNotSupported, "the driver cannot set fans");
    // Fan indices count from zero: with two fans, 0 and 1 pass and 2 is refused as "fan 2 of 2
    // fans".
    unsigned int fans = 0;
    if (!m_nvml.nvmlDeviceGetNumFans || m_nvml.nvmlDeviceGetNumFans(device, &fans) != NVML_SUCCESS)
        fans = 1; // a driver that cannot count its fans still has the first one
    if (request.fan >= fans)
        return Refuse(proto::kErrorOutOfRange,
                      "fan " + std::to_string(request.fan) + " of " + std::to_string(fans) + " fans");
    // Returning the fan to automatic needs only a valid fan index, not a level.
    if (!manual)
        return Accept(device);
    // If the card's own range cannot be read, or comes back with min above max, 0..100 per cent is
    // used instead.
    unsigned int min = 0, max = 100;
    if (!m_nvml.nvmlDeviceGetMinMaxFanSpeed ||
        m_nvml.nvmlDeviceGetMinMaxFanSpeed(device, &min, &max) != NVML_SUCCESS || min > max)
        min = 0, max = 100;
    return InRange(request.value, min, max, "fan speed", device);
}

Verdict RequestCheck::CheckPower(const Request& request, nvmlDevice_t device) const
{
    // The setter must be loaded along with the constraints query; the request's value is compared,
    // in milliwatts, with the limits the card reports.
    unsigned int min = 0, max = 0;
    if (!m_nvml.nvmlDeviceSetPowerManagementLimit || !m_nvml.nvmlDeviceGetPowerManagementLimitConstraints ||
        m_nvml.nvmlDeviceGetPowerManagementLimitConstraints(device, &min, &max) != NVML_SUCCESS)
        return Refuse(proto::kErrorNotSupported, "the card reports no power limits");
    return InRange(request.value, min, max, "power limit", device);
}

nvmlReturn_t RequestCheck::Carry(const Request& request, nvmlDevice_t device) const
{
    switch (request.kind) {
    case WriteKind::ClockOffset: {
        // The value came from a signed 32-bit argument and passed InRange against int bounds, so
        // it fits an int.
        const int offset = static_cast<int>(request.value);
        // The per-pstate setter is used whenever it is loaded; otherwise the older setter for the
        // chosen clock is called.
        if (m_nvml.nvmlDeviceSetClockOffsets) {
            nvmlClockOffset_t o = {};
            o.version = nvmlClockOffset_v1;
            o.type = request.clock;
            o.pstate = NVML_PSTATE_0;
            o.clockOffsetMHz = offset;
            return m_nvml.nvmlDeviceSetClockOffsets(device, &o);
        }
        auto set = request.clock == NVML_CLOCK_GRAPHICS ? m_nvml.nvmlDeviceSetGpcClkVfOffset
                                                        : m_nvml.nvmlDeviceSetMemClkVfOffset;
        return set ? set(device, offset) : NVML_ERROR_FUNCTION_NOT_FOUND;
    }
    case WriteKind::FanSpeed:
        // CheckFan has already refused the request if this setter is not loaded, and has bounded
        // the speed, so the cast cannot lose anything.
        return m_nvml.nvmlDeviceSetFanSpeed_v2(device, request.fan, static_cast<unsigned int>(request.value));
    case WriteKind::FanAutomatic:
        return m_nvml.nvmlDeviceSetDefaultFanSpeed_v2(device, request.fan);
    case WriteKind::PowerLimit:
        return m_nvml.nvmlDeviceSetPowerManagementLimit(device, static_cast<unsigned int>(request.value));
    }
    // Reached only for a kind outside the enumeration.
    return NVML_ERROR_INVALID_ARGUMENT;
}

} // namespace helper
