// The real cards' driver through its one export, running on the NVML test double: what it answers
// for each interface id, and what it asked NVML to write.
#include "tests/driver/NvmlDouble.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using test::kNvmlCard;

// Loads the bridge library and drives it through its interface-id lookup, with the NVML double
// answering underneath. Each test calls Start, sometimes several times, to begin again from a new
// scenario.
class NvmlBridge : public ::testing::Test
{
protected:
    // Starts the bridge on a scenario of the double of `level`: the initialise status.
    NvAPI_Status Start(const std::string& scenario, int level = 555)
    {
        // The scenario and driver level are chosen before Initialize, so the bridge sees them when
        // it starts; the rows of the table tests rely on this to start each row from a fresh card.
        nvml.Use(scenario, level);
        NvAPI_Status status = bridge.Get<NvAPI_Initialize_t>(nvid::Initialize)();
        // gpu is cleared first, so a failed start or a failed enumeration leaves it null; the
        // failing-function test checks exactly that case. Only the first handle is kept.
        gpu = nullptr;
        if (status == NVAPI_OK) {
            NvPhysicalGpuHandle h[NVAPI_MAX_PHYSICAL_GPUS] = {};
            NvU32 n = 0;
            if (bridge.Get<NvAPI_EnumPhysicalGPUs_t>(nvid::EnumPhysicalGPUs)(h, &n) == NVAPI_OK)
                gpu = h[0];
        }
        return status;
    }

    std::unique_ptr<NV_GPU_PERF_PSTATES_INFO_V2> Pstates(NvAPI_Status* status = nullptr)
    {
        // The table is built on the heap and zeroed before its version is set; status is filled
        // only when the caller asks for it.
        auto t = std::make_unique<NV_GPU_PERF_PSTATES_INFO_V2>();
        *t = {};
        t->version = NV_GPU_PERF_PSTATES_INFO_VER2;
        NvAPI_Status s = bridge.Get<NvAPI_GPU_GetPstatesInfo_t>(nvid::GPU_GetPstatesInfo)(gpu, t.get());
        if (status)
            *status = s;
        return t;
    }
    // Sends P0 with these clocks (kHz, 0 = leave) and voltage (mV, sent only when not 0).
    NvAPI_Status SetP0(NvU32 gfx, NvU32 mem, NvU32 mv = 0)
    {
        // Reads the current table, edits P0 in place and writes the whole table back, so the other
        // pstates pass through as they were read. Graphics and processor both take gfx, and a zero
        // keeps the value that was read. If the read fails, numClocks stays 0 and an empty table
        // is sent.
        auto t = Pstates();
        for (NvU32 i = 0; i < t->numClocks; ++i) {
            NV_GPU_PSTATE_CLOCK& c = t->pstates[0].clocks[i];
            if (c.domainId == NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS ||
                c.domainId == NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR)
                c.freq = gfx ? gfx : c.freq;
            if (c.domainId == NVAPI_GPU_PUBLIC_CLOCK_MEMORY)
                c.freq = mem ? mem : c.freq;
        }
        if (mv) {
            t->numVoltages = 1;
            // The voltage entry names the core domain, with its middle field 0 and the millivolts
            // last.
            t->pstates[0].voltages[0] = {NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE, 0, mv};
        }
        return bridge.Get<NvAPI_GPU_SetPstates_t>(nvid::GPU_SetPstates)(gpu, t.get());
    }
    std::pair<NvU32, NvU32> P0() // graphics and memory kHz as the table shows them
    {
        auto t = Pstates();
        // This relies on the P0 layout checked in the pstate test: clocks[0] is graphics and
        // clocks[1] is memory.
        return {t->pstates[0].clocks[0].freq, t->pstates[0].clocks[1].freq};
    }
    NvAPI_Status SetFan(NvU32 policy, NvU32 level)
    {
        NV_GPU_COOLER_LEVELS l = {};
        l.version = NV_GPU_COOLER_LEVELS_VER_BIG;
        // Only cooler[0] is filled, as {level, policy}, and it is sent to every cooler target.
        l.cooler[0] = {level, policy};
        return bridge.Get<NvAPI_GPU_SetCoolerLevels_t>(nvid::GPU_SetCoolerLevels)(
            gpu, NVAPI_COOLER_TARGET_ALL, &l);
    }
    NvAPI_Status SetPower(NvU32 pcm)
    {
        NV_GPU_POWER_POLICIES_STATUS st = {};
        st.version = NV_GPU_POWER_POLICIES_STATUS_VER;
        st.count = 1;
        // The power value is relative to the default limit: 100000 stands for the default. In the
        // power test, a default of 200000 means 105000 asks for a limit of 210000.
        st.entries[0].power = pcm;
        return bridge.Get<NvAPI_GPU_ClientPowerPoliciesSetStatus_t>(nvid::GPU_ClientPowerPoliciesSetStatus)(
            gpu, &st);
    }

    test::SimLibrary bridge{test::NvmlBridgePath()};
    test::NvmlDouble nvml;
    NvPhysicalGpuHandle gpu = nullptr;
};

