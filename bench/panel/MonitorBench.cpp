// The main window's monitoring on the simulated offset card (headless Qt): one clock tick with both
// graph paints, and, with --soak-hours=N, N hours of every timer on the manual clock with the
// process's resident memory printed each hour.
#include "panel/KorvaxDlg.h"
#include "platform/os/Clock.h"
#include "platform/os/ModulePath.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The program folder beside this benchmark's folder, copied to a temporary one so configuration
// files never land in the build; the home and configuration folders are in it too, so a first
// start's autostart entry never lands in the user's own.
std::string PrepareProgramFolder(const char* argv0)
{
    namespace fs = std::filesystem;
    const fs::path bin = fs::canonical(fs::path(argv0)).parent_path().parent_path();
    const fs::path dir = fs::temp_directory_path() / ("korvax-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    fs::copy(bin / "Resource", dir / "Resource",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ::setenv("KORVAX_NVAPI", (bin / "libkorvax-simgpu.so").c_str(), 1);
    ::setenv("KORVAX_SIM_SCENARIO", "offset", 1);
    os::OverrideExecutablePath((dir / "korvax").string());
    return dir.string();
}

std::unique_ptr<CKorvaxDlg> OpenMainWindow()
{
    auto dlg = std::make_unique<CKorvaxDlg>();
    dlg->Create(IDD_KORVAX_DIALOG);
    dlg->ShowWindow(SW_SHOW);
    // Ranges as the rows give them, so the curves are not flat.
    dlg->m_nPlot1Max = 2000;
    dlg->m_nPlot2Max = 7000;
    QApplication::processEvents();
    return dlg;
}

void BM_ClockTickWithGraphPaints(benchmark::State& state)
{
    auto dlg = OpenMainWindow();
    for (auto _ : state) {
        dlg->SendMessage(WM_TIMER, CKorvaxDlg::kTimerClocks, 0);
        dlg->m_plotCore.UpdateWindow();
        dlg->m_plotMem.UpdateWindow();
    }
}
BENCHMARK(BM_ClockTickWithGraphPaints)->Unit(benchmark::kMicrosecond);

// A temperature that changed: the dial's new digits, with the skin under them repainted, as the
// temperature timer does it several times a minute.
void BM_TemperatureChangeRepaint(benchmark::State& state)
{
    auto dlg = OpenMainWindow();
    CRect rc;
    dlg->m_lblTemp.GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    bool odd = false;
    for (auto _ : state) {
        dlg->m_lblTemp.SetWindowText((odd = !odd) ? "43" : "44");
        dlg->InvalidateRect(&rc, TRUE);
        // The paint the event loop would do: of the invalid area only.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}
BENCHMARK(BM_TemperatureChangeRepaint)->Unit(benchmark::kMicrosecond);

// The clock read alone, to tell the driver's share from the painting.
void BM_ClockRead(benchmark::State& state)
{
    auto dlg = OpenMainWindow();
    for (auto _ : state) {
        GpuPerfInfo info{};
        dlg->m_gpu.GetCurrentClocks(-1, &info);
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ClockRead)->Unit(benchmark::kMicrosecond);

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Every timer of the main window for `hours` of manual time; the window paints once per simulated
// second. Prints the resident memory each simulated hour.
int Soak(int hours)
{
    auto dlg = OpenMainWindow();
    std::printf("hour resident_kb\n");
    for (int h = 0; h <= hours; ++h) {
        std::printf("%4d %ld\n", h, ResidentKb());
        std::fflush(stdout);
        if (h == hours)
            break;
        for (int s = 0; s < 3600; ++s) {
            os::Clock::Advance(1000);
            QApplication::processEvents();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // The manual clock: no real timer interferes, and the start-up's waits take no time.
    os::Clock::UseManualTime(true);
    const std::string dir = PrepareProgramFolder(argv[0]);
    QApplication app(argc, argv);
    res::RegisterDialogTemplates();
    int rc = 0;
    if (argc > 1 && std::strncmp(argv[1], "--soak-hours=", 13) == 0) {
        rc = Soak(std::atoi(argv[1] + 13));
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::filesystem::remove_all(dir);
    return rc;
}
