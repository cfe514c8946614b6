// Test access to the NVML test double: where each driver generation's copy is, its scenario file and
// its write log, and the bridge library that runs on it.
#pragma once

#include "tests/driver/SimLibrary.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace test {

// The double as drivers of that generation ship it: 555 has every function, 550 lacks the per-pstate
// offsets, 510 also the VF offsets, pstate ranges and fan control, 470 also bus width and core count.
inline std::string NvmlDoublePath(int level = 555)
{
    return BinDir() + "/tests/nvml-r" + std::to_string(level) + "/libnvidia-ml.so.1";
}

inline std::string NvmlBridgePath()
{
    return BinDir() + "/libkorvax-nvml.so";
}

class NvmlDouble
{
public:
    // The driver session (the offsets the NVML driver keeps) lives in this double's own folder.
    NvmlDouble()
        : m_scenario(m_dir.file("nvml.scenario")), m_log(m_dir.file("writes.log")),
          m_calls(m_dir.file("calls.log"))
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        m_runtime = runtime ? runtime : "";
        ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    }
    ~NvmlDouble()
    {
        for (const char* var :
             {"KORVAX_NVML", "KORVAX_NVML_SCENARIO", "KORVAX_NVML_LOG", "KORVAX_NVML_CALLS"})
            ::unsetenv(var);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }

    // Writes the scenario, empties the log and points the bridge at the double of `level`; the
    // double reads the scenario at its next start.
    void Use(const std::string& scenario, int level = 555, const std::string& library = {})
    {
        TempDir::Write(m_scenario, scenario);
        std::remove(m_log.c_str());
        ::setenv("KORVAX_NVML", library.empty() ? NvmlDoublePath(level).c_str() : library.c_str(), 1);
        ::setenv("KORVAX_NVML_SCENARIO", m_scenario.c_str(), 1);
        ::setenv("KORVAX_NVML_LOG", m_log.c_str(), 1);
        ::setenv("KORVAX_NVML_CALLS", m_calls.c_str(), 1);
        ClearCalls();
    }

    // Every NVML function called since the last ClearCalls, in order, reads and writes alike.
    std::vector<std::string> Calls() const { return Lines(m_calls); }
    void ClearCalls() const { TempDir::Write(m_calls, ""); }

    // Every write the double received, in order: "function gpu=N arguments -> result".
    std::vector<std::string> Writes() const { return Lines(m_log); }
    void ClearWrites() const { std::remove(m_log.c_str()); }
    const TempDir& Dir() const { return m_dir; }

private:
    static std::vector<std::string> Lines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempDir m_dir;
    std::string m_scenario, m_log, m_calls, m_runtime;
};

// A card as the double's default: P0 2760/10501 MHz, P2, P8; graphics offset -1000..1000 step 1,
// memory offset -2000..6000 step 2; two fans 30 % of 30-100; power 200 W default, 100-220 W.
constexpr const char* kNvmlCard = "card\nfans 2 30 30 100\n";

} // namespace test
