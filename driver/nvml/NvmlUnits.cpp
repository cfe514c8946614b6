// The conversions between NVML's answers and the driver records.
#include "driver/nvml/NvmlUnits.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace nvml {

// Each NVML result maps to exactly one NVAPI status. Not-found, GPU-not-found and GPU-lost all
// become the device-not-found status, and any result not listed here falls to the generic
// NVAPI_ERROR.
NvAPI_Status ToStatus(nvmlReturn_t result)
{
    switch (result) {
    case NVML_SUCCESS:
        return NVAPI_OK;
    case NVML_ERROR_UNINITIALIZED:
        return NVAPI_API_NOT_INITIALIZED;
    case NVML_ERROR_INVALID_ARGUMENT:
        return NVAPI_INVALID_ARGUMENT;
    case NVML_ERROR_NOT_SUPPORTED:
    case NVML_ERROR_FUNCTION_NOT_FOUND:
        return NVAPI_NOT_SUPPORTED;
    case NVML_ERROR_NO_PERMISSION:
        return NVAPI_INVALID_USER_PRIVILEGE;
    case NVML_ERROR_NOT_FOUND:
    case NVML_ERROR_GPU_NOT_FOUND:
    case NVML_ERROR_GPU_IS_LOST:
        return NVAPI_NVIDIA_DEVICE_NOT_FOUND;
    case NVML_ERROR_ARGUMENT_VERSION_MISMATCH:
        return NVAPI_INCOMPATIBLE_STRUCT_VERSION;
    case NVML_ERROR_DRIVER_NOT_LOADED:
    case NVML_ERROR_LIBRARY_NOT_FOUND:
        return NVAPI_LIBRARY_NOT_FOUND;
    default:
        return NVAPI_ERROR;
    }
}

NvU32 KHz(long long mhz)
{
    // 4294967 MHz is the largest whole-MHz value whose kHz still fits 32 bits (4294967000), so
    // clamping before the multiply means it cannot wrap; a negative input gives 0.
    constexpr long long kMaxMHz = UINT32_MAX / 1000;
    return static_cast<NvU32>(std::clamp(mhz, 0LL, kMaxMHz) * 1000);
}

NvU32 DriverVersionNumber(const char* text)
{
    // Reads the digits at p and leaves p on the first non-digit; capping after each digit keeps n
    // at most cap, so n * 10 + 9 never overflows, however long the run of digits.
    auto number = [](const char*& p, unsigned long long cap) {
        unsigned long long n = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            n = std::min(cap, n * 10 + static_cast<unsigned>(*p - '0'));
        return n;
    };
    if (!text || !std::isdigit(static_cast<unsigned char>(*text)))
        return 0;
    const char* p = text;
    // With major capped at 42949671 and minor at 99 the result is at most 4294967199, which fits
    // 32 bits; "580.123" gives 58099 and a text without a dot such as "580" gives 58000.
    unsigned long long major = number(p, UINT32_MAX / 100 - 1);
    unsigned long long minor = *p == '.' ? number(++p, 99) : 0;
    return static_cast<NvU32>(major * 100 + minor);
}

NvU32 PowerPcm(unsigned int milliWatt, unsigned int defaultMilliWatt)
{
    if (defaultMilliWatt == 0)
        return 0;
    // Example: 250000 mW against a 200000 mW default is 250000 * 100000 / 200000 = 125000; for
    // 32-bit inputs the 64-bit product cannot overflow.
    unsigned long long pcm = static_cast<unsigned long long>(milliWatt) * 100000ULL / defaultMilliWatt;
    return static_cast<NvU32>(std::min<unsigned long long>(pcm, UINT32_MAX));
}

unsigned int PowerMilliWatt(NvU32 pcm, unsigned int defaultMilliWatt, unsigned int minMilliWatt,
                            unsigned int maxMilliWatt)
{
    // Example: 125000 pcm of a 200000 mW default gives 250000 mW before clamping.
    unsigned long long mw = static_cast<unsigned long long>(pcm) * defaultMilliWatt / 100000ULL;
    // std::clamp requires the low bound not above the high one, so limits given the wrong way
    // round are put in order first.
    if (minMilliWatt > maxMilliWatt)
        std::swap(minMilliWatt, maxMilliWatt);
    return static_cast<unsigned int>(std::clamp<unsigned long long>(mw, minMilliWatt, maxMilliWatt));
}

NvU32 GfxClockKHz(unsigned int stockMHz, int offsetMHz)
{
    return KHz(static_cast<long long>(stockMHz) + offsetMHz);
}

NvU32 MemClockKHz(unsigned int stockMHz, int offsetMHz)
{
    // The offset is halved with truncation toward zero: stock 7000 MHz with offset 1000 reads 7500
    // MHz (7500000 kHz), and an offset of -3 moves the clock by -1.
    return KHz(static_cast<long long>(stockMHz) + offsetMHz / kMemOffsetPerClockMHz);
}

namespace {
int ClampOffset(long long offset, int min, int max)
{
    if (min > max)
        std::swap(min, max);
    // Clamping in 64 bits lets differences beyond int's range saturate to a limit before the
    // narrowing cast.
    return static_cast<int>(std::clamp<long long>(offset, min, max));
}
} // namespace

int GfxOffsetFor(NvU32 wantedKHz, unsigned int stockMHz, int min, int max)
{
    // Sub-MHz parts of the wanted clock are dropped: 1950500 kHz against stock 1800 MHz gives an
    // offset of 150 before clamping.
    return ClampOffset(static_cast<long long>(wantedKHz / 1000) - stockMHz, min, max);
}

int MemOffsetFor(NvU32 wantedKHz, unsigned int stockMHz, int min, int max)
{
    long long shift = static_cast<long long>(wantedKHz / 1000) - stockMHz;
    // Example: 7500000 kHz against stock 7000 MHz is a 500 MHz shift and so an offset of 1000; the
    // limits apply to the doubled value, since they are offset limits.
    return ClampOffset(shift * kMemOffsetPerClockMHz, min, max);
}

} // namespace nvml
