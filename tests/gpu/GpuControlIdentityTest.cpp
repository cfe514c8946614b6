// The driver loader's statuses, GpuControl's start and its identification reads.
#include "tests/driver/NvmlDouble.h"
#include "tests/gpu/GpuTestSupport.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

using test::GpuTest;

// One loader failure: the path given, the status every entry point must then return and the
// expected start of the message.
struct LoaderCase
{
    const char* what;
    std::string path;
    NvAPI_Status status;
    std::string problem; // the line on standard error
};

TEST(NvApiLoader, LibraryThatIsMissingOrNotADriverGivesMinusTwoEverywhereAndSaysWhy)
{
    test::TempDir dir;
    // A text file named .so, a FIFO and the folder itself each fail the loader at a different
    // check.
    test::TempDir::Write(dir.file("text.so"), "this is not a shared library\n");
    ::mkfifo(dir.file("fifo.so").c_str(), 0600);
    // This library loads but has no nvapi_QueryInterface export.
    const std::string noExport = test::BinDir() + "/tests/libkorvax-test-noexport.so";
    const std::string reinstall = "; reinstall korvax";
    const LoaderCase cases[] = {
        {"missing", dir.file("nothing-here.so"), NVAPI_LIBRARY_NOT_FOUND,
         "cannot open the driver library " + dir.file("nothing-here.so") + ": No such file or directory" +
             reinstall},
        // Regression: loading a FIFO blocked the start for ever.
        {"a FIFO, never read", dir.file("fifo.so"), NVAPI_LIBRARY_NOT_FOUND,
         "cannot open the driver library " + dir.file("fifo.so") + ": not a regular file" + reinstall},
        // Regression: a bare name was searched for along LD_LIBRARY_PATH, where a FIFO of that name
        // blocked the start for ever.
        {"a bare name", "fifo", NVAPI_LIBRARY_NOT_FOUND,
         "cannot open the driver library fifo: the name has no folder; give the library's path, such as "
         "./fifo" +
             reinstall},
        {"a folder", dir.path(), NVAPI_LIBRARY_NOT_FOUND,
         "cannot open the driver library " + dir.path() + ": not a regular file" + reinstall},
        {"not a shared library", dir.file("text.so"), NVAPI_LIBRARY_NOT_FOUND,
         "cannot open the driver library " + dir.file("text.so") + ": "},
        {"no export", noExport, NVAPI_LIBRARY_NOT_FOUND,
         noExport + " is not a driver library: it has no nvapi_QueryInterface"},
    };
    ::unsetenv("KORVAX_NVAPI");
    for (const LoaderCase& c : cases) {
        // SCOPED_TRACE names the row in any failure inside the loop.
        SCOPED_TRACE(c.what);
        NvApiLoader loader(c.path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(loader.NvAPI_Initialize(), c.status) << c.what;
        // Initialize is called twice, yet standard error must hold a single line, so a loader
        // reports its problem only once.
        EXPECT_EQ(loader.NvAPI_Initialize(), c.status) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind(prefix, 0) == 0 tests for "starts with", so the text after the prefix, such as the
        // not-a-shared-library reason, is not fixed.
        EXPECT_EQ(loader.Problem().rfind(c.problem, 0), 0u) << loader.Problem();
        EXPECT_EQ(err, "korvax: " + loader.Problem() + "\n") << "one line, once";
        NvAPI_ShortString name = {};
        // After a failed load every entry point returns the same status, not just Initialize, and
        // QueryInterface hands out no function.
        EXPECT_EQ(loader.NvAPI_GPU_GetFullName(nullptr, name), c.status) << c.what;
        NvDRSSessionHandle s = nullptr;
        EXPECT_EQ(loader.NvAPI_DRS_CreateSession(&s), c.status) << c.what;
        EXPECT_EQ(loader.QueryInterface(nvid::Initialize), nullptr);
    }
}

TEST(NvApiLoader, UnknownIdGivesMinusThreeAndEachEntryIsLookedUpOnce)
{
    NvApiLoader loader(test::BinDir() + "/tests/libkorvax-test-minidriver.so");
    ASSERT_EQ(loader.Load(), NVAPI_OK);
    NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS] = {};
    NvU32 count = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loader.NvAPI_EnumPhysicalGPUs(handles, &count), NVAPI_NO_IMPLEMENTATION);
    EXPECT_EQ(loader.NvAPI_Initialize(), NVAPI_OK);
    EXPECT_EQ(loader.NvAPI_Initialize(), NVAPI_OK);
    // The minidriver answers this id with a function that counts how often each id was looked up.
    auto queries = reinterpret_cast<int (*)(unsigned)>(loader.QueryInterface(0x7E570001));
    ASSERT_NE(queries, nullptr);
    // Three calls cost only one lookup, so the loader keeps each entry it has resolved.
    EXPECT_EQ(queries(nvid::EnumPhysicalGPUs), 1);
    EXPECT_EQ(queries(nvid::Initialize), 2); // once at load, once as the table's entry
}

