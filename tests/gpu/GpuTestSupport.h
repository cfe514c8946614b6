// GpuControl on the simulated driver: one loader for the test process, scenario selection, the
// messages Initialize shows, and stdout capture for the trace lines.
#pragma once

#include "gpu/GpuControl.h"
#include "tests/driver/SimLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace test {

inline NvApiLoader& SimLoader()
{
    static NvApiLoader loader(SimLibraryPath());
    return loader;
}

class GpuTest : public ::testing::Test
{
protected:
    // What Initialize shows, as the window's standard message box would show it.
    void RecordMessages(GpuControl& control)
    {
        control.m_showMessage = [this](const char* text) { boxes.push_back(text); };
    }

    // Selects the scenario, starts the driver afresh and initialises a new GpuControl on it.
    void Start(const std::string& scenario, int expected = 0)
    {
        ASSERT_EQ(sim.Start(scenario), NVAPI_OK);
        ASSERT_EQ(SimLoader().Load(), NVAPI_OK);
        ctl = sim.Control();
        gpu = std::make_unique<GpuControl>(SimLoader());
        RecordMessages(*gpu);
        ASSERT_EQ(gpu->Initialize(), expected);
        ctl->clearWriteLog();
    }

    // The trace lines, which are written only when asked for.
    static void BeginCapture()
    {
        ::setenv("KORVAX_VERBOSE", "1", 1);
        testing::internal::CaptureStdout();
    }
    static std::string EndCapture()
    {
        std::fflush(stdout);
        ::unsetenv("KORVAX_VERBOSE");
        return testing::internal::GetCapturedStdout();
    }

    SimLibrary sim;
    const SimControlApi* ctl = nullptr;
    std::unique_ptr<GpuControl> gpu;
    std::vector<std::string> boxes;
};

} // namespace test
