// Whether the program came with its root helper: an installed tree has the helper's activation file
// under the same prefix; a build folder or a portable copy does not.
#include "platform/os/PrivilegedHelper.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(PrivilegedHelper, FoundThroughTheActivationFileOfTheSamePrefix)
{
    test::TempDir prefix;
    const std::string app = prefix.file("lib/korvax");
    std::filesystem::create_directories(app);
    EXPECT_FALSE(os::PrivilegedHelperInstalled(app));
    const std::string services = prefix.file("share/dbus-1/system-services");
    std::filesystem::create_directories(services + "/org.korvax.Helper1.service"); // a folder is no file
    EXPECT_FALSE(os::PrivilegedHelperInstalled(app));
    std::filesystem::remove(services + "/org.korvax.Helper1.service");
    test::TempDir::Write(services + "/org.korvax.Helper1.service", "[D-BUS Service]\n");
    EXPECT_TRUE(os::PrivilegedHelperInstalled(app));
    EXPECT_FALSE(os::PrivilegedHelperInstalled(""));
}

} // namespace
