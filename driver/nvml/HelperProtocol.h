// The system-bus interface of korvax-helper, shared by the helper and the NVML driver that calls it.
// Every method names a card by its PCI bus id and answers NVML's own result of the write (an int);
// a request the helper will not carry out gets one of the errors below instead.
#pragma once

namespace nvml::helper {

constexpr const char* kService = "org.korvax.Helper1";
constexpr const char* kPath = "/org/korvax/Helper1";
constexpr const char* kInterface = "org.korvax.Helper1";
// The polkit action every write is authorised against.
constexpr const char* kAction = "org.korvax.Korvax.write";

// SetClockOffset(s busId, u clockType, i offsetMHz) -> i   clockType: NVML_CLOCK_GRAPHICS or _MEM
// SetFanSpeed(s busId, u fan, u percent) -> i
// SetFanAutomatic(s busId, u fan) -> i
// SetPowerLimit(s busId, u milliWatt) -> i
constexpr const char* kSetClockOffset = "SetClockOffset";
constexpr const char* kSetFanSpeed = "SetFanSpeed";
constexpr const char* kSetFanAutomatic = "SetFanAutomatic";
constexpr const char* kSetPowerLimit = "SetPowerLimit";

constexpr const char* kErrorNotAuthorized = "org.korvax.Helper1.Error.NotAuthorized";
constexpr const char* kErrorInvalidRequest = "org.korvax.Helper1.Error.InvalidRequest";
constexpr const char* kErrorUnknownCard = "org.korvax.Helper1.Error.UnknownCard";
constexpr const char* kErrorOutOfRange = "org.korvax.Helper1.Error.OutOfRange";
constexpr const char* kErrorNotSupported = "org.korvax.Helper1.Error.NotSupported";
constexpr const char* kErrorNoDriver = "org.korvax.Helper1.Error.NoDriver";

} // namespace nvml::helper
