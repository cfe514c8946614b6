// The simulated driver's one export: every interface id the program uses, answered by the entries
// of each area (identification, clocks, cooling, driver settings), plus the control interface.
#include "driver/sim/SimEntries.h"

namespace sim {

char g_gpuTokens[NVAPI_MAX_PHYSICAL_GPUS];
char g_displayTokens[NVAPI_MAX_DISPLAYS];
char g_sessionTokens[Driver::kMaxDrsSessions];
char g_profileTokens[Driver::kMaxDrsSessions];

SimCard* Driver::Card(NvPhysicalGpuHandle handle, int* index)
{
    int i = TokenIndex(handle, g_gpuTokens);
    if (index)
        *index = i >= 0 && static_cast<size_t>(i) < m_cards.size() ? i : -1;
    if (i < 0 || static_cast<size_t>(i) >= m_cards.size())
        return nullptr;
    return &m_cards[static_cast<size_t>(i)];
}

} // namespace sim

extern "C" __attribute__((visibility("default"))) void* nvapi_QueryInterface(unsigned int id)
{
    using namespace sim;
    if (id == kSimControlInterfaceId)
        return const_cast<SimControlApi*>(ControlApi());
    for (void* (*area)(NvU32) : {IdentityEntry, ClockEntry, CoolingEntry, DrsEntry})
        if (void* entry = area(id))
            return entry;
    return nullptr;
}