TEST_F(NvmlBridge, IdentifiesTheCardFromNvml)
{
    ASSERT_EQ(Start("driver 580.95.05\ncard\nname NVIDIA GeForce RTX 4070\npci 0x278610DE 0x16F21458\n"
                    "vbios 95.04.5F.00.AB\nmemory-mb 12282\nbus-width 192\ncores 5888\n"),
              NVAPI_OK);
    ASSERT_NE(gpu, nullptr);
    // The name and BIOS string are copied as NVML gives them.
    NvAPI_ShortString text = {};
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetFullName_t>(nvid::GPU_GetFullName)(gpu, text), NVAPI_OK);
    EXPECT_STREQ(text, "NVIDIA GeForce RTX 4070");
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetVbiosVersionString_t>(nvid::GPU_GetVbiosVersionString)(gpu, text),
              NVAPI_OK);
    EXPECT_STREQ(text, "95.04.5F.00.AB");

    NvU32 device = 0, subsys = 0, rev = 7, ext = 0;
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetPCIIdentifiers_t>(nvid::GPU_GetPCIIdentifiers)(gpu, &device, &subsys,
                                                                                     &rev, &ext),
              NVAPI_OK);
    // The raw PCI words pass through unchanged. The revision comes back 0, and ext is the upper
    // half of the device word, 0x2786; rev starts at 7 and slot at 9 so the test can see that both
    // are written.
    EXPECT_EQ(device, 0x278610DEu);
    EXPECT_EQ(subsys, 0x16F21458u);
    EXPECT_EQ(rev, 0u);
    EXPECT_EQ(ext, 0x2786u);
    NvU32 bus = 0, slot = 9;
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetBusId_t>(nvid::GPU_GetBusId)(gpu, &bus), NVAPI_OK);
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetBusSlotId_t>(nvid::GPU_GetBusSlotId)(gpu, &slot), NVAPI_OK);
    EXPECT_EQ(bus, 1u); // the double's first card sits on bus 1, device 0
    EXPECT_EQ(slot, 0u);

    NvU32 value = 0, location = 0;
    EXPECT_EQ(
        bridge.Get<NvAPI_GPU_GetPhysicalFrameBufferSize_t>(nvid::GPU_GetPhysicalFrameBufferSize)(gpu, &value),
        NVAPI_OK);
    // Memory is reported in KB: 12282 MB times 1024.
    EXPECT_EQ(value, 12282u * 1024);
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetFBWidthAndLocation_t>(nvid::GPU_GetFBWidthAndLocation)(gpu, &value,
                                                                                             &location),
              NVAPI_OK);
    EXPECT_EQ(value, 192u);
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetGpuCoreCount_t>(nvid::GPU_GetGpuCoreCount)(gpu, &value), NVAPI_OK);
    EXPECT_EQ(value, 5888u);

    NvDisplayHandle display = nullptr, second = nullptr;
    auto enumDisplay = bridge.Get<NvAPI_EnumNvidiaDisplayHandle_t>(nvid::EnumNvidiaDisplayHandle);
    EXPECT_EQ(enumDisplay(0, &display), NVAPI_OK);
    // The single card has one display, so index 1 already ends the enumeration.
    EXPECT_EQ(enumDisplay(1, &second), NVAPI_END_ENUMERATION);
    NV_DISPLAY_DRIVER_VERSION ver = {};
    ver.version = NV_DISPLAY_DRIVER_VERSION_VER;
    EXPECT_EQ(bridge.Get<NvAPI_GetDisplayDriverVersion_t>(nvid::GetDisplayDriverVersion)(display, &ver),
              NVAPI_OK);
    // Driver 580.95.05 becomes 580 * 100 + 95 = 58095, dropping the last part; the branch string
    // keeps the whole text, and the adapter string is the card's name.
    EXPECT_EQ(ver.drvVersion, 58095u);
    EXPECT_STREQ(ver.szBuildBranchString, "580.95.05");
    EXPECT_STREQ(ver.szAdapterString, "NVIDIA GeForce RTX 4070");

    // The driver settings have no counterpart on Linux: those ids are not offered.
    for (NvU32 id : {nvid::DRS_CreateSession, nvid::DRS_LoadSettings, nvid::DRS_GetBaseProfile,
                     nvid::DRS_SetSetting, nvid::DRS_SaveSettings, nvid::DRS_DestroySession})
        EXPECT_EQ(bridge.Get<void*>(id), nullptr) << std::hex << id;
}

TEST_F(NvmlBridge, NamesAtAndOverTheirBuffersAreCutNeverOverrun)
{
    const struct
    {
        const char* name;
        size_t length;
        NvAPI_Status status;
        size_t shown;
    } rows[] = {
        {"63 characters fit", 63, NVAPI_OK, 63},
        {"64 are cut to 63", 64, NVAPI_OK, 63},
        {"95, NVML's longest, cut to 63", 95, NVAPI_OK, 63},
        {"96 do not fit NVML's buffer", 96, NVAPI_ERROR, 0},
    };
    // An NvAPI_ShortString holds 63 characters and a terminator, so names of 64 or 95 characters
    // are cut to 63. A 96-character name fails with NVAPI_ERROR and leaves the text empty.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Start("card\nname " + std::string(row.length, 'N') + "\nvbios " +
                        std::string(row.length, 'V') + "\n"),
                  NVAPI_OK);
        NvAPI_ShortString text = {};
        EXPECT_EQ(bridge.Get<NvAPI_GPU_GetFullName_t>(nvid::GPU_GetFullName)(gpu, text), row.status);
        EXPECT_EQ(std::string(text).size(), row.shown);
        NvAPI_ShortString bios = {};
        NvAPI_Status biosStatus =
            bridge.Get<NvAPI_GPU_GetVbiosVersionString_t>(nvid::GPU_GetVbiosVersionString)(gpu, bios);
        EXPECT_EQ(biosStatus == NVAPI_OK, row.length < 32) << "NVML's VBIOS buffer holds 31";
    }
    // A 79-character driver version is cut in the same way, to 63 characters of branch string.
    ASSERT_EQ(Start(std::string("driver ") + std::string(79, '5') + "\ncard\n"), NVAPI_OK);
    NvDisplayHandle display = nullptr;
    bridge.Get<NvAPI_EnumNvidiaDisplayHandle_t>(nvid::EnumNvidiaDisplayHandle)(0, &display);
    NV_DISPLAY_DRIVER_VERSION ver = {};
    ver.version = NV_DISPLAY_DRIVER_VERSION_VER;
    EXPECT_EQ(bridge.Get<NvAPI_GetDisplayDriverVersion_t>(nvid::GetDisplayDriverVersion)(display, &ver),
              NVAPI_OK);
    EXPECT_EQ(std::string(ver.szBuildBranchString).size(), 63u);
}