TEST(NvApiLoader, DriverThatFailsToInitialiseIsReleasedWithMinusOne)
{
    test::SimLibrary sim;
    ASSERT_EQ(sim.Start("offset"), NVAPI_OK);
    // Only the next Initialize call fails; the loader's single try falls on it and returns
    // NVAPI_ERROR.
    sim.Control()->injectFault(nvid::Initialize, kSimFaultNextCalls, 1, 0);
    NvApiLoader loader(test::SimLibraryPath());
    EXPECT_EQ(loader.NvAPI_Initialize(), NVAPI_ERROR);
    NvU32 count = 0;
    NvPhysicalGpuHandle handles[NVAPI_MAX_PHYSICAL_GPUS] = {};
    EXPECT_EQ(loader.NvAPI_EnumPhysicalGPUs(handles, &count), NVAPI_ERROR); // the first try's result sticks
    // A driver that gives no reason of its own is named with its status.
    EXPECT_EQ(loader.Problem(), "the driver " + test::SimLibraryPath() + " did not start (status -1)");
}

TEST(NvApiLoader, DefaultPathComesFromTheEnvironment)
{
    // The default loader is the program's; a fresh one resolves KORVAX_NVAPI the same way.
    test::TempDir dir;
    ::setenv("KORVAX_NVAPI", dir.file("absent.so").c_str(), 1);
    // A default-constructed loader takes its path from KORVAX_NVAPI, and here loading that absent
    // file gives NVAPI_LIBRARY_NOT_FOUND.
    NvApiLoader loader;
    EXPECT_EQ(loader.Load(), NVAPI_LIBRARY_NOT_FOUND);
    EXPECT_EQ(loader.LibraryPath(), dir.file("absent.so"));
    ::unsetenv("KORVAX_NVAPI");
    // besideName keeps only the part after the last '/' and calls DefaultLibraryPath again each
    // time, so the result follows the environment as it is changed below.
    auto besideName = [] {
        std::string path = NvApiLoader::DefaultLibraryPath();
        return path.substr(path.rfind('/') + 1);
    };
    // A chosen simulated scenario means the simulated card; none means the real cards' driver.
    ::setenv("KORVAX_SIM_SCENARIO", "clock", 1);
    EXPECT_EQ(besideName(), "libkorvax-simgpu.so");
    ::setenv("KORVAX_SIM_SCENARIO", "", 1);
    EXPECT_EQ(besideName(), "libkorvax-nvml.so");
    ::unsetenv("KORVAX_SIM_SCENARIO");
    EXPECT_EQ(besideName(), "libkorvax-nvml.so");
    NvApiLoader beside;
    // The result of the load is not checked here, only which path the loader chose.
    beside.Load();
    EXPECT_EQ(beside.LibraryPath(), NvApiLoader::DefaultLibraryPath());
}

class GpuIdentity : public GpuTest
{
};

