// The display check before the application object: a display that cannot be opened, or a Wayland
// display without Qt's Wayland plugin, is told in one line naming it and what to install or set.
#include "platform/wnd/DisplayCheck.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// qpa, x11 and wayland are the values given to QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY for
// one case.
struct Case
{
    const char* what;
    const char* qpa;
    const char* x11;
    const char* wayland;
    bool noPlugins;                // Qt's plugin folders hold no platform plugin at all
    std::vector<const char*> told; // what the one line says
};

TEST(DisplayCheck, ADisplayThatCannotBeOpenedIsToldInOneLineNamingItAndWhatToDo)
{
    test::TempDir runtime; // no compositor's socket in it
    // A platform chosen through QT_QPA_PLATFORM, such as offscreen, is usable with nothing told;
    // in every other case, each fragment in told must appear somewhere in the one problem line.
    const Case cases[] = {
        {"the user's own platform", "offscreen", nullptr, nullptr, false, {}},
        {"nothing named",
         nullptr,
         nullptr,
         nullptr,
         false,
         {"no display found", "DISPLAY", "WAYLAND_DISPLAY"}},
        {"no X server",
         nullptr,
         ":99999",
         nullptr,
         false,
         {"X display \":99999\"", "no X server", "set DISPLAY"}},
        {"no compositor",
         nullptr,
         nullptr,
         "korvax-nowhere",
         false,
         {"Wayland display \"korvax-nowhere\"", "no compositor", "WAYLAND_DISPLAY"}},
        {"no Wayland plugin",
         nullptr,
         nullptr,
         "korvax-nowhere",
         true,
         {"Wayland display \"korvax-nowhere\"", "install qt6-wayland"}},
        {"no X11 plugin", nullptr, ":99999", nullptr, true, {"X display \":99999\"", "install libqt6gui6"}},
        {"the user's choice of Wayland",
         "wayland",
         ":99999",
         "korvax-nowhere",
         false,
         {"cannot open the Wayland display \"korvax-nowhere\": no compositor"}},
        {"the user's choice of X11",
         "xcb",
         ":99999",
         "korvax-nowhere",
         false,
         {"cannot open the X display \":99999\": no X server"}},
        {"neither of two", nullptr, ":99999", "korvax-nowhere", false, {"\":99999\"", "\"korvax-nowhere\""}},
    };
    // Saved so that a case pointing Qt at the empty folder can restore the real plugin paths
    // straight after its check, leaving later cases and tests able to find Qt's plugins.
    const QStringList paths = QCoreApplication::libraryPaths();
    for (const Case& c : cases) {
        // Declared inside the loop, so each case sets all four variables afresh and no case
        // inherits another's.
        test::ScopedEnv env;
        env.Set("QT_QPA_PLATFORM", c.qpa);
        env.Set("DISPLAY", c.x11);
        env.Set("WAYLAND_DISPLAY", c.wayland);
        env.Set("XDG_RUNTIME_DIR", runtime.path());
        // The temporary folder holds no platform plugin, so the check finds neither the Wayland
        // nor the X11 plugin and must tell what to install.
        if (c.noPlugins)
            QCoreApplication::setLibraryPaths({QString::fromStdString(runtime.path())});
        const wnd::DisplayCheck check = wnd::CheckDisplay();
        QCoreApplication::setLibraryPaths(paths);

        // A case is usable exactly when it expects nothing told; platform stays empty in every
        // case, and the problem never spans more than one line.
        EXPECT_EQ(check.usable, c.told.empty()) << c.what;
        EXPECT_TRUE(check.platform.empty()) << c.what;
        EXPECT_EQ(check.problem.find('\n'), std::string::npos) << c.what;
        for (const char* part : c.told)
            EXPECT_NE(check.problem.find(part), std::string::npos) << c.what << ": " << check.problem;
    }
}

} // namespace
