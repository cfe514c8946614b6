// The few NVIDIA management library (NVML) functions, records and codes the real cards' driver uses,
// declared from NVIDIA's public NVML API reference. Functions are looked up one by one at run time.
#pragma once

#include <cstddef>

extern "C" {

using nvmlReturn_t = int;
// NVML's return codes; nvmlReturn_t is a plain int rather than an enum, so a code not named here
// still reaches callers as its bare number.
constexpr nvmlReturn_t NVML_SUCCESS = 0;
constexpr nvmlReturn_t NVML_ERROR_UNINITIALIZED = 1;
constexpr nvmlReturn_t NVML_ERROR_INVALID_ARGUMENT = 2;
constexpr nvmlReturn_t NVML_ERROR_NOT_SUPPORTED = 3;
constexpr nvmlReturn_t NVML_ERROR_NO_PERMISSION = 4;
constexpr nvmlReturn_t NVML_ERROR_NOT_FOUND = 6;
constexpr nvmlReturn_t NVML_ERROR_INSUFFICIENT_SIZE = 7;
constexpr nvmlReturn_t NVML_ERROR_DRIVER_NOT_LOADED = 9;
constexpr nvmlReturn_t NVML_ERROR_TIMEOUT = 10;
constexpr nvmlReturn_t NVML_ERROR_LIBRARY_NOT_FOUND = 12;
constexpr nvmlReturn_t NVML_ERROR_FUNCTION_NOT_FOUND = 13;
constexpr nvmlReturn_t NVML_ERROR_GPU_IS_LOST = 15;
constexpr nvmlReturn_t NVML_ERROR_ARGUMENT_VERSION_MISMATCH = 25;
constexpr nvmlReturn_t NVML_ERROR_GPU_NOT_FOUND = 28;
constexpr nvmlReturn_t NVML_ERROR_UNKNOWN = 999;

// Never defined here: a device handle is only passed back into NVML and compared with null, never
// dereferenced.
struct nvmlDevice_st;
using nvmlDevice_t = nvmlDevice_st*;

// Clock domains (nvmlClockType_t) and which of a domain's clocks (nvmlClockId_t).
using nvmlClockType_t = int;
// The Bridge's offset paths write only the graphics and memory domains, and the helper protocol
// takes only those two; any type other than graphics goes to the memory setter on the older
// VF-offset path.
constexpr nvmlClockType_t NVML_CLOCK_GRAPHICS = 0;
constexpr nvmlClockType_t NVML_CLOCK_SM = 1;
constexpr nvmlClockType_t NVML_CLOCK_MEM = 2;

// Performance states P0 (fastest) to P15; 32 when unknown.
using nvmlPstates_t = int;
// Bridge::ReadPstates keeps only listed values from NVML_PSTATE_0 to NVML_PSTATE_15. It fills its
// buffer with NVML_PSTATE_UNKNOWN first, so a slot NVML leaves untouched falls outside that range
// and is dropped.
constexpr nvmlPstates_t NVML_PSTATE_0 = 0;
constexpr nvmlPstates_t NVML_PSTATE_15 = 15;
constexpr nvmlPstates_t NVML_PSTATE_UNKNOWN = 32;
// The length of the buffer handed to nvmlDeviceGetSupportedPerformanceStates: one slot for each of
// P0 to P15.
constexpr int NVML_MAX_GPU_PERF_PSTATES = 16;

using nvmlTemperatureSensors_t = int;
// The only sensor named here.
constexpr nvmlTemperatureSensors_t NVML_TEMPERATURE_GPU = 0;

using nvmlFanControlPolicy_t = unsigned int;
// The name's spelling follows NVML's own identifier and is kept as it stands.
constexpr nvmlFanControlPolicy_t NVML_FAN_POLICY_TEMPERATURE_CONTINOUS_SW = 0; // the driver's own curve
constexpr nvmlFanControlPolicy_t NVML_FAN_POLICY_MANUAL = 1;

// Buffer sizes NVML documents as large enough for its strings.
constexpr unsigned int NVML_SYSTEM_DRIVER_VERSION_BUFFER_SIZE = 80;
// NVML returns an error rather than a cut string when a buffer is smaller than these.
constexpr unsigned int NVML_DEVICE_NAME_V2_BUFFER_SIZE = 96;
constexpr unsigned int NVML_DEVICE_VBIOS_VERSION_BUFFER_SIZE = 32;

// NVML writes this record directly, so its layout must match NVML's v3 record byte for byte. 16
// bytes of legacy id, five 4-byte fields and 32 bytes of bus id make 68 bytes with no padding.
struct nvmlPciInfo_t
{
    char busIdLegacy[16];
    unsigned int domain;
    unsigned int bus;
    unsigned int device;
    // For example, 0x12345678 holds 0x1234 in the high half and 0x5678 in the low half.
    unsigned int pciDeviceId;    // device id in the high half, vendor id in the low half
    unsigned int pciSubSystemId; // subsystem id in the high half, subsystem vendor in the low half
    // Bridge::LoadApplied forces the last byte to 0 before treating this as a C string.
    char busId[32];
};
// These asserts fail the build if padding or a changed field size moves the layout off NVML's
// record.
static_assert(sizeof(nvmlPciInfo_t) == 68);
// 28 is the 16-byte legacy id followed by domain, bus and device, at 4 bytes each.
static_assert(offsetof(nvmlPciInfo_t, pciDeviceId) == 28);

// All three fields are filled by nvmlDeviceGetMemoryInfo; there is no version word in this record.
struct nvmlMemory_t
{
    unsigned long long total; // bytes
    unsigned long long free;
    unsigned long long used;
};
// Three 8-byte counters.
static_assert(sizeof(nvmlMemory_t) == 24);

// One clock domain's offset for one pstate, with its range (R555 and later).
struct nvmlClockOffset_t
{
    // Must be set to nvmlClockOffset_v1 before any get or set call, together with type and pstate,
    // which pick the entry.
    unsigned int version;
    nvmlClockType_t type;
    nvmlPstates_t pstate;
    // This field is signed, and a get also fills the range below it. Bridge::ReadDriverOffsets
    // swaps min and max when they arrive reversed.
    int clockOffsetMHz;
    int minClockOffsetMHz;
    int maxClockOffsetMHz;
};
// Six 4-byte fields; the size is folded into the version word below.
static_assert(sizeof(nvmlClockOffset_t) == 24);
// The struct size goes in the low bits and the version number 1 at bit 24: 24 | (1 << 24) =
// 0x01000018.
constexpr unsigned int nvmlClockOffset_v1 = sizeof(nvmlClockOffset_t) | (1u << 24);

using nvmlInit_v2_t = nvmlReturn_t (*)();
using nvmlShutdown_t = nvmlReturn_t (*)();
using nvmlErrorString_t = const char* (*)(nvmlReturn_t result);
using nvmlSystemGetDriverVersion_t = nvmlReturn_t (*)(char* version, unsigned int length);
using nvmlDeviceGetCount_v2_t = nvmlReturn_t (*)(unsigned int* count);
using nvmlDeviceGetHandleByIndex_v2_t = nvmlReturn_t (*)(unsigned int index, nvmlDevice_t* device);
using nvmlDeviceGetName_t = nvmlReturn_t (*)(nvmlDevice_t device, char* name, unsigned int length);
using nvmlDeviceGetPciInfo_v3_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlPciInfo_t* pci);
using nvmlDeviceGetVbiosVersion_t = nvmlReturn_t (*)(nvmlDevice_t device, char* version, unsigned int length);
using nvmlDeviceGetMemoryInfo_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlMemory_t* memory);
using nvmlDeviceGetMemoryBusWidth_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int* busWidth);
using nvmlDeviceGetNumGpuCores_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int* numCores);
using nvmlDeviceGetClockInfo_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlClockType_t type,
                                                  unsigned int* mhz);
