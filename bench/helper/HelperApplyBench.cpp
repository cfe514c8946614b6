// One Apply through korvax-helper, as the window sends it to a clock-family card: the P0 clocks
// (graphics and memory offsets) and a manual fan level for each fan, each write a call to the helper
// that polkit authorises. Reports the first Apply (which starts the helper), then the median and the
// slowest of 20 Applies to one card and to eight. Run by bench-helper.sh, which sets up the bus.
//   bench_helper_apply DRIVER_LIBRARY
#include "bench/support/QuietStdout.h"
#include "gpu/GpuControl.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 20;
constexpr double kFirstLimitMs = 300, kOneCardLimitMs = 30, kEightCardsLimitMs = 150;

// One Apply to cards 0..cards-1; each round moves the clocks so that every write is made. False
// when a write failed.
bool Apply(GpuControl& gpu, int cards, int round)
{
    GpuPerfInfo info = {};
    info.nGfxClock = 2760000 + (round % 2 + 1) * 15000;
    info.nProcClock = info.nGfxClock;
    info.nMemClock = 10501000 + (round % 2 + 1) * 50000;
    bool ok = true;
    for (int g = 0; g < cards; ++g) {
        ok = gpu.SetP0Clocks(info, g) == 0 && ok;
        ok = gpu.SetFanLevel(NVAPI_COOLER_POLICY_MANUAL, 50 + round % 2 * 10, g) == 0 && ok;
    }
    return ok;
}

double TimedApplyMs(GpuControl& gpu, int cards, int round, bool* ok)
{
    const auto start = std::chrono::steady_clock::now();
    *ok = Apply(gpu, cards, round) && *ok;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Figures
{
    double median, max;
};

Figures Rounds(GpuControl& gpu, int cards, bool* ok)
{
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round)
        ms.push_back(TimedApplyMs(gpu, cards, round, ok));
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || ::geteuid() == 0 || !std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        std::printf(
            "SKIP: run bench/helper/bench-helper.sh as root; it starts a bus and runs this as a user\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    NvApiLoader driver(argv[1]);
    GpuControl gpu(driver);
    if (gpu.Initialize() != 0 || gpu.m_nGpuCount < 8) {
        std::fprintf(stderr, "the driver did not find eight cards\n");
        return 1;
    }
    bool ok = true;
    double first = 0;
    Figures one = {}, eight = {};
    {
        bench::QuietStdout quiet; // the driver calls' trace lines
        first = TimedApplyMs(gpu, 1, 1, &ok);
        one = Rounds(gpu, 1, &ok);
        eight = Rounds(gpu, 8, &ok);
    }
    std::printf("first Apply, starting the helper: %.1f ms (limit %.0f)\n", first, kFirstLimitMs);
    std::printf("Apply to 1 card:  median %.1f ms, slowest %.1f ms (limit %.0f)\n", one.median, one.max,
                kOneCardLimitMs);
    std::printf("Apply to 8 cards: median %.1f ms, slowest %.1f ms (limit %.0f)\n", eight.median, eight.max,
                kEightCardsLimitMs);
    if (!ok) {
        std::fprintf(stderr, "a write through the helper failed\n");
        return 1;
    }
    return first <= kFirstLimitMs && one.median <= kOneCardLimitMs && eight.median <= kEightCardsLimitMs ? 0
                                                                                                         : 1;
}
