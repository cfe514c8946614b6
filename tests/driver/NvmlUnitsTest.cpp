// The real cards' driver's conversions between NVML's answers and the driver records.
#include "driver/nvml/NvmlUnits.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

using namespace nvml;

// Each row pairs an NVML result with the driver interface status that ToStatus must return.
// SCOPED_TRACE puts the row's name on any failure. The 12345 row shows that a code missing from
// the table falls back to NVAPI_ERROR.
TEST(NvmlUnits, StatusesMapToTheDriverInterfacesStatuses)
{
    const struct
    {
        const char* name;
        nvmlReturn_t result;
        NvAPI_Status status;
    } rows[] = {
        {"success", NVML_SUCCESS, NVAPI_OK},
        {"no permission is the insufficient-privilege status", NVML_ERROR_NO_PERMISSION, -137},
        {"not supported", NVML_ERROR_NOT_SUPPORTED, NVAPI_NOT_SUPPORTED},
        {"function not found", NVML_ERROR_FUNCTION_NOT_FOUND, NVAPI_NOT_SUPPORTED},
        {"uninitialised", NVML_ERROR_UNINITIALIZED, NVAPI_API_NOT_INITIALIZED},
        {"invalid argument", NVML_ERROR_INVALID_ARGUMENT, NVAPI_INVALID_ARGUMENT},
        {"GPU lost", NVML_ERROR_GPU_IS_LOST, NVAPI_NVIDIA_DEVICE_NOT_FOUND},
        {"driver not loaded", NVML_ERROR_DRIVER_NOT_LOADED, NVAPI_LIBRARY_NOT_FOUND},
        {"version mismatch", NVML_ERROR_ARGUMENT_VERSION_MISMATCH, NVAPI_INCOMPATIBLE_STRUCT_VERSION},
        {"unknown", NVML_ERROR_UNKNOWN, NVAPI_ERROR},
        {"a code NVML may add later", 12345, NVAPI_ERROR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ToStatus(row.result), row.status);
    }
    // The no-permission row uses the bare literal -137, so this check ties that literal to
    // NVAPI_INVALID_USER_PRIVILEGE and keeps the table from drifting away from the header.
    EXPECT_EQ(NVAPI_INVALID_USER_PRIVILEGE, -137);
}

// KHz multiplies megahertz by 1000 into 32 bits. Negative input gives 0. Anything above UINT32_MAX
// / 1000 = 4294967 MHz stops at 4294967 * 1000 = 4294967000 kHz instead of wrapping.
TEST(NvmlUnits, ClocksInMegahertzBecomeKilohertzWithoutWrapping)
{
    const struct
    {
        const char* name;
        // The field is long long so the rows can hold negative values and UINT_MAX without
        // narrowing.
        long long mhz;
        NvU32 khz;
    } rows[] = {
        {"zero", 0, 0},
        {"a boost clock", 2760, 2760000},
        {"negative (an offset below the clock)", -5, 0},
        {"the largest that fits", UINT32_MAX / 1000, UINT32_MAX / 1000 * 1000},
        {"the type's extreme", UINT_MAX, UINT32_MAX / 1000 * 1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KHz(row.mhz), row.khz);
    }
}

// The number is major * 100 + minor, and any third field is ignored: "580.95.05" gives 58095,
// "535.8" gives 53508, and "555" gives 55500. "570.133.07" gives 57099, so the minor stops at 99.
// Empty or non-numeric text gives 0. The oversized major stops at 42949671 * 100 + 1 = 4294967101
// instead of wrapping.
TEST(NvmlUnits, DriverVersionTextBecomesTheVersionNumber)
{
    const struct
    {
        const char* text;
        NvU32 number;
    } rows[] = {
        {"580.95.05", 58095},  {"535.8", 53508}, {"301.42", 30142}, {"555", 55500},
        {"570.133.07", 57099}, {"", 0},          {"beta", 0},       {"99999999999.1", 4294967101u},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(DriverVersionNumber(row.text), row.number);
    }
    // A null pointer is handled like unreadable text and gives 0.
    EXPECT_EQ(DriverVersionNumber(nullptr), 0u);
}

