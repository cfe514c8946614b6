// The main window on the simulated driver: a send of each card family with Synchronize to 1, 4 and
// 64 GPUs (driver writes, read-back, sliders and labels), and one press of a plus button with the
// repaint of the skin behind its value label.
#include "bench/support/QuietStdout.h"
#include "driver/api/SimControl.h"
#include "panel/KorvaxDlg.h"
#include "platform/os/Clock.h"
#include "platform/os/ModulePath.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string g_dir;

using bench::QuietStdout;

// A main window, in Advance mode, on `cards` simulated cards of a family; a fresh configuration file
// each time (the folder of the "executable" is the benchmark's private one).
std::unique_ptr<CKorvaxDlg> Open(benchmark::State& state, const char* family, int cards)
{
    const std::string scenario = g_dir + "/" + family + std::to_string(cards) + ".scenario";
    {
        std::ofstream out(scenario);
        for (int i = 0; i < cards; ++i)
            out << "[card]\nfamily = " << family << "\n";
    }
    ::setenv("KORVAX_SIM_SCENARIO", scenario.c_str(), 1);
    std::filesystem::remove_all(g_dir + "/app");
    std::filesystem::create_directories(g_dir + "/app");
    const auto* ctl =
        static_cast<const SimControlApi*>(NvApiLoader::Default().QueryInterface(kSimControlInterfaceId));
    if (!ctl || ctl->reset() != NVAPI_OK) {
        state.SkipWithError("simulated driver not available");
        return nullptr;
    }
    auto dlg = std::make_unique<CKorvaxDlg>();
    if (!dlg->Create(IDD_KORVAX_DIALOG) || dlg->m_gpu.m_nGpuCount != static_cast<NvU32>(cards)) {
        state.SkipWithError("main window did not start on the simulated cards");
        return nullptr;
    }
    dlg->ShowWindow(SW_SHOW);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_ADVANCE, BN_CLICKED), 0);
    QApplication::processEvents();
    dlg->m_bSynchronize = 1;
    return dlg;
}

void BM_ApplySynchronized(benchmark::State& state, const char* family)
{
    const int cards = static_cast<int>(state.range(0));
    QuietStdout quiet;
    auto dlg = Open(state, family, cards);
    if (!dlg)
        return;
    const bool offset = dlg->m_nFamily == CKorvaxDlg::kFamilyOffset;
    int step = 0;
    for (auto _ : state) {
        // A different value each time, so every send changes the cards.
        if (offset) {
            dlg->m_nRow1 = 50 * (step % 2);
            dlg->ApplyOffset(0);
        } else {
            dlg->m_nRow1 = 772 + 20 * (step % 2);
            dlg->ApplyClock(0);
        }
        ++step;
        benchmark::DoNotOptimize(dlg->m_nRow1);
    }
    state.SetComplexityN(cards);
}
BENCHMARK_CAPTURE(BM_ApplySynchronized, offset, "offset")
    ->Arg(1)
    ->Arg(4)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ApplySynchronized, clock, "clock")
    ->Arg(1)
    ->Arg(4)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

void BM_PlusButtonWithLabelRepaint(benchmark::State& state)
{
    QuietStdout quiet;
    auto dlg = Open(state, "offset", 1);
    if (!dlg)
        return;
    int press = 0;
    for (auto _ : state) {
        // Up and down in turn, so the value keeps changing within the row's range.
        const int id = press++ % 2 ? IDC_BTN_REDUCE1 : IDC_BTN_ADD1;
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        QApplication::processEvents(); // the repaint of the invalidated skin under the label
    }
}
BENCHMARK(BM_PlusButtonWithLabelRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // A private session, configuration and program folder: nothing of the user's is touched.
    char templ[] = "/tmp/korvax-bench-XXXXXX";
    if (!::mkdtemp(templ))
        return 1;
    g_dir = templ;
    ::setenv("XDG_RUNTIME_DIR", g_dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", g_dir.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    if (!std::getenv("KORVAX_NVAPI")) {
        // The benchmark lives in bin/bench/, the simulated driver in bin/.
        char exe[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
        path = path.substr(0, path.rfind('/'));
        path = path.substr(0, path.rfind('/')) + "/libkorvax-simgpu.so";
        ::setenv("KORVAX_NVAPI", path.c_str(), 1);
    }
    os::OverrideExecutablePath(g_dir + "/app/korvax");
    // The start-up fan test waits on the program's clock: manual time lets it pass at once, and
    // keeps the monitoring timers out of the figures.
    os::Clock::UseManualTime(true);
    QApplication app(argc, argv);
    res::RegisterDialogTemplates();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    os::OverrideExecutablePath("");
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