TEST_F(NvmlBridge, ShowsP0AsStockClocksPlusTheOffsetsInForce)
{
    // The offset lines follow the order current, minimum, maximum, step. Graphics is +100 MHz on a
    // stock 2760000 kHz, giving 2860000 in P0. The memory offset counts double, so 400 is +200
    // MHz: 10501000 + 200000 = 10701000.
    ASSERT_EQ(Start("card\ngfx-offset 100 -1000 1000 1\nmem-offset 400 -2000 6000 2\n"), NVAPI_OK);
    NvAPI_Status status = NVAPI_ERROR;
    auto t = Pstates(&status);
    ASSERT_EQ(status, NVAPI_OK);
    ASSERT_EQ(t->numPstates, 3u);
    EXPECT_EQ(t->numClocks, 3u);
    EXPECT_EQ(t->numVoltages, 0u) << "NVML reads no voltage";
    // Only P0 carries the offsets and has flags 1; P2 and P8 show their plain clocks.
    const NvU32 expected[][4] = {
        {0, 2860000, 10701000, 1}, {2, 2400000, 10001000, 0}, {8, 1200000, 405000, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->pstates[i].pstateId, expected[i][0]);
        EXPECT_EQ(t->pstates[i].clocks[0].domainId, NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS);
        EXPECT_EQ(t->pstates[i].clocks[0].freq, expected[i][1]);
        EXPECT_EQ(t->pstates[i].clocks[1].domainId, NVAPI_GPU_PUBLIC_CLOCK_MEMORY);
        EXPECT_EQ(t->pstates[i].clocks[1].freq, expected[i][2]);
        EXPECT_EQ(t->pstates[i].clocks[2].domainId, NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR);
        EXPECT_EQ(t->pstates[i].clocks[2].freq, expected[i][1]) << "the SM clock follows graphics";
        EXPECT_EQ(t->pstates[i].flags, expected[i][3]);
    }

    // Perf-clock levels are the pstates, slowest first; defaults are stock, the range is the offsets'.
    auto perf = std::make_unique<NV_GPU_PERF_CLOCKS>();
    *perf = {};
    perf->version = NV_GPU_PERF_CLOCKS_VER;
    // Levels run from the slowest pstate, so level 2 is P0. Memory's range is the offsets halved:
    // 10501000 - 1000000 = 9501000 and 10501000 + 3000000 = 13501000. Graphics spans 2760000 ±
    // 1000000. Level 3 lies past the three pstates, so it is rejected.
    ASSERT_EQ(bridge.Get<NvAPI_GPU_GetPerfClocks_t>(nvid::GPU_GetPerfClocks)(gpu, 2, perf.get()), NVAPI_OK);
    EXPECT_EQ(perf->numLevels, 3u);
    ASSERT_EQ(perf->numClocks, 3u);
    EXPECT_EQ(perf->clocks[0].domainId, NVAPI_GPU_PUBLIC_CLOCK_MEMORY);
    EXPECT_EQ(perf->clocks[0].defaultFreq, 10501000u);
    EXPECT_EQ(perf->clocks[0].minFreq, 9501000u);
    EXPECT_EQ(perf->clocks[0].maxFreq, 13501000u);
    EXPECT_EQ(perf->clocks[1].domainId, NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS);
    EXPECT_EQ(perf->clocks[1].currentFreq, 2860000u) << "the double runs in P0 with the offset";
    EXPECT_EQ(perf->clocks[1].defaultFreq, 2760000u);
    EXPECT_EQ(perf->clocks[1].minFreq, 1760000u);
    EXPECT_EQ(perf->clocks[1].maxFreq, 3760000u);
    EXPECT_EQ(perf->clocks[2].domainId, NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR);
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetPerfClocks_t>(nvid::GPU_GetPerfClocks)(gpu, 0, perf.get()), NVAPI_OK);
    EXPECT_EQ(perf->clocks[1].defaultFreq, 1200000u) << "level 0 is the slowest pstate";
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetPerfClocks_t>(nvid::GPU_GetPerfClocks)(gpu, 3, perf.get()),
              NVAPI_INVALID_ARGUMENT);

    NV_GPU_CLOCK_FREQUENCIES f = {};
    auto clocks = bridge.Get<NvAPI_GPU_GetAllClockFrequencies_t>(nvid::GPU_GetAllClockFrequencies);
    // Each row holds the clock type followed by the expected graphics, memory and processor
    // frequencies. Current shows P0 with its offsets; base and boost show stock memory, and the
    // processor frequency equals graphics in every row.
    const NvU32 types[][4] = {{NV_GPU_CLOCK_FREQUENCIES_CURRENT_FREQ, 2860000, 10701000, 2860000},
                              {NV_GPU_CLOCK_FREQUENCIES_BASE_CLOCK, 1920000, 10501000, 1920000},
                              {NV_GPU_CLOCK_FREQUENCIES_BOOST_CLOCK, 2760000, 10501000, 2760000}};
    for (const auto& type : types) {
        SCOPED_TRACE(type[0]);
        f = {};
        f.version = NV_GPU_CLOCK_FREQUENCIES_VER;
        f.ClockType = type[0];
        ASSERT_EQ(clocks(gpu, &f), NVAPI_OK);
        EXPECT_EQ(f.domain[NVAPI_GPU_PUBLIC_CLOCK_GRAPHICS].frequency, type[1]);
        EXPECT_EQ(f.domain[NVAPI_GPU_PUBLIC_CLOCK_MEMORY].frequency, type[2]);
        EXPECT_EQ(f.domain[NVAPI_GPU_PUBLIC_CLOCK_PROCESSOR].frequency, type[3]);
    }
    NvU32 pstate = 99;
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetCurrentPstate_t>(nvid::GPU_GetCurrentPstate)(gpu, &pstate), NVAPI_OK);
    EXPECT_EQ(pstate, 0u);

    // The older table layout carries the same clocks.
    auto v1 = std::make_unique<NV_GPU_PERF_PSTATES_INFO_V2>();
    *v1 = {};
    // The same buffer is requested in the older layout and then read through the V1 struct; its P0
    // memory clock still carries the offset.
    v1->version = NV_GPU_PERF_PSTATES_INFO_VER1;
    ASSERT_EQ(bridge.Get<NvAPI_GPU_GetPstatesInfo_t>(nvid::GPU_GetPstatesInfo)(gpu, v1.get()), NVAPI_OK);
    auto* t1 = reinterpret_cast<NV_GPU_PERF_PSTATES_INFO_V1*>(v1.get());
    EXPECT_EQ(t1->numPstates, 3u);
    EXPECT_EQ(t1->pstates[0].clocks[1].freq, 10701000u);
}

// What one clock tick of the main window asks of the driver for a clock-family card: the current
// pstate, the perf clocks of level 0 and the pstate table.
void ClockTick(test::SimLibrary& bridge, NvPhysicalGpuHandle gpu)
{
    // The results are ignored; only the NVML calls these steps cause matter.
    NvU32 pstate = 0;
    bridge.Get<NvAPI_GPU_GetCurrentPstate_t>(nvid::GPU_GetCurrentPstate)(gpu, &pstate);
    auto perf = std::make_unique<NV_GPU_PERF_CLOCKS>();
    *perf = {};
    perf->version = NV_GPU_PERF_CLOCKS_VER;
    bridge.Get<NvAPI_GPU_GetPerfClocks_t>(nvid::GPU_GetPerfClocks)(gpu, 0, perf.get());
    auto table = std::make_unique<NV_GPU_PERF_PSTATES_INFO_V2>();
    *table = {};
    table->version = NV_GPU_PERF_PSTATES_INFO_VER2;
    bridge.Get<NvAPI_GPU_GetPstatesInfo_t>(nvid::GPU_GetPstatesInfo)(gpu, table.get());
}

size_t CountOf(const std::vector<std::string>& calls, const std::string& fn)
{
    // Counts the calls whose name matches exactly.
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), fn));
}