TEST_F(GpuIdentity, TheNvmlDriversOwnReasonIsTheLineForAStartWithoutDriverOrCard)
{
    test::NvmlDouble nvml;
    const struct
    {
        const char* name;
        std::string scenario;
        std::string library;
        std::string problem;
    } rows[] = {
        {"no NVML", "", "/nonexistent/libnvidia-ml.so.1",
         "/nonexistent/libnvidia-ml.so.1 was not found or is not NVIDIA's management library: install "
         "NVIDIA's driver (Debian: nvidia-driver, from non-free)"},
        {"no driver", "init-fails 9\n", "", "NVML says no NVIDIA driver is running: install NVIDIA's driver"},
        {"no card", "driver 580.95.05\n", "", "NVML found no NVIDIA card: check that nvidia-smi lists one"},
        {"a card", test::kNvmlCard, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets up the same NvmlDouble again before a fresh loader and GpuControl are
        // built on the bridge library.
        nvml.Use(row.scenario, 555, row.library);
        NvApiLoader loader(test::NvmlBridgePath());
        GpuControl control(loader);
        testing::internal::CaptureStderr();
        control.Initialize();
        const std::string err = testing::internal::GetCapturedStderr();
        // Each expected problem is only a prefix; the row with a working card expects an empty
        // problem.
        EXPECT_EQ(loader.Problem().rfind(row.problem, 0), 0u) << loader.Problem();
        // A start with a card prints nothing; every other row prints its problem once, prefixed
        // "korvax: ".
        EXPECT_EQ(err, row.problem.empty() ? "" : "korvax: " + loader.Problem() + "\n");
    }
}

TEST_F(GpuIdentity, InitializeReadsHandlesDisplaysAndTheSelectedCardsIds)
{
    Start("offset");
    // The offset scenario has one card and one display. Initialize reads the card's PCI ids, and a
    // start without trouble leaves status 0 and no message boxes.
    EXPECT_EQ(gpu->m_nGpuCount, 1u);
    EXPECT_NE(gpu->m_hGpus[0], nullptr);
    EXPECT_EQ(gpu->m_nDisplayCount, 1u);
    EXPECT_EQ(gpu->m_wVendorId, 0x10DE);
    EXPECT_EQ(gpu->m_wDeviceId, 0x1180);
    EXPECT_EQ(gpu->m_wSubVendorId, 0x10DE);
    EXPECT_EQ(gpu->m_wSubSystemId, 0x0969);
    EXPECT_EQ(gpu->m_nStatus, 0);
    EXPECT_TRUE(boxes.empty());

    // The card line's reads, straight through the driver table.
    NvAPI_ShortString name = {};
    EXPECT_EQ(gpu->Driver().NvAPI_GPU_GetFullName(gpu->m_hGpus[gpu->m_nCurGpu], name), 0);
    EXPECT_STREQ(name, "Simulated GeForce GTX 680");
    NvU32 kb = 0;
    EXPECT_EQ(gpu->Driver().NvAPI_GPU_GetPhysicalFrameBufferSize(gpu->m_hGpus[0], &kb), 0);
    // kb >> 10 divides by 1024, so the expected size is 2048 × 1024 = 2097152.
    EXPECT_EQ(kb >> 10, 2048u);
    NV_DISPLAY_DRIVER_VERSION ver = {};
    // The version word has to be filled in before the call, as NVAPI's versioned records require.
    ver.version = NV_DISPLAY_DRIVER_VERSION_VER;
    EXPECT_EQ(gpu->Driver().NvAPI_GetDisplayDriverVersion(gpu->m_hDisplays[0], &ver), 0);
    EXPECT_EQ(ver.drvVersion, 30142u);
}

TEST_F(GpuIdentity, StartFailuresShowTheStandardMessageBox)
{
    Start("none", 2);
    // Enumeration fails on the none scenario, which shows the enumeration box, leaves m_wDeviceId
    // at 0 and stores the status name in m_szError.
    EXPECT_EQ(boxes, std::vector<std::string>{"NvAPI_EnumPhysicalGPUs failed"});
    EXPECT_EQ(gpu->m_wDeviceId, 0);
    EXPECT_STREQ(gpu->m_szError, "NVAPI_NVIDIA_DEVICE_NOT_FOUND");

    boxes.clear();
    test::TempDir dir;
    NvApiLoader missing(dir.file("missing.so"));
    GpuControl broken(missing);
    // RecordMessages collects broken's message boxes into the same boxes list.
    RecordMessages(broken);
    EXPECT_EQ(broken.Initialize(), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Initial nvAPI fail!"});
    EXPECT_EQ(broken.m_nStatus, NVAPI_LIBRARY_NOT_FOUND);
    EXPECT_STREQ(broken.m_szError, "NVAPI_LIBRARY_NOT_FOUND");
    // Every later operation fails cleanly.
    GpuPerfInfo info = {};
    int temp = 5;
    EXPECT_EQ(broken.GetTemperature(temp, -1), 1);
    // GetTemperature sets its output to 0 even when the driver never loaded.
    EXPECT_EQ(temp, 0);
    EXPECT_EQ(broken.GetPstates20(-1, &info), 1);
    EXPECT_EQ(broken.SetFrameRateTarget(60), 1);
}

TEST_F(GpuIdentity, FourDisplaysAreCountedAndTheIdentityReadEndsTheStatus)
{
    test::TempDir dir;
    std::string path = dir.file("four.scenario");
    test::TempDir::Write(path, "displays = 4\n[card]\nfamily = offset\ndevice-id = 0x1189\n");
    ASSERT_EQ(sim.Start(path), NVAPI_OK);
    // The fourth argument gives the status the fault returns, here NVAPI_NOT_SUPPORTED.
    sim.Control()->injectFault(nvid::GPU_GetPCIIdentifiers, kSimFaultAlways, 0, NVAPI_NOT_SUPPORTED);
    GpuControl control(test::SimLoader());
    EXPECT_EQ(control.Initialize(), 0); // a failed identity read does not fail the start
    EXPECT_EQ(control.m_nDisplayCount, 4u);
    // m_nStatus keeps the status of the identity read, the last step of the start, and the device
    // id stays 0.
    EXPECT_EQ(control.m_nStatus, NVAPI_NOT_SUPPORTED);
    EXPECT_EQ(control.m_wDeviceId, 0);

    sim.Control()->clearFaults();
    // A second GpuControl on the same simulator, with the faults cleared, reads the scenario's
    // device id 0x1189 and ends with status 0.
    GpuControl again(test::SimLoader());
    EXPECT_EQ(again.Initialize(), 0);
    EXPECT_EQ(again.m_wDeviceId, 0x1189);
    EXPECT_EQ(again.m_nStatus, 0);
}

TEST_F(GpuIdentity, GpuMinusOneAddressesTheSelectedGpu)
{
    Start("rig");
    WORD v = 0, d = 0, sv = 0, ss = 0;
    // -1 selects m_nCurGpu, set to 1 here, so the first read gets device id 0x1080, and index 2
    // given outright gets 0x1189.
    gpu->m_nCurGpu = 1;
    EXPECT_EQ(gpu->GetPciIds(-1, v, d, sv, ss), 0);
    EXPECT_EQ(d, 0x1080);
    EXPECT_EQ(gpu->GetPciIds(2, v, d, sv, ss), 0);
    EXPECT_EQ(d, 0x1189);
    EXPECT_EQ(v, 0x10DE);
    // Indexes beyond the handle table address no card; the outputs stay as they were.
    for (int index : {4, 63, 64, 1000, -2}) {
        d = 0xBEEF;
        EXPECT_EQ(gpu->GetPciIds(index, v, d, sv, ss), 1) << index;
        EXPECT_EQ(d, 0xBEEF);
    }
    // A selected index of 200 makes -1 fail the same way.
    gpu->m_nCurGpu = 200;
    EXPECT_EQ(gpu->GetPciIds(-1, v, d, sv, ss), 1);
}

TEST_F(GpuIdentity, RamTypeNames)
{
    const struct
    {
        int type;
        const char* text;
    } cases[] = {{0, "UNKNOWN"}, {1, "SDRAM"}, {2, "DDR1"},  {3, "DDR2"},   {4, "GDDR2"},  {5, "GDDR3"},
                 {6, "GDDR4"},   {7, "DDR3"},  {8, "GDDR5"}, {9, "before"}, {15, "before"}};
    test::TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.file("ram.scenario");
        test::TempDir::Write(path, "[card]\nfamily = offset\nram-type = " + std::to_string(c.type) + "\n");
        // Each row rewrites the same scenario file and starts the fixture again on it.
        Start(path);
        std::string text = "before";
        EXPECT_EQ(gpu->GetRamTypeName(0, text), 0) << c.type;
        EXPECT_EQ(text, c.text) << c.type;
    }
    // A failed read still names type 0 and reports the failure.
    ctl->injectFault(nvid::GPU_GetRamType, kSimFaultAlways, 0, 0);
    std::string text = "before";
    EXPECT_EQ(gpu->GetRamTypeName(0, text), 1);
    EXPECT_EQ(text, "UNKNOWN");
    // m_nStatus keeps NVAPI_ERROR from the failed read.
    EXPECT_EQ(gpu->m_nStatus, NVAPI_ERROR);
}

TEST_F(GpuIdentity, SixtyFourCardsFillTheTable)
{
    test::TempDir dir;
    std::string text;
    // Families alternate, so index 63 is odd, a clock card, and reads device id 0x1080 from the
    // last slot of the 64-entry table.
    for (int i = 0; i < 64; ++i)
        text += "[card]\nfamily = " + std::string(i % 2 ? "clock" : "offset") + "\n";
    test::TempDir::Write(dir.file("64.scenario"), text);
    Start(dir.file("64.scenario"));
    EXPECT_EQ(gpu->m_nGpuCount, 64u);
    WORD v = 0, d = 0, sv = 0, ss = 0;
    EXPECT_EQ(gpu->GetPciIds(63, v, d, sv, ss), 0);
    EXPECT_EQ(d, 0x1080);
}

} // namespace