// PowerPcm gives the limit in per-cent-mille of the default, where 100000 is 100 %: 100000 mW of
// 200000 gives 50000. PowerMilliWatt goes the other way: 105000 of 200000 mW is 210000 mW, which
// is then clamped into [min, max].
TEST(NvmlUnits, PowerIsPerCentMilleOfTheDefaultLimit)
{
    EXPECT_EQ(PowerPcm(200000, 200000), 100000u);
    EXPECT_EQ(PowerPcm(100000, 200000), 50000u);
    EXPECT_EQ(PowerPcm(220000, 200000), 110000u);
    EXPECT_EQ(PowerPcm(123456, 0), 0u) << "a default of 0 divides nothing";
    // 4294967295 * 100000 does not fit in 32 bits, so the result saturates at UINT32_MAX.
    EXPECT_EQ(PowerPcm(UINT_MAX, 1), UINT32_MAX) << "saturates";

    EXPECT_EQ(PowerMilliWatt(105000, 200000, 100000, 220000), 210000u);
    EXPECT_EQ(PowerMilliWatt(200000, 200000, 100000, 220000), 220000u) << "clamped to the maximum";
    EXPECT_EQ(PowerMilliWatt(0, 200000, 100000, 220000), 100000u) << "clamped to the minimum";
    // UINT32_MAX per-cent-mille of UINT_MAX mW is far past 32 bits, and the result stops at the
    // maximum, UINT_MAX.
    EXPECT_EQ(PowerMilliWatt(UINT32_MAX, UINT_MAX, 0, UINT_MAX), UINT_MAX);
    // With the bounds given as 220000 and 100000, the value 100000 per-cent-mille of 200000 =
    // 200000 lies between them and must come back unchanged. The two limits act as an unordered
    // pair.
    EXPECT_EQ(PowerMilliWatt(100000, 200000, 220000, 100000), 200000u) << "limits given the wrong way round";
}

// GfxClockKHz is the stock MHz plus the offset, in kHz. MemClockKHz adds half of the offset. The
// OffsetFor functions undo this and clamp the result to the given range.
TEST(NvmlUnits, P0ClocksAreStockPlusOffsetAndBack)
{
    // Memory offsets count double: +200 MHz of offset shows as +100 MHz of memory clock.
    EXPECT_EQ(GfxClockKHz(2760, 100), 2860000u);
    EXPECT_EQ(MemClockKHz(10501, 200), 10601000u);
    // 100 - 1000 MHz is negative and reads as 0 kHz.
    EXPECT_EQ(GfxClockKHz(100, -1000), 0u);
    // UINT_MAX MHz plus half of INT_MAX saturates at the largest whole-MHz value in kHz.
    EXPECT_EQ(MemClockKHz(UINT_MAX, INT_MAX), UINT32_MAX / 1000 * 1000);

    // 2860000 kHz is 2860 MHz, and minus the stock 2760 that gives +100.
    EXPECT_EQ(GfxOffsetFor(2860000, 2760, -1000, 1000), 100);
    // 10601 - 10501 = 100 MHz of memory clock, which doubles to an offset of 200.
    EXPECT_EQ(MemOffsetFor(10601000, 10501, -2000, 6000), 200);
    EXPECT_EQ(GfxOffsetFor(9999000, 2760, -1000, 1000), 1000) << "clamped to the range";
    EXPECT_EQ(GfxOffsetFor(0, 2760, -1000, 1000), -1000);
    // The target equals stock, so the raw offset is 0. That lies outside [100, 200], and clamping
    // gives 100.
    EXPECT_EQ(GfxOffsetFor(2760000, 2760, 100, 200), 100) << "a range without 0";
    // UINT32_MAX kHz is 4294967 whole MHz above a stock of 0, and doubled for memory that is
    // 8589934.
    EXPECT_EQ(MemOffsetFor(UINT32_MAX, 0, INT_MIN, INT_MAX), 8589934) << "no overflow at the extremes";
    // The raw offset 0 is clamped against the swapped bounds [200, 100] and gives 100, the same as
    // the ordered range.
    EXPECT_EQ(GfxOffsetFor(2760000, 2760, 200, 100), 100) << "a range given the wrong way round";
}

} // namespace