TEST_F(NvmlBridge, ThePstateTableIsReadOnceAndAgainOnlyAfterAWrite)
{
    ASSERT_EQ(Start(kNvmlCard), NVAPI_OK);
    // The first tick after a start builds the table: one list of pstates, a minimum and maximum
    // for two clocks in each of three pstates, and the two offsets.
    nvml.ClearCalls();
    ClockTick(bridge, gpu);
    std::vector<std::string> calls = nvml.Calls();
    EXPECT_EQ(CountOf(calls, "nvmlDeviceGetSupportedPerformanceStates"), 1u);
    EXPECT_EQ(CountOf(calls, "nvmlDeviceGetMinMaxClockOfPState"), 6u) << "three pstates, two clocks each";
    EXPECT_EQ(CountOf(calls, "nvmlDeviceGetClockOffsets"), 2u);

    // Every later tick asks only for what it shows: the pstate and the three clocks now.
    for (int tick = 0; tick < 3; ++tick) {
        nvml.ClearCalls();
        ClockTick(bridge, gpu);
        EXPECT_EQ(nvml.Calls(),
                  (std::vector<std::string>{"nvmlDeviceGetPerformanceState", "nvmlDeviceGetClockInfo",
                                            "nvmlDeviceGetClockInfo", "nvmlDeviceGetClockInfo"}))
            << "tick " << tick;
    }

    // A write moves the offsets the table shows: the next read asks the card again, and shows them.
    ASSERT_EQ(SetP0(2860000, 0), NVAPI_OK);
    nvml.ClearCalls();
    EXPECT_EQ(P0(), std::make_pair(NvU32{2860000}, NvU32{10501000}));
    calls = nvml.Calls();
    EXPECT_EQ(CountOf(calls, "nvmlDeviceGetSupportedPerformanceStates"), 1u);
    EXPECT_EQ(CountOf(calls, "nvmlDeviceGetClockOffsets"), 2u);
    nvml.ClearCalls();
    ClockTick(bridge, gpu);
    EXPECT_EQ(CountOf(nvml.Calls(), "nvmlDeviceGetSupportedPerformanceStates"), 0u);

    // Another of the user's processes (the command line beside the window) wrote offsets: its change
    // of the session file has the next read ask the card again, once.
    {
        // The appended line names bus 99, while this card sits on bus 1. A change to the session
        // file alone is enough to make the next read ask NVML again, and only once.
        std::ofstream session(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/korvax-nvml-offsets",
                              std::ios::app);
        session << "0000:99:00.0 gfx 10\n";
    }
    nvml.ClearCalls();
    ClockTick(bridge, gpu);
    EXPECT_EQ(CountOf(nvml.Calls(), "nvmlDeviceGetSupportedPerformanceStates"), 1u);
    nvml.ClearCalls();
    ClockTick(bridge, gpu);
    EXPECT_EQ(CountOf(nvml.Calls(), "nvmlDeviceGetSupportedPerformanceStates"), 0u);

    // A refused write reads the table again too: the card, not this driver, says what stands.
    ASSERT_EQ(Start(std::string(kNvmlCard) + "refuse-writes\n"), NVAPI_OK);
    ClockTick(bridge, gpu);
    EXPECT_NE(SetP0(2900000, 0), NVAPI_OK);
    nvml.ClearCalls();
    EXPECT_EQ(P0(), std::make_pair(NvU32{2760000}, NvU32{10501000}));
    EXPECT_EQ(CountOf(nvml.Calls(), "nvmlDeviceGetSupportedPerformanceStates"), 1u);
}

