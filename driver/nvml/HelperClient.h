// The NVML driver's writes through korvax-helper on the system bus, for a process that is not root.
// Each returns nothing when the helper is not to be used (this process is root, there is no system
// bus, or no helper is installed): the caller then writes through NVML itself, as root can.
#pragma once

#include "driver/api/NvApiTypes.h"
#include "driver/nvml/NvmlLibrary.h"

#include <optional>

namespace nvml {

class HelperClient
{
public:
    // The status of the helper's write: NVML's own result, NVAPI_INVALID_USER_PRIVILEGE when polkit
    // refused the caller, NVAPI_INVALID_ARGUMENT for a value outside the card's limits.
    static std::optional<NvAPI_Status> SetClockOffset(const Library& nvml, nvmlDevice_t device,
                                                      nvmlClockType_t type, int offsetMHz);
    static std::optional<NvAPI_Status> SetFanSpeed(const Library& nvml, nvmlDevice_t device, unsigned int fan,
                                                   unsigned int percent);
    static std::optional<NvAPI_Status> SetFanAutomatic(const Library& nvml, nvmlDevice_t device,
                                                       unsigned int fan);
    static std::optional<NvAPI_Status> SetPowerLimit(const Library& nvml, nvmlDevice_t device,
                                                     unsigned int milliWatt);
};

} // namespace nvml
