// What the simulated driver's entries share: the handle tokens, the common start of a GPU call, the
// one log line a write ends with, and each area's lookup of its entries by interface id.
#pragma once

#include "driver/api/RecordFill.h"
#include "driver/sim/SimDriver.h"

#include <cstdio>
#include <string>

namespace sim {

// Handles are addresses inside these arrays: unique, never null, and easy to check.
extern char g_gpuTokens[NVAPI_MAX_PHYSICAL_GPUS];
extern char g_displayTokens[NVAPI_MAX_DISPLAYS];
extern char g_sessionTokens[Driver::kMaxDrsSessions];
extern char g_profileTokens[Driver::kMaxDrsSessions];

template <size_t N> int TokenIndex(const void* handle, const char (&tokens)[N])
{
    const char* p = static_cast<const char*>(handle);
    if (p < tokens || p >= tokens + N)
        return -1;
    return static_cast<int>(p - tokens);
}

inline void CopyText(char* out, const std::string& text)
{
    std::snprintf(out, NVAPI_SHORT_STRING_MAX, "%s", text.c_str());
}

inline NvU32 Clamp(NvU32 v, int max)
{
    return v > static_cast<NvU32>(max) ? static_cast<NvU32>(max) : v;
}

// Common start of a GPU operation: initialised, not faulted, a known card brought up to date.
struct GpuCall
{
    Driver& d = Driver::Instance();
    SimCard* card = nullptr;
    int index = -1;
    NvAPI_Status status = NVAPI_OK;

    GpuCall(NvU32 id, NvPhysicalGpuHandle gpu, NvU32 versionWord)
    {
        if (!d.Initialized()) {
            status = NVAPI_API_NOT_INITIALIZED;
            return;
        }
        card = d.Card(gpu, &index);
        if ((status = d.Fault(id, versionWord)) != NVAPI_OK)
            return;
        if (!card) {
            status = NVAPI_EXPECTED_PHYSICAL_GPU_HANDLE;
            return;
        }
        d.Tick(card);
    }
    bool Failed() const { return status != NVAPI_OK; }
};

// The end of every write: its one line in the write log, with the status it returns.
inline NvAPI_Status FinishWrite(NvU32 id, int gpu, const drv::WriteCall& w)
{
    Driver::Instance().LogWrite(id, gpu, w.status, w.text);
    return w.status;
}

// Each area's entries by interface id, or nullptr.
void* IdentityEntry(NvU32 id);
void* ClockEntry(NvU32 id);
void* CoolingEntry(NvU32 id);
void* DrsEntry(NvU32 id);
const SimControlApi* ControlApi();

} // namespace sim
