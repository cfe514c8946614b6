// Test entry point: headless Qt, no scaling, a private runtime folder, home and configuration
// folders and data folder (nothing touches the real ones), and the manual clock.
#include "platform/os/Clock.h"
#include "platform/os/InstanceLock.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    test::TempDir sandbox;
    for (const char* sub : {"runtime", "home", "config", "xdg", "data"})
        std::filesystem::create_directories(sandbox.file(sub));
    std::filesystem::permissions(sandbox.file("runtime"), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", sandbox.file("runtime").c_str(), 1);
    ::setenv("HOME", sandbox.file("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", sandbox.file("config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", sandbox.file("xdg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", sandbox.file("data").c_str(), 1);
    // Code run as another user (the unprivileged children) falls back from the runtime folder to a
    // per-user folder in /tmp: a private stand-in for /tmp, open to all like the real one.
    std::filesystem::create_directories(sandbox.file("tmp"));
    std::filesystem::permissions(sandbox.path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_exec);
    std::filesystem::permissions(sandbox.file("tmp"),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    os::OverrideLockFallbackBase(sandbox.file("tmp"));

    os::Clock::UseManualTime(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