namespace {

// Regression: counts from the driver beyond a record's capacity must never be followed outside it.
TEST_F(GpuIdentity, ExtremeDriverAnswersStayInsideTheRecords)
{
    NvApiLoader hostile(test::BinDir() + "/tests/libkorvax-test-hostiledriver.so");
    GpuControl control(hostile);
    ASSERT_EQ(control.Initialize(), 0);
    // The driver's counts are held to 64 cards and 128 displays, and m_szError still ends in a
    // terminator.
    EXPECT_EQ(control.m_nGpuCount, 64u);
    EXPECT_EQ(control.m_nDisplayCount, 128u);
    EXPECT_EQ(control.m_szError[NVAPI_SHORT_STRING_MAX - 1], '\0');

    GpuPerfInfo info = {};
    // The trace is captured only to keep it off the output; what is checked is each return value
    // and the outputs read.
    BeginCapture();
    EXPECT_EQ(control.GetCurrentClocks(-1, &info), 0);
    EXPECT_EQ(control.GetPerfClocks(&info), 0);
    EXPECT_EQ(control.GetTopPerfClocks(-1, &info), 0);
    EXPECT_EQ(control.GetPstateClocks(&info, -1, 16), 0);
    EXPECT_FALSE(std::isfinite(info.fShaderRatio)); // all clocks 0
    EXPECT_EQ(control.SetP0Voltage(-1, 1000), 0);
    EXPECT_EQ(control.SetP0Clocks(info, 63), 0);
    EXPECT_EQ(control.GetPstates20(-1, &info), 0);
    EXPECT_EQ(control.SetPstates20(info, -1), 0);
    int temp = 0;
    EXPECT_EQ(control.GetTemperature(temp, -1), 0);
    EXPECT_EQ(temp, -273);
    EXPECT_EQ(control.GetFanLevel(), -1);
    EXPECT_EQ(control.SetFanLevel(1, 50, -1), 0);
    EXPECT_EQ(control.GetPowerTarget(&info), 0);
    EXPECT_EQ(control.SetPowerTarget(info, -1), 0);
    EXPECT_EQ(control.SetFrameRateTarget(60), 0);
    EndCapture();
}

} // namespace
