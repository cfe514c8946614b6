// NVIDIA's management library, opened at run time with each function looked up on its own, so a
// driver that lacks a function fails only the operations that need it.
#pragma once

#include "driver/nvml/NvmlApi.h"

#include <string>

// Every function the driver may call: its name, and the type of its entry.
#define KORVAX_NVML_FUNCTIONS(X)                                                                             \
    X(nvmlInit_v2, nvmlInit_v2_t)                                                                            \
    X(nvmlShutdown, nvmlShutdown_t)                                                                          \
    X(nvmlErrorString, nvmlErrorString_t)                                                                    \
    X(nvmlSystemGetDriverVersion, nvmlSystemGetDriverVersion_t)                                              \
    X(nvmlDeviceGetCount_v2, nvmlDeviceGetCount_v2_t)                                                        \
    X(nvmlDeviceGetHandleByIndex_v2, nvmlDeviceGetHandleByIndex_v2_t)                                        \
    X(nvmlDeviceGetName, nvmlDeviceGetName_t)                                                                \
    X(nvmlDeviceGetPciInfo_v3, nvmlDeviceGetPciInfo_v3_t)                                                    \
    X(nvmlDeviceGetVbiosVersion, nvmlDeviceGetVbiosVersion_t)                                                \
    X(nvmlDeviceGetMemoryInfo, nvmlDeviceGetMemoryInfo_t)                                                    \
    X(nvmlDeviceGetMemoryBusWidth, nvmlDeviceGetMemoryBusWidth_t)                                            \
    X(nvmlDeviceGetNumGpuCores, nvmlDeviceGetNumGpuCores_t)                                                  \
    X(nvmlDeviceGetClockInfo, nvmlDeviceGetClockInfo_t)                                                      \
    X(nvmlDeviceGetMaxClockInfo, nvmlDeviceGetMaxClockInfo_t)                                                \
    X(nvmlDeviceGetDefaultApplicationsClock, nvmlDeviceGetDefaultApplicationsClock_t)                        \
    X(nvmlDeviceGetPerformanceState, nvmlDeviceGetPerformanceState_t)                                        \
    X(nvmlDeviceGetSupportedPerformanceStates, nvmlDeviceGetSupportedPerformanceStates_t)                    \
    X(nvmlDeviceGetMinMaxClockOfPState, nvmlDeviceGetMinMaxClockOfPState_t)                                  \
    X(nvmlDeviceGetClockOffsets, nvmlDeviceGetClockOffsets_t)                                                \
    X(nvmlDeviceSetClockOffsets, nvmlDeviceSetClockOffsets_t)                                                \
    X(nvmlDeviceGetGpcClkVfOffset, nvmlDeviceGetVfOffset_t)                                                  \
    X(nvmlDeviceGetMemClkVfOffset, nvmlDeviceGetVfOffset_t)                                                  \
    X(nvmlDeviceGetGpcClkMinMaxVfOffset, nvmlDeviceGetMinMaxVfOffset_t)                                      \
    X(nvmlDeviceGetMemClkMinMaxVfOffset, nvmlDeviceGetMinMaxVfOffset_t)                                      \
    X(nvmlDeviceSetGpcClkVfOffset, nvmlDeviceSetVfOffset_t)                                                  \
    X(nvmlDeviceSetMemClkVfOffset, nvmlDeviceSetVfOffset_t)                                                  \
    X(nvmlDeviceGetTemperature, nvmlDeviceGetTemperature_t)                                                  \
    X(nvmlDeviceGetNumFans, nvmlDeviceGetNumFans_t)                                                          \
    X(nvmlDeviceGetFanSpeed_v2, nvmlDeviceGetFanSpeed_v2_t)                                                  \
    X(nvmlDeviceGetMinMaxFanSpeed, nvmlDeviceGetMinMaxFanSpeed_t)                                            \
    X(nvmlDeviceGetFanControlPolicy_v2, nvmlDeviceGetFanControlPolicy_v2_t)                                  \
    X(nvmlDeviceSetFanSpeed_v2, nvmlDeviceSetFanSpeed_v2_t)                                                  \
    X(nvmlDeviceSetDefaultFanSpeed_v2, nvmlDeviceSetDefaultFanSpeed_v2_t)                                    \
    X(nvmlDeviceGetPowerManagementLimitConstraints, nvmlDeviceGetPowerLimitConstraints_t)                    \
    X(nvmlDeviceGetPowerManagementDefaultLimit, nvmlDeviceGetPowerLimit_t)                                   \
    X(nvmlDeviceGetPowerManagementLimit, nvmlDeviceGetPowerLimit_t)                                          \
    X(nvmlDeviceSetPowerManagementLimit, nvmlDeviceSetPowerManagementLimit_t)

namespace nvml {

// Owns one dlopen handle and exposes one public function pointer per KORVAX_NVML_FUNCTIONS entry.
// A pointer stays null when the opened library lacks that symbol, and every pointer is null again
// after Close.
class Library
{
public:
    Library() = default;
    ~Library();
    // Copying is deleted because the destructor closes the handle. Two copies would each call
    // dlclose on the same handle.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Opens the library at `path` (keeping it when it is already the open one) and looks every
    // function up. False when it cannot be opened or lacks nvmlInit_v2.
    bool Open(const std::string& path);
    // Clears every function pointer before closing the handle, then forgets the path. On a library
    // that was never opened, it only clears the pointers and the path.
    void Close();
    // Stays false after a failed Open, because Open closes the library again when nvmlInit_v2 is
    // missing.
    bool IsOpen() const { return m_handle != nullptr; }

// Expands each X entry into a null-initialized member, so nvmlShutdown becomes a member of type
// nvmlShutdown_t. Entries that share a type, such as the graphics and memory offset getters,
// become pointers of the same type.
#define KORVAX_NVML_MEMBER(name, type) type name = nullptr;
    KORVAX_NVML_FUNCTIONS(KORVAX_NVML_MEMBER)
#undef KORVAX_NVML_MEMBER

private:
    // Set from dlopen and null whenever no library is open. IsOpen reads only this handle.
    void* m_handle = nullptr;
    // The path that was opened, which Open compares against to keep an already open library
    // instead of reopening it. It is empty after Close.
    std::string m_path;
};

} // namespace nvml