using nvmlDeviceGetMaxClockInfo_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlClockType_t type,
                                                     unsigned int* mhz);
using nvmlDeviceGetDefaultApplicationsClock_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlClockType_t type,
                                                                 unsigned int* mhz);
using nvmlDeviceGetPerformanceState_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlPstates_t* pstate);
using nvmlDeviceGetSupportedPerformanceStates_t = nvmlReturn_t (*)(nvmlDevice_t device,
                                                                   nvmlPstates_t* pstates, unsigned int size);
using nvmlDeviceGetMinMaxClockOfPState_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlClockType_t type,
                                                            nvmlPstates_t pstate, unsigned int* minMHz,
                                                            unsigned int* maxMHz);
using nvmlDeviceGetClockOffsets_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlClockOffset_t* info);
using nvmlDeviceSetClockOffsets_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlClockOffset_t* info);
using nvmlDeviceGetVfOffset_t = nvmlReturn_t (*)(nvmlDevice_t device, int* offsetMHz);
using nvmlDeviceGetMinMaxVfOffset_t = nvmlReturn_t (*)(nvmlDevice_t device, int* minMHz, int* maxMHz);
using nvmlDeviceSetVfOffset_t = nvmlReturn_t (*)(nvmlDevice_t device, int offsetMHz);
using nvmlDeviceGetTemperature_t = nvmlReturn_t (*)(nvmlDevice_t device, nvmlTemperatureSensors_t sensor,
                                                    unsigned int* celsius);
using nvmlDeviceGetNumFans_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int* count);
using nvmlDeviceGetFanSpeed_v2_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int fan,
                                                    unsigned int* percent);
using nvmlDeviceGetMinMaxFanSpeed_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int* minPercent,
                                                       unsigned int* maxPercent);
using nvmlDeviceGetFanControlPolicy_v2_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int fan,
                                                            nvmlFanControlPolicy_t* policy);
using nvmlDeviceSetFanSpeed_v2_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int fan,
                                                    unsigned int percent);
using nvmlDeviceSetDefaultFanSpeed_v2_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int fan);
using nvmlDeviceGetPowerLimitConstraints_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int* minMilliWatt,
                                                              unsigned int* maxMilliWatt);
using nvmlDeviceGetPowerLimit_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int* milliWatt);
using nvmlDeviceSetPowerManagementLimit_t = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int milliWatt);
}
