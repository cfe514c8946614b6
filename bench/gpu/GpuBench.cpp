// GpuControl on the simulated driver: one monitoring tick's driver work, and an apply of each card
// family to 1, 4 and 64 GPUs (writes, the driver's session state and write log included). Also one
// monitoring tick through the real cards' driver over the NVML test double.
#include "bench/support/QuietStdout.h"
#include "driver/api/SimControl.h"
#include "gpu/GpuControl.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_dir;
std::string g_binDir; // bin/, where the driver libraries are

std::string ScenarioFile(const char* family, int cards)
{
    std::string path = g_dir + "/" + family + std::to_string(cards) + ".scenario";
    std::ofstream out(path);
    for (int i = 0; i < cards; ++i)
        out << "[card]\nfamily = " << family << "\n";
    return path;
}

NvApiLoader& Loader()
{
    static NvApiLoader loader;
    return loader;
}

// Starts the simulated driver on `cards` cards of a family; returns an initialised GpuControl.
bool Start(benchmark::State& state, GpuControl& gpu, const char* family, int cards)
{
    ::setenv("KORVAX_SIM_SCENARIO", ScenarioFile(family, cards).c_str(), 1);
    const auto* ctl = static_cast<const SimControlApi*>(Loader().QueryInterface(kSimControlInterfaceId));
    if (!ctl || ctl->reset() != NVAPI_OK || gpu.Initialize() != 0 ||
        gpu.m_nGpuCount != static_cast<NvU32>(cards)) {
        state.SkipWithError("simulated driver not available");
        return false;
    }
    return true;
}

using bench::QuietStdout;

void BM_MonitorTick(benchmark::State& state, const char* family)
{
    GpuControl gpu(Loader());
    if (!Start(state, gpu, family, 1))
        return;
    for (auto _ : state) {
        GpuPerfInfo info = {};
        int temperature = 0;
        gpu.GetCurrentClocks(-1, &info);
        int fan = gpu.GetFanLevel();
        gpu.GetTemperature(temperature, -1);
        benchmark::DoNotOptimize(info.nGfxClock + fan + temperature);
    }
}
BENCHMARK_CAPTURE(BM_MonitorTick, offset, "offset");
BENCHMARK_CAPTURE(BM_MonitorTick, clock, "clock");

// The clock family's tick as the panel runs it: the current pstate's clocks, the fan, the temperature.
void BM_MonitorTickNvml(benchmark::State& state)
{
    ::setenv("KORVAX_NVML", (g_binDir + "/tests/nvml-r555/libnvidia-ml.so.1").c_str(), 1);
    ::unsetenv("KORVAX_NVML_SCENARIO"); // the double's own card
    static NvApiLoader loader(g_binDir + "/libkorvax-nvml.so");
    GpuControl gpu(loader);
    if (gpu.Initialize() != 0) {
        state.SkipWithError("NVML driver or its test double not available");
        return;
    }
    for (auto _ : state) {
        GpuPerfInfo info = {};
        int temperature = 0;
        gpu.GetPstateClocks(&info, -1, 16);
        int fan = gpu.GetFanLevel();
        gpu.GetTemperature(temperature, -1);
        benchmark::DoNotOptimize(info.nGfxClock + fan + temperature);
    }
}
BENCHMARK(BM_MonitorTickNvml)->Unit(benchmark::kMicrosecond);

void BM_ApplyOffset(benchmark::State& state)
{
    int cards = static_cast<int>(state.range(0));
    GpuControl gpu(Loader());
    if (!Start(state, gpu, "offset", cards))
        return;
    int step = 0;
    for (auto _ : state) {
        GpuPerfInfo info = {};
        info.nGfxDelta = (step % 2) * 50000;
        info.nMemDelta = (step % 3) * 100000;
        info.nPowerTarget = 100000 + (step % 2) * 10000;
        ++step;
        for (int g = 0; g < cards; ++g) {
            gpu.SetPstates20(info, g);
            gpu.SetPowerTarget(info, g);
            gpu.SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, 60, g);
        }
        GpuPerfInfo back = {};
        gpu.GetPstates20(-1, &back);
        gpu.GetPowerTarget(&back);
        benchmark::DoNotOptimize(back.nGfxDelta);
    }
    state.SetComplexityN(cards);
}
BENCHMARK(BM_ApplyOffset)->Arg(1)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void BM_ApplyClock(benchmark::State& state)
{
    int cards = static_cast<int>(state.range(0));
    GpuControl gpu(Loader());
    if (!Start(state, gpu, "clock", cards))
        return;
    QuietStdout quiet;
    int step = 0;
    for (auto _ : state) {
        GpuPerfInfo info = {};
        info.nCoreVoltage = 1000 + (step % 2) * 25;
        info.nGfxClock = 772000 + (step % 2) * 20000;
        info.nProcClock = info.nGfxClock * 2;
        info.nMemClock = 2004000;
        ++step;
        for (int g = 0; g < cards; ++g) {
            gpu.SetP0Voltage(g, info.nCoreVoltage);
            gpu.SetP0Clocks(info, g);
            gpu.SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, 60, g);
        }
        GpuPerfInfo back = {};
        gpu.GetPstateClocks(&back, -1, 0);
        benchmark::DoNotOptimize(back.nGfxClock);
    }
    state.SetComplexityN(cards);
}
BENCHMARK(BM_ApplyClock)->Arg(1)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    // A private session and configuration folder: the benchmark never touches the user's.
    char templ[] = "/tmp/korvax-bench-XXXXXX";
    if (!::mkdtemp(templ))
        return 1;
    g_dir = templ;
    ::setenv("XDG_RUNTIME_DIR", g_dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", g_dir.c_str(), 1);
    // The benchmark lives in bin/bench/, the driver libraries in bin/.
    char exe[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    g_binDir = std::string(exe, n > 0 ? static_cast<size_t>(n) : 0);
    g_binDir = g_binDir.substr(0, g_binDir.rfind('/'));
    g_binDir = g_binDir.substr(0, g_binDir.rfind('/'));
    if (!std::getenv("KORVAX_NVAPI"))
        ::setenv("KORVAX_NVAPI", (g_binDir + "/libkorvax-simgpu.so").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