TEST_F(NvmlBridge, P0ClockWritesBecomeClampedOffsets)
{
    // Each row gives a scenario to add to the card, the P0 clocks to send, the exact writes
    // expected and the clocks read back.
    const struct
    {
        const char* name;
        const char* scenario;
        NvU32 gfx, mem;
        std::vector<std::string> writes;
        std::pair<NvU32, NvU32> readBack;
    } rows[] = {
        {"both clocks up; memory offset counts double",
         "",
         2860000,
         10601000,
         {"nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=100 -> 0",
          "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=200 -> 0"},
         {2860000, 10601000}},
        {"only the clock that moves is written",
         "",
         0,
         10401000,
         {"nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=-200 -> 0"},
         {2760000, 10401000}},
        {"beyond the range: clamped",
         "",
         9000000,
         100000,
         {"nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=1000 -> 0",
          "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=-2000 -> 0"},
         {3760000, 9501000}},
        {"snapped to the card's step; the read-back shows it",
         "gfx-offset 0 -1000 1000 15\n",
         2860000,
         0,
         {"nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=100 -> 0"},
         {2850000, 10501000}},
        {"a range without 0: stock clocks ask for its lower end",
         "gfx-offset 150 100 200 1\n",
         2760000,
         0,
         {"nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=100 -> 0"},
         {2860000, 10501000}},
        {"the same clocks again write nothing", "", 2760000, 10501000, {}, {2760000, 10501000}},
        {"an odd memory offset sent back unchanged stays",
         "mem-offset 201 -2000 6000 1\n",
         2760000,
         10601000,
         {},
         {2760000, 10601000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Start(std::string("card\n") + row.scenario), NVAPI_OK);
        EXPECT_EQ(SetP0(row.gfx, row.mem), NVAPI_OK);
        EXPECT_EQ(nvml.Writes(), row.writes);
        EXPECT_EQ(P0(), row.readBack);
    }
}

TEST_F(NvmlBridge, VoltageWritesSucceedOnlyWhenTheyChangeNothing)
{
    ASSERT_EQ(Start(kNvmlCard), NVAPI_OK);
    // Any non-zero voltage refuses the whole table, so its clock change is not written either.
    EXPECT_EQ(SetP0(2860000, 0, 1050), NVAPI_NOT_SUPPORTED);
    EXPECT_EQ(nvml.Writes(), std::vector<std::string>{}) << "nothing of a refused table is written";
    auto t = Pstates();
    // A voltage entry that asks for 0 mV is accepted.
    t->numVoltages = 1; // a voltage entry that asks for nothing
    t->pstates[0].voltages[0] = {NVAPI_GPU_PERF_VOLTAGE_INFO_DOMAIN_CORE, 0, 0};
    EXPECT_EQ(bridge.Get<NvAPI_GPU_SetPstates_t>(nvid::GPU_SetPstates)(gpu, t.get()), NVAPI_OK);
}

TEST_F(NvmlBridge, DriversThatReadOffsetsBackAsZeroShowWhatThisSessionApplied)
{
    // This driver always reads offsets back as zero, so the bridge shows the offsets it applied
    // itself, and it keeps them across a new start in the same driver session.
    ASSERT_EQ(Start("offsets-read-zero\ncard\n"), NVAPI_OK);
    EXPECT_EQ(SetP0(2860000, 10601000), NVAPI_OK);
    EXPECT_EQ(P0(), std::make_pair(2860000u, 10601000u));
    EXPECT_EQ(SetP0(2860000, 10601000), NVAPI_OK);
    EXPECT_EQ(nvml.Writes().size(), 2u) << "the kept offsets count as in force: nothing is written again";
    // A restarted program in the same driver session reads back what it applied.
    ASSERT_EQ(Start("offsets-read-zero\ncard\n"), NVAPI_OK);
    EXPECT_EQ(P0(), std::make_pair(2860000u, 10601000u));
    // Going back to stock clocks is kept in the same way: the next start shows stock again.
    EXPECT_EQ(SetP0(2760000, 10501000), NVAPI_OK);
    EXPECT_EQ(P0(), std::make_pair(2760000u, 10501000u));
    ASSERT_EQ(Start("offsets-read-zero\ncard\n"), NVAPI_OK);
    EXPECT_EQ(P0(), std::make_pair(2760000u, 10501000u));
}

TEST_F(NvmlBridge, WithoutRightsWritesAreRefusedAndReadsGoOn)
{
    // Every write returns 4 from the double, and the bridge reports each one as
    // INVALID_USER_PRIVILEGE.
    ASSERT_EQ(Start(std::string("refuse-writes\n") + kNvmlCard), NVAPI_OK);
    EXPECT_EQ(SetP0(2860000, 0), NVAPI_INVALID_USER_PRIVILEGE);
    EXPECT_EQ(SetFan(NVAPI_COOLER_POLICY_MANUAL, 60), NVAPI_INVALID_USER_PRIVILEGE);
    EXPECT_EQ(SetFan(NVAPI_COOLER_POLICY_AUTO, 0), NVAPI_INVALID_USER_PRIVILEGE);
    EXPECT_EQ(SetPower(100000), NVAPI_INVALID_USER_PRIVILEGE);
    // Although the card has two fans, only fan 0 is tried for each fan write. SetPower's 100000
    // maps to this card's default limit of 200000.
    EXPECT_EQ(nvml.Writes(), (std::vector<std::string>{
                                 "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=100 -> 4",
                                 "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=60 -> 4",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=0 -> 4",
                                 "nvmlDeviceSetPowerManagementLimit gpu=0 limit=200000 -> 4",
                             }));
    // Reads still work and show the stock P0.
    EXPECT_EQ(P0(), std::make_pair(2760000u, 10501000u));
    NvAPI_ShortString text = {};
    EXPECT_EQ(bridge.Get<NvAPI_GetErrorMessage_t>(nvid::GetErrorMessage)(NVAPI_INVALID_USER_PRIVILEGE, text),
              NVAPI_OK);
    EXPECT_STREQ(text, "NVAPI_INVALID_USER_PRIVILEGE");
}

// The fan timer asks for the level and the policy; the fans' count and range are the card's own,
// asked once, unless the driver failed to answer, which is asked again.
TEST_F(NvmlBridge, TheFanTimerAsksForTheLevelAndThePolicyAndTheFansOnce)
{
    // Calls are cleared before each read, so the list returned holds only that read's NVML calls,
    // next to the minimum fan level.
    auto read = [&] {
        auto cooler = std::make_unique<NV_GPU_COOLER_SETTINGS>();
        cooler->version = NV_GPU_COOLER_SETTINGS_VER_3;
        nvml.ClearCalls();
        EXPECT_EQ(bridge.Get<NvAPI_GPU_GetCoolerSettings_t>(nvid::GPU_GetCoolerSettings)(
                      gpu, NVAPI_COOLER_TARGET_ALL, cooler.get()),
                  NVAPI_OK);
        return std::make_pair(cooler->cooler0.defaultMinLevel, nvml.Calls());
    };
    const std::vector<std::string> every{"nvmlDeviceGetFanSpeed_v2", "nvmlDeviceGetFanControlPolicy_v2"};
    ASSERT_EQ(Start(kNvmlCard), NVAPI_OK);
    auto [min, calls] = read();
    EXPECT_EQ(min, 30u);
    EXPECT_EQ(CountOf(calls, "nvmlDeviceGetNumFans"), 1u);
    EXPECT_EQ(CountOf(calls, "nvmlDeviceGetMinMaxFanSpeed"), 1u);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(read().second, every) << "tick " << tick;
    // The kept range of 30 to 100 rejects 101 without asking NVML.
    EXPECT_EQ(SetFan(NVAPI_COOLER_POLICY_MANUAL, 101), NVAPI_INVALID_ARGUMENT) << "the kept range holds";

    // When the range query fails, the minimum is taken as 0, and every read asks for the range
    // again.
    ASSERT_EQ(Start(std::string(kNvmlCard) + "fail nvmlDeviceGetMinMaxFanSpeed 999\n"), NVAPI_OK);
    for (int tick = 0; tick < 2; ++tick) {
        std::tie(min, calls) = read();
        EXPECT_EQ(min, 0u) << "0-100 where the driver does not say";
        EXPECT_EQ(CountOf(calls, "nvmlDeviceGetMinMaxFanSpeed"), 1u) << "a failed answer is asked again";
    }
}

TEST_F(NvmlBridge, FansAreSetTogetherAndReadFromTheFirst)
{
    ASSERT_EQ(Start(kNvmlCard), NVAPI_OK);
    auto cooler = std::make_unique<NV_GPU_COOLER_SETTINGS>();
    auto read = [&] {
        *cooler = {};
        cooler->version = NV_GPU_COOLER_SETTINGS_VER_3;
        return bridge.Get<NvAPI_GPU_GetCoolerSettings_t>(nvid::GPU_GetCoolerSettings)(
            gpu, NVAPI_COOLER_TARGET_ALL, cooler.get());
    };
    ASSERT_EQ(read(), NVAPI_OK);
    EXPECT_EQ(cooler->cooler0.defaultMinLevel, 30u);
    EXPECT_EQ(cooler->cooler0.defaultMaxLevel, 100u);
    EXPECT_EQ(cooler->cooler0.currentLevel, 30u);
    EXPECT_EQ(cooler->cooler0.currentPolicy, NVAPI_COOLER_POLICY_AUTO);

    // A manual level is written to each fan in turn, and the read reports the first fan.
    EXPECT_EQ(SetFan(NVAPI_COOLER_POLICY_MANUAL, 35), NVAPI_OK);
    ASSERT_EQ(read(), NVAPI_OK);
    EXPECT_EQ(cooler->cooler0.currentLevel, 35u);
    EXPECT_EQ(cooler->cooler0.currentPolicy, NVAPI_COOLER_POLICY_MANUAL);
    // A level of 101 is rejected and causes no write.
    EXPECT_EQ(SetFan(NVAPI_COOLER_POLICY_MANUAL, 101), NVAPI_INVALID_ARGUMENT);
    // Automatic mode resets each fan to its default speed; the level passed with it is not
    // written.
    EXPECT_EQ(SetFan(NVAPI_COOLER_POLICY_AUTO, 35), NVAPI_OK);
    EXPECT_EQ(nvml.Writes(), (std::vector<std::string>{
                                 "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=35 -> 0",
                                 "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=1 speed=35 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=0 -> 0",
                                 "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=1 -> 0",
                             }));

    NV_GPU_THERMAL_SETTINGS thermal = {};
    thermal.version = NV_GPU_THERMAL_SETTINGS_VER_2;
    EXPECT_EQ(bridge.Get<NvAPI_GPU_GetThermalSettings_t>(nvid::GPU_GetThermalSettings)(
                  gpu, NVAPI_THERMAL_TARGET_ALL, &thermal),
              NVAPI_OK);
    EXPECT_EQ(thermal.sensor[0].currentTemp, 45);
}

TEST_F(NvmlBridge, PowerIsShownAgainstTheDefaultLimitAndClampedToItsLimits)
{
    // The power line reads default 200000, minimum 100000, maximum 220000 and current 180000.
    // Relative to the default, these become 50000, 110000 and 90000, with the default itself as
    // 100000.
    ASSERT_EQ(Start("card\npower 200000 100000 220000 180000\n"), NVAPI_OK);
    NV_GPU_POWER_POLICIES_INFO info = {};
    info.version = NV_GPU_POWER_POLICIES_INFO_VER;
    auto getInfo = bridge.Get<NvAPI_GPU_ClientPowerPoliciesGetInfo_t>(nvid::GPU_ClientPowerPoliciesGetInfo);
    ASSERT_EQ(getInfo(gpu, &info), NVAPI_OK);
    EXPECT_EQ(info.valid, 1);
    ASSERT_EQ(info.count, 1);
    EXPECT_EQ(info.entries[0].minPower, 50000u);
    EXPECT_EQ(info.entries[0].defaultPower, 100000u);
    EXPECT_EQ(info.entries[0].maxPower, 110000u);
    NV_GPU_POWER_POLICIES_STATUS st = {};
    st.version = NV_GPU_POWER_POLICIES_STATUS_VER;
    auto getStatus =
        bridge.Get<NvAPI_GPU_ClientPowerPoliciesGetStatus_t>(nvid::GPU_ClientPowerPoliciesGetStatus);
    ASSERT_EQ(getStatus(gpu, &st), NVAPI_OK);
    EXPECT_EQ(st.entries[0].power, 90000u);

    // 105000 of the default 200000 is a limit of 210000. 150000 would be 300000, so it is clamped
    // to the maximum of 220000.
    EXPECT_EQ(SetPower(105000), NVAPI_OK);
    EXPECT_EQ(SetPower(150000), NVAPI_OK);
    EXPECT_EQ(nvml.Writes(),
              (std::vector<std::string>{"nvmlDeviceSetPowerManagementLimit gpu=0 limit=210000 -> 0",
                                        "nvmlDeviceSetPowerManagementLimit gpu=0 limit=220000 -> 0"}));

    // A default of 0 gives no 100 %: nothing valid, nothing divided, nothing written.
    ASSERT_EQ(Start("card\npower 0 0 0 0\n"), NVAPI_OK);
    info = {};
    info.version = NV_GPU_POWER_POLICIES_INFO_VER;
    EXPECT_EQ(getInfo(gpu, &info), NVAPI_OK);
    EXPECT_EQ(info.valid, 0);
    EXPECT_NE(getStatus(gpu, &st), NVAPI_OK);
    EXPECT_EQ(SetPower(100000), NVAPI_NOT_SUPPORTED);
    EXPECT_EQ(nvml.Writes(), std::vector<std::string>{});
}

TEST_F(NvmlBridge, OlderDriversLackOnlyWhatNeedsTheirMissingFunctions)
{
    // Each row gives a driver level and the status expected from reading the table, setting P0,
    // reading the bus width and setting the fan, along with the clock writes.
    const struct
    {
        const char* name;
        int level;
        NvAPI_Status pstates, setP0, busWidth, fan;
        std::vector<std::string> writes;
    } rows[] = {
        {"R555: per-pstate offsets",
         555,
         NVAPI_OK,
         NVAPI_OK,
         NVAPI_OK,
         NVAPI_OK,
         {"nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=100 -> 0",
          "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=200 -> 0"}},
        {"before R555: VF offsets",
         550,
         NVAPI_OK,
         NVAPI_OK,
         NVAPI_OK,
         NVAPI_OK,
         {"nvmlDeviceSetGpcClkVfOffset gpu=0 offset=100 -> 0",
          "nvmlDeviceSetMemClkVfOffset gpu=0 offset=200 -> 0"}},
        // No table to edit: a write of one lists no P0.
        {"before R515: no pstate table, no offsets, no fan control",
         510,
         NVAPI_NOT_SUPPORTED,
         NVAPI_INVALID_ARGUMENT,
         NVAPI_OK,
         NVAPI_NOT_SUPPORTED,
         {}},
        {"before R510: no bus width either",
         470,
         NVAPI_NOT_SUPPORTED,
         NVAPI_INVALID_ARGUMENT,
         NVAPI_NOT_SUPPORTED,
         NVAPI_NOT_SUPPORTED,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same card at each level: from 555 the offsets are written per pstate, and at 550
        // through the VF-offset calls.
        ASSERT_EQ(Start(kNvmlCard, row.level), NVAPI_OK);
        NvAPI_Status status = NVAPI_ERROR;
        Pstates(&status);
        EXPECT_EQ(status, row.pstates);
        EXPECT_EQ(SetP0(2860000, 10601000), row.setP0);
        NvU32 width = 0;
        EXPECT_EQ(bridge.Get<NvAPI_GPU_GetFBWidthAndLocation_t>(nvid::GPU_GetFBWidthAndLocation)(gpu, &width,
                                                                                                 nullptr),
                  row.busWidth);
        EXPECT_EQ(SetFan(NVAPI_COOLER_POLICY_AUTO, 0), row.fan);
        std::vector<std::string> writes = nvml.Writes();
        // The automatic fan reset writes fan defaults where the level supports it; those writes
        // are removed so that each row compares clock writes only.
        writes.erase(
            std::remove_if(writes.begin(), writes.end(),
                           [](const std::string& w) { return w.find("FanSpeed") != std::string::npos; }),
            writes.end());
        EXPECT_EQ(writes, row.writes);
        // What every driver has keeps working.
        NvAPI_ShortString name = {};
        // The name and the pstates 2.0 reads succeed at every level. Their clocks are never marked
        // editable, and writing pstates 2.0 is always refused.
        EXPECT_EQ(bridge.Get<NvAPI_GPU_GetFullName_t>(nvid::GPU_GetFullName)(gpu, name), NVAPI_OK);
        NV_GPU_PERF_PSTATES20_INFO p20 = {};
        p20.version = NV_GPU_PERF_PSTATES20_INFO_VER;
        EXPECT_EQ(bridge.Get<NvAPI_GPU_GetPstates20_t>(nvid::GPU_GetPstates20)(gpu, &p20), NVAPI_OK);
        EXPECT_EQ(p20.pstates[0].clocks[0].bIsEditable, 0u) << "pstates 2.0 offsets are never editable here";
        EXPECT_EQ(bridge.Get<NvAPI_GPU_SetPstates20_t>(nvid::GPU_SetPstates20)(gpu, &p20),
                  NVAPI_NOT_SUPPORTED);
    }
}

TEST_F(NvmlBridge, ALibraryThatIsNotAUsableNvmlFailsTheStartAndSaysWhatToInstall)
{
    test::TempDir dir;
    test::TempDir::Write(dir.file("text.so"), "not a library");
    // A FIFO on which an open for reading could wait; this row checks that the start does not hang
    // on it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.so").c_str(), 0600), 0);
    const struct
    {
        const char* name;
        std::string library;
        std::string scenario;
        // The problem text must begin with cause and must contain remedy somewhere.
        std::string cause;  // the start problem's text begins so
        const char* remedy; // and goes on to say this
    } rows[] = {
        {"missing", dir.file("absent.so"), "", dir.file("absent.so") + " was not found", "nvidia-driver"},
        {"not a library", dir.file("text.so"), "", dir.file("text.so") + " was not found", "nvidia-driver"},
        {"a pipe, which must not block the start", dir.file("pipe.so"), "", dir.file("pipe.so"),
         "nvidia-driver"},
        {"a folder", dir.path(), "", dir.path(), "nvidia-driver"},
        {"a library without nvmlInit_v2", test::SimLibraryPath(), "", test::SimLibraryPath(),
         "nvidia-driver"},
        {"NVML finds no driver", test::NvmlDoublePath(), "init-fails 9\n", "NVML says no NVIDIA driver",
         "nvidia-driver"},
        {"NVML may not open the devices", test::NvmlDoublePath(), "init-fails 4\n", "NVML may not open",
         "permissions"},
        {"NVML fails otherwise", test::NvmlDoublePath(), "init-fails 999\n",
         "NVML did not start (Double error)", "reinstall"},
    };
    auto problem = [&] {
        return std::string(bridge.Get<Korvax_GetStartProblem_t>(nvid::Korvax_GetStartProblem)());
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The third argument picks the library the bridge loads in place of the double.
        nvml.Use(row.scenario, 555, row.library);
        // Both Initialize and the GPU enumeration must fail after a bad start.
        EXPECT_NE(bridge.Get<NvAPI_Initialize_t>(nvid::Initialize)(), NVAPI_OK);
        NvPhysicalGpuHandle h[NVAPI_MAX_PHYSICAL_GPUS] = {};
        NvU32 n = 0;
        EXPECT_NE(bridge.Get<NvAPI_EnumPhysicalGPUs_t>(nvid::EnumPhysicalGPUs)(h, &n), NVAPI_OK);
        EXPECT_EQ(problem().rfind(row.cause, 0), 0u) << problem();
        EXPECT_NE(problem().find(row.remedy), std::string::npos) << problem();
    }
    ASSERT_EQ(Start(kNvmlCard), NVAPI_OK);
    // A good start clears any earlier problem text.
    EXPECT_EQ(problem(), "") << "a good start has nothing to say";
    ASSERT_EQ(Start("driver 580.95.05\n"), NVAPI_OK);
    // A driver with no card starts, but still gives a problem text.
    EXPECT_EQ(problem().rfind("NVML found no NVIDIA card", 0), 0u) << problem();
}

TEST_F(NvmlBridge, GpuCountsFromNoneToMoreThanTheHandlesHold)
{
    auto count = [&] {
        NvPhysicalGpuHandle h[NVAPI_MAX_PHYSICAL_GPUS] = {};
        NvU32 n = 0;
        NvAPI_Status s = bridge.Get<NvAPI_EnumPhysicalGPUs_t>(nvid::EnumPhysicalGPUs)(h, &n);
        // Returns the count on success and the status otherwise, so one comparison covers both.
        return s == NVAPI_OK ? static_cast<int>(n) : s;
    };
    ASSERT_EQ(Start("driver 580.95.05\n"), NVAPI_OK);
    EXPECT_EQ(count(), NVAPI_NVIDIA_DEVICE_NOT_FOUND);
    NvDisplayHandle display = nullptr;
    EXPECT_EQ(bridge.Get<NvAPI_EnumNvidiaDisplayHandle_t>(nvid::EnumNvidiaDisplayHandle)(0, &display),
              NVAPI_END_ENUMERATION);
    // 63 copies on top of the card make 64 cards. 64 copies make 65, and 64 are still reported,
    // which fills the handle array without running past it.
    ASSERT_EQ(Start("card\ncopies 63\n"), NVAPI_OK);
    EXPECT_EQ(count(), 64);
    ASSERT_EQ(Start("card\ncopies 64\n"), NVAPI_OK);
    EXPECT_EQ(count(), 64);
}

// Every entry on every failing NVML function: a status, never a crash or a write outside a record.
TEST_F(NvmlBridge, AnyNvmlFunctionFailingFailsOnlyTheEntriesThatNeedIt)
{
    const char* functions[] = {
        "nvmlSystemGetDriverVersion",
        "nvmlDeviceGetCount_v2",
        "nvmlDeviceGetHandleByIndex_v2",
        "nvmlDeviceGetName",
        "nvmlDeviceGetPciInfo_v3",
        "nvmlDeviceGetVbiosVersion",
        "nvmlDeviceGetMemoryInfo",
        "nvmlDeviceGetMemoryBusWidth",
        "nvmlDeviceGetNumGpuCores",
        "nvmlDeviceGetClockInfo",
        "nvmlDeviceGetMaxClockInfo",
        "nvmlDeviceGetDefaultApplicationsClock",
        "nvmlDeviceGetPerformanceState",
        "nvmlDeviceGetSupportedPerformanceStates",
        "nvmlDeviceGetMinMaxClockOfPState",
        "nvmlDeviceGetClockOffsets",
        "nvmlDeviceSetClockOffsets",
        "nvmlDeviceGetTemperature",
        "nvmlDeviceGetNumFans",
        "nvmlDeviceGetFanSpeed_v2",
        "nvmlDeviceGetMinMaxFanSpeed",
        "nvmlDeviceGetFanControlPolicy_v2",
        "nvmlDeviceSetFanSpeed_v2",
        "nvmlDeviceSetDefaultFanSpeed_v2",
        "nvmlDeviceGetPowerManagementLimitConstraints",
        "nvmlDeviceGetPowerManagementDefaultLimit",
        "nvmlDeviceGetPowerManagementLimit",
        "nvmlDeviceSetPowerManagementLimit",
    };
    for (const char* fn : functions) {
        SCOPED_TRACE(fn);
        // 999 makes the named function fail with a status that no case above gives.
        ASSERT_EQ(Start(std::string("fail ") + fn + " 999\n" + kNvmlCard), NVAPI_OK);
        // If the count or the handle lookup fails, enumeration fails too and leaves gpu null, so
        // the entries below cannot run.
        if (!gpu) {
            EXPECT_TRUE(std::string(fn).find("Count") != std::string::npos ||
                        std::string(fn).find("Handle") != std::string::npos);
            continue;
        }
        int failed = 0;
        NvAPI_ShortString text = {};
        // failed counts the entries that returned an error; each entry runs whatever failed before
        // it.
        failed += bridge.Get<NvAPI_GPU_GetFullName_t>(nvid::GPU_GetFullName)(gpu, text) != NVAPI_OK;
        failed += bridge.Get<NvAPI_GPU_GetVbiosVersionString_t>(nvid::GPU_GetVbiosVersionString)(gpu, text) !=
                  NVAPI_OK;
        NvU32 a = 0, b = 0, c = 0, d = 0;
        failed += bridge.Get<NvAPI_GPU_GetPCIIdentifiers_t>(nvid::GPU_GetPCIIdentifiers)(gpu, &a, &b, &c,
                                                                                         &d) != NVAPI_OK;
        failed += bridge.Get<NvAPI_GPU_GetPhysicalFrameBufferSize_t>(nvid::GPU_GetPhysicalFrameBufferSize)(
                      gpu, &a) != NVAPI_OK;
        failed += bridge.Get<NvAPI_GPU_GetFBWidthAndLocation_t>(nvid::GPU_GetFBWidthAndLocation)(
                      gpu, &a, &b) != NVAPI_OK;
        failed += bridge.Get<NvAPI_GPU_GetGpuCoreCount_t>(nvid::GPU_GetGpuCoreCount)(gpu, &a) != NVAPI_OK;
        failed += bridge.Get<NvAPI_GPU_GetCurrentPstate_t>(nvid::GPU_GetCurrentPstate)(gpu, &a) != NVAPI_OK;
        NvDisplayHandle display = nullptr;
        bridge.Get<NvAPI_EnumNvidiaDisplayHandle_t>(nvid::EnumNvidiaDisplayHandle)(0, &display);
        NV_DISPLAY_DRIVER_VERSION ver = {};
        ver.version = NV_DISPLAY_DRIVER_VERSION_VER;
        failed += bridge.Get<NvAPI_GetDisplayDriverVersion_t>(nvid::GetDisplayDriverVersion)(display, &ver) !=
                  NVAPI_OK;
        // Clock types 0, 1 and 2.
        for (NvU32 type = 0; type < 3; ++type) {
            NV_GPU_CLOCK_FREQUENCIES f = {};
            f.version = NV_GPU_CLOCK_FREQUENCIES_VER;
            f.ClockType = type;
            failed += bridge.Get<NvAPI_GPU_GetAllClockFrequencies_t>(nvid::GPU_GetAllClockFrequencies)(
                          gpu, &f) != NVAPI_OK;
        }
        auto perf = std::make_unique<NV_GPU_PERF_CLOCKS>();
        *perf = {};
        perf->version = NV_GPU_PERF_CLOCKS_VER;
        failed +=
            bridge.Get<NvAPI_GPU_GetPerfClocks_t>(nvid::GPU_GetPerfClocks)(gpu, 0, perf.get()) != NVAPI_OK;
        NvAPI_Status status = NVAPI_OK;
        Pstates(&status);
        failed += status != NVAPI_OK;
        failed += SetP0(2860000, 10601000) != NVAPI_OK;
        NV_GPU_PERF_PSTATES20_INFO p20 = {};
        p20.version = NV_GPU_PERF_PSTATES20_INFO_VER;
        failed += bridge.Get<NvAPI_GPU_GetPstates20_t>(nvid::GPU_GetPstates20)(gpu, &p20) != NVAPI_OK;
        NV_GPU_THERMAL_SETTINGS thermal = {};
        thermal.version = NV_GPU_THERMAL_SETTINGS_VER_2;
        failed += bridge.Get<NvAPI_GPU_GetThermalSettings_t>(nvid::GPU_GetThermalSettings)(
                      gpu, 15, &thermal) != NVAPI_OK;
        // The smallest cooler record: nothing past its 152 bytes may be written.
        auto cooler = std::make_unique<NV_GPU_COOLER_SETTINGS>();
        // Filling with 0xAB lets the check after the call see whether the smallest record's bounds
        // were overrun.
        std::memset(cooler.get(), 0xAB, sizeof(*cooler));
        cooler->version = NV_GPU_COOLER_SETTINGS_VER_1;
        failed += bridge.Get<NvAPI_GPU_GetCoolerSettings_t>(nvid::GPU_GetCoolerSettings)(
                      gpu, 7, cooler.get()) != NVAPI_OK;
        EXPECT_EQ(reinterpret_cast<const NvU8*>(cooler.get())[152], 0xAB);
        failed += SetFan(NVAPI_COOLER_POLICY_MANUAL, 50) != NVAPI_OK;
        failed += SetFan(NVAPI_COOLER_POLICY_AUTO, 0) != NVAPI_OK;
        NV_GPU_POWER_POLICIES_INFO info = {};
        info.version = NV_GPU_POWER_POLICIES_INFO_VER;
        failed += bridge.Get<NvAPI_GPU_ClientPowerPoliciesGetInfo_t>(nvid::GPU_ClientPowerPoliciesGetInfo)(
                      gpu, &info) != NVAPI_OK;
        NV_GPU_POWER_POLICIES_STATUS st = {};
        st.version = NV_GPU_POWER_POLICIES_STATUS_VER;
        failed += bridge.Get<NvAPI_GPU_ClientPowerPoliciesGetStatus_t>(
                      nvid::GPU_ClientPowerPoliciesGetStatus)(gpu, &st) != NVAPI_OK;
        failed += SetPower(110000) != NVAPI_OK;
        // The fan count, range and policy have stand-ins (one fan, 0-100 %, automatic); every other
        // function fails the entries that need it.
        const std::string name = fn;
        bool standIn = name == "nvmlDeviceGetNumFans" || name == "nvmlDeviceGetMinMaxFanSpeed" ||
                       name == "nvmlDeviceGetFanControlPolicy_v2";
        // The three fan functions named here make no entry fail, and every other function makes at
        // least one entry fail.
        EXPECT_EQ(failed >= 1, !standIn);
    }
}

TEST_F(NvmlBridge, ExtremeClocksOffsetsAndLimitsSaturate)
{
    // Extreme values in every field: graphics at the largest kHz with the largest offset, memory
    // at 0 with the most negative offset, power and temperature at the largest value.
    ASSERT_EQ(Start("card\npstate 0 gfx 0 4294967295 mem 0 0\ngfx-offset 2147483647 -2147483648 "
                    "2147483647 1\nmem-offset -2147483648 -2147483648 2147483647 1\n"
                    "power 4294967295 0 4294967295 4294967295\ntemperature 4294967295\n"),
              NVAPI_OK);
    // The sum saturates and is then shown in whole MHz, UINT32_MAX / 1000 * 1000 = 4294967000;
    // memory stops at 0 instead of wrapping.
    EXPECT_EQ(P0(), std::make_pair(UINT32_MAX / 1000 * 1000, 0u));
    auto perf = std::make_unique<NV_GPU_PERF_CLOCKS>();
    *perf = {};
    perf->version = NV_GPU_PERF_CLOCKS_VER;
    ASSERT_EQ(bridge.Get<NvAPI_GPU_GetPerfClocks_t>(nvid::GPU_GetPerfClocks)(gpu, 0, perf.get()), NVAPI_OK);
    EXPECT_EQ(perf->clocks[0].minFreq, 0u) << "memory: stock 0 less the largest offset";
    EXPECT_EQ(perf->clocks[1].maxFreq, UINT32_MAX / 1000 * 1000);
    EXPECT_EQ(SetP0(UINT32_MAX, 1), NVAPI_OK);
    NV_GPU_PERF_PSTATES20_INFO p20 = {};
    p20.version = NV_GPU_PERF_PSTATES20_INFO_VER;
    ASSERT_EQ(bridge.Get<NvAPI_GPU_GetPstates20_t>(nvid::GPU_GetPstates20)(gpu, &p20), NVAPI_OK);
    // Offsets converted to kHz saturate at the int32 ends instead of overflowing.
    EXPECT_EQ(p20.pstates[0].clocks[0].freqDelta_kHz.max, INT32_MAX);
    EXPECT_EQ(p20.pstates[0].clocks[1].freqDelta_kHz.min, INT32_MIN);
    NV_GPU_POWER_POLICIES_INFO info = {};
    info.version = NV_GPU_POWER_POLICIES_INFO_VER;
    ASSERT_EQ(
        bridge.Get<NvAPI_GPU_ClientPowerPoliciesGetInfo_t>(nvid::GPU_ClientPowerPoliciesGetInfo)(gpu, &info),
        NVAPI_OK);
    // A maximum equal to the default is 100 %, so maxPower is 100000.
    EXPECT_EQ(info.entries[0].maxPower, 100000u);
    EXPECT_EQ(SetPower(UINT32_MAX), NVAPI_OK);
    NV_GPU_THERMAL_SETTINGS thermal = {};
    thermal.version = NV_GPU_THERMAL_SETTINGS_VER_2;
    ASSERT_EQ(bridge.Get<NvAPI_GPU_GetThermalSettings_t>(nvid::GPU_GetThermalSettings)(gpu, 15, &thermal),
              NVAPI_OK);
    // The temperature is capped at 255.
    EXPECT_EQ(thermal.sensor[0].currentTemp, 255);
}

} // namespace
