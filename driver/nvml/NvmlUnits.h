// The conversions between NVML's answers and the driver records: statuses, units, version numbers.
#pragma once

#include "driver/api/NvApiTypes.h"
#include "driver/nvml/NvmlApi.h"

namespace nvml {

// NVML's memory offset counts in the memory's transfer rate, which runs at twice the memory clock
// NVML reports: one MHz more memory clock takes two MHz of offset.
constexpr int kMemOffsetPerClockMHz = 2;

// NVAPI's status for an NVML result: a refusal for lack of rights is the insufficient-privilege
// status, an unsupported operation or missing function "not supported".
NvAPI_Status ToStatus(nvmlReturn_t result);

// MHz to kHz, clamped to 0 and to the largest kHz value instead of wrapping.
NvU32 KHz(long long mhz);

// "580.95.05" -> 58095: the major version times 100 plus the minor, which is capped at 99 so the
// number never reads as the next major version. 0 when the text has no leading number.
NvU32 DriverVersionNumber(const char* text);

// Power in milliwatts as per-cent-mille of the default limit (100000 = the default), saturating;
// 0 for a default of 0.
NvU32 PowerPcm(unsigned int milliWatt, unsigned int defaultMilliWatt);
// Per-cent-mille of the default limit to milliwatts, clamped to [min, max].
unsigned int PowerMilliWatt(NvU32 pcm, unsigned int defaultMilliWatt, unsigned int minMilliWatt,
                            unsigned int maxMilliWatt);

// A P0 clock as the program sees it: the stock top clock moved by an offset (memory offsets move
// the reported memory clock by half their value), in kHz.
NvU32 GfxClockKHz(unsigned int stockMHz, int offsetMHz);
NvU32 MemClockKHz(unsigned int stockMHz, int offsetMHz);
// The offset that brings a wanted P0 clock (kHz) from the stock top clock, clamped to [min, max].
int GfxOffsetFor(NvU32 wantedKHz, unsigned int stockMHz, int min, int max);
int MemOffsetFor(NvU32 wantedKHz, unsigned int stockMHz, int min, int max);

} // namespace nvml
