// Program entry point: command-line options, the display check, then the application object.
#include "app/KorvaxApp.h"
#include "cli/CommandLine.h"
#include "gpu/GpuTrace.h"
#include "gpu/NvApiLoader.h"
#include "platform/os/Autostart.h"
#include "platform/os/ConfigLocation.h"
#include "platform/os/ModulePath.h"
#include "platform/wnd/DisplayCheck.h"
#include "platform/wnd/ScriptedRun.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

CKorvaxApp theApp;

constexpr char kConfigFolderName[] = "korvax";         // under $XDG_CONFIG_HOME when installed
constexpr char kCfgFilePattern[] = "Korv_DID????.cfg"; // the per-card configuration files

void PrintUsage()
{
    const std::string cfg = os::ChooseConfigFolder(os::ProgramFolder(), kConfigFolderName, kCfgFilePattern);
    const std::string autostart = os::AutostartFolder();
    std::printf("Usage: korvax [OPTION]\n"
                "Monitor and overclock an NVIDIA graphics card.\n\n"
                "Options:\n"
                "  --screenshot FILE  start normally, write the main window to FILE as a PNG and exit;\n"
                "                     every dialog is answered with its default button and its text\n"
                "                     is written to standard error\n"
                "  --verbose          write the driver trace lines on standard output\n"
                "                     (also KORVAX_VERBOSE=1)\n"
                "  --help             show this help and exit\n"
                "  --version          show the version and exit\n\n"
                "Environment:\n"
                "  KORVAX_NVAPI         path of the driver library to open, whatever else is set\n"
                "  KORVAX_SIM_SCENARIO  open the simulated driver libkorvax-simgpu.so beside the\n"
                "                       executable, with these cards: offset, clock, rig, none, or a\n"
                "                       scenario file\n"
                "  XDG_CONFIG_HOME      your configuration folder (default ~/.config)\n\n"
                "Without either KORVAX_ variable, Korvax opens the real-card driver libkorvax-nvml.so\n"
                "beside the executable.\n\n"
                "Rights: changing a real card needs root. Run as yourself, Korvax sends each change to\n"
                "korvax-helper, which the system bus starts as root and which asks polkit first. Members\n"
                "of the group korvax may change their cards without a password (sudo adduser $USER\n"
                "korvax, then log in again); other users give an administrator's password. Without\n"
                "the installed helper (a build folder), only root can change a card.\n\n"
                "This run:\n"
                "  driver:         %s\n"
                "  configuration:  %s/Korv_DID<PCI device id>.cfg\n"
                "  autostart:      %s/korvax-autostart.desktop (while Launch is on)\n",
                NvApiLoader::DefaultLibraryPath().c_str(), cfg.empty() ? "." : cfg.c_str(),
                autostart.empty() ? "(no home folder)" : autostart.c_str());
    std::printf("\nUsage: korvax COMMAND [OPTION]...\n");
    cli::PrintCommandUsage(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The command line's commands need no window and no display: they run before any of it.
    if (argc > 1 && cli::IsCommand(argv[1]))
        return cli::Run(argc, argv);

    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvax %s\n", KORVAX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--verbose") == 0) {
            ::setenv(kVerboseVariable, "1", 1); // the trace lines read it
            continue;
        }
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "korvax: --screenshot needs a file name\n");
                return 2;
            }
            screenshot = argv[++i];
            continue;
        }
        std::fprintf(stderr, "korvax: unknown option '%s' (try --help)\n", argv[i]);
        return 2;
    }

    // The display is looked at before Qt would abort on one it cannot open.
    wnd::DisplayCheck display = wnd::CheckDisplay();
    if (!display.usable) {
        if (screenshot.empty()) {
            std::fprintf(stderr, "korvax: %s\n", display.problem.c_str());
            return 1;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1); // a screenshot needs no screen
    } else if (!display.platform.empty()) {
        ::setenv("QT_QPA_PLATFORM", display.platform.c_str(), 1); // the one that answers
    }
    // The path this run was started by (/usr/bin/korvax, not the file it links to): what the
    // autostart entry keeps. Then where this run keeps its configuration files, decided once.
    os::SetInvocationName(argc > 0 ? argv[0] : nullptr);
    os::DecideConfigFolder(kConfigFolderName, kCfgFilePattern);
    // The skin is drawn 1:1 in pixels.
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);

    QApplication app(argc, argv);
    display.connection.reset(); // the application's own connection is open now
    // The desktop entry's name: a Wayland compositor finds the window's icon and name by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvax.Korvax"));
    QApplication::setQuitOnLastWindowClosed(false);
    wnd::ScriptedRun run;
    run.screenshotPath = screenshot;
    // Benchmarks: the first paint's time, and a screenshot run that renders without writing a file.
    run.reportFirstPaint = std::getenv("KORVAX_REPORT_FIRST_PAINT") != nullptr;
    run.encodeScreenshot = std::getenv("KORVAX_SCREENSHOT_NO_FILE") == nullptr;
    wnd::StartScriptedRun(run);
    const int rc = AfxWinMain();
    return wnd::FinishScriptedRun() ? rc : 1;
}
