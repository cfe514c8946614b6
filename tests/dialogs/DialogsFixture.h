// The secondary windows on the simulated driver: an executable folder in a temporary place (the
// configuration file and the BIOS tool live there), a GpuControl on a chosen scenario, and every
// message dialog answered and recorded.
#pragma once

#include "gpu/GpuControl.h"
#include "platform/os/ModulePath.h"
#include "res/DialogTemplates.h"
#include "tests/driver/SimLibrary.h"
#include "tests/support/TempDir.h"
#include "tests/support/WndHarness.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace test {

class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        res::RegisterDialogTemplates();
        ::setenv("KORVAX_NVAPI", SimLibraryPath().c_str(), 1);
        std::filesystem::copy(BinDir() + "/Resource", appDir.file("Resource"));
        os::OverrideExecutablePath(appDir.file("korvax"));
    }
    void TearDown() override { os::OverrideExecutablePath(""); }

    // Starts the driver on the scenario (a preset name or scenario text) and identifies the cards.
    void StartGpu(const std::string& scenario)
    {
        std::string name = scenario;
        if (scenario.find('\n') != std::string::npos) {
            name = appDir.file("scenario.txt");
            TempDir::Write(name, scenario);
        }
        ASSERT_EQ(sim.Start(name), NVAPI_OK);
        gpu = std::make_unique<GpuControl>();
        ASSERT_EQ(gpu->Initialize(), 0);
    }

    TempDir appDir;
    SimLibrary sim;
    std::unique_ptr<GpuControl> gpu;
};

// A label's text.
inline std::string TextOf(CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return text.GetString();
}

} // namespace test
