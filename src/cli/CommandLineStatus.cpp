// The command line's readings: `korvax status` (text or JSON) and `korvax list`.
#include "cli/CommandLine.h"

#include "gpu/GpuPerfInfo.h"

#include <cstring>

namespace cli {
namespace {

// One card's readings; a read that failed leaves its flag false (shown as "unknown" or null).
struct CardReading
{
    int nIndex = 0;
    std::string strName, strBusId;
    WORD wDeviceId = 0;
    bool bOffsetFamily = false;
    bool bClocks = false;
    // MHz values derived by dividing the driver's readings by 1000.
    unsigned nGfxMHz = 0, nMemMHz = 0, nProcMHz = 0;
    bool bTemperature = false;
    int nTemperature = 0;
    bool bFan = false;
    int nFanLevel = 0;
    bool bFanAuto = false;
    bool bPower = false;
    unsigned nPowerPercent = 0;
    bool bOffsets = false;
    // Signed values, printed with an explicit sign, for example "-150 MHz".
    int nGfxOffsetMHz = 0, nMemOffsetMHz = 0;
    bool bP0 = false;
    unsigned nP0GfxMHz = 0, nP0MemMHz = 0, nP0ProcMHz = 0, nP0MilliVolt = 0;
};

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string DeviceText(WORD id)
{
    char text[8];
    // Four upper-case hex digits, so a device id of 0x1180 prints as "1180".
    std::snprintf(text, sizeof text, "%04X", id);
    return text;
}

void PrintText(std::FILE* out, const CardReading& r)
{
    std::fprintf(out, "GPU %d  %s  (device %s, %s family, bus %s)\n", r.nIndex, r.strName.c_str(),
                 DeviceText(r.wDeviceId).c_str(), r.bOffsetFamily ? "offset" : "clock",
                 r.strBusId.empty() ? "unknown" : r.strBusId.c_str());
    if (r.bClocks)
        std::fprintf(out, "  clocks        graphics %u MHz, memory %u MHz, processor %u MHz\n", r.nGfxMHz,
                     r.nMemMHz, r.nProcMHz);
    else
        std::fprintf(out, "  clocks        unknown\n");
    if (r.bTemperature)
        std::fprintf(out, "  temperature   %d C\n", r.nTemperature);
    else
        std::fprintf(out, "  temperature   unknown\n");
    if (r.bFan)
        std::fprintf(out, "  fan           %d %% (%s)\n", r.nFanLevel, r.bFanAuto ? "automatic" : "manual");
    else
        std::fprintf(out, "  fan           unknown\n");
    // The family decides which lines follow: power target and offsets for the offset family, P0
    // for the clock family.
    if (r.bOffsetFamily) {
        if (r.bPower)
            std::fprintf(out, "  power target  %u %%\n", r.nPowerPercent);
        else
            std::fprintf(out, "  power target  unknown\n");
        if (r.bOffsets)
            std::fprintf(out, "  offsets       graphics %+d MHz, memory %+d MHz\n", r.nGfxOffsetMHz,
                         r.nMemOffsetMHz);
        else
            std::fprintf(out, "  offsets       unknown\n");
    } else if (r.bP0) {
        std::fprintf(out, "  P0            graphics %u MHz, memory %u MHz, processor %u MHz, %u mV\n",
                     r.nP0GfxMHz, r.nP0MemMHz, r.nP0ProcMHz, r.nP0MilliVolt);
    } else {
        std::fprintf(out, "  P0            unknown\n");
    }
}

// The keys are documented in the manual page and stay as they are: scripts rely on them.
std::string Json(const CardReading& r)
{
    // A reading whose flag is false becomes JSON null instead of a number.
    auto number = [](bool known, long long value) {
        return known ? std::to_string(value) : std::string("null");
    };
    std::string j = "{\"index\":" + std::to_string(r.nIndex) + ",\"name\":" + JsonString(r.strName) +
                    ",\"bus_id\":" + (r.strBusId.empty() ? std::string("null") : JsonString(r.strBusId)) +
                    ",\"device_id\":" + JsonString(DeviceText(r.wDeviceId)) +
                    ",\"family\":" + JsonString(r.bOffsetFamily ? "offset" : "clock");
    j += ",\"clocks_mhz\":" + (r.bClocks ? "{\"graphics\":" + std::to_string(r.nGfxMHz) +
                                               ",\"memory\":" + std::to_string(r.nMemMHz) +
                                               ",\"processor\":" + std::to_string(r.nProcMHz) + "}"
                                         : std::string("null"));
    j += ",\"temperature_c\":" + number(r.bTemperature, r.nTemperature);
    j += ",\"fan\":" + (r.bFan ? "{\"level_percent\":" + std::to_string(r.nFanLevel) +
                                     ",\"automatic\":" + (r.bFanAuto ? "true" : "false") + "}"
                               : std::string("null"));
    // The family is tested as well as the flag, so the JSON agrees with the text output: power and
    // offsets are null for the clock family, and p0 is null for the offset family.
    j += ",\"power_target_percent\":" + number(r.bOffsetFamily && r.bPower, r.nPowerPercent);
    j += ",\"offsets_mhz\":" + (r.bOffsetFamily && r.bOffsets
                                    ? "{\"graphics\":" + std::to_string(r.nGfxOffsetMHz) +
                                          ",\"memory\":" + std::to_string(r.nMemOffsetMHz) + "}"
                                    : std::string("null"));
    j += ",\"p0\":" + (!r.bOffsetFamily && r.bP0
                           ? "{\"graphics_mhz\":" + std::to_string(r.nP0GfxMHz) +
                                 ",\"memory_mhz\":" + std::to_string(r.nP0MemMHz) +
                                 ",\"processor_mhz\":" + std::to_string(r.nP0ProcMHz) +
                                 ",\"voltage_mv\":" + std::to_string(r.nP0MilliVolt) + "}"
                           : std::string("null"));
    return j + "}";
}

} // namespace

std::string CommandLine::CardName(int gpu)
{
    // The buffer is zero-filled, and the last byte is forced to zero after the call, so the name
    // is always terminated even if the driver fills the whole buffer.
    char name[NVAPI_SHORT_STRING_MAX] = {};
    if (m_gpu.Driver().NvAPI_GPU_GetFullName(m_gpu.Handle(gpu), name) != NVAPI_OK)
        return {};
    name[sizeof name - 1] = '\0';
    return name;
}

std::string CommandLine::BusId(int gpu)
{
    NvU32 bus = 0, slot = 0;
    if (m_gpu.Driver().NvAPI_GPU_GetBusId(m_gpu.Handle(gpu), &bus) != NVAPI_OK)
        return {};
    // A failed slot read falls back to slot 0 instead of dropping the whole bus id.
    if (m_gpu.Driver().NvAPI_GPU_GetBusSlotId(m_gpu.Handle(gpu), &slot) != NVAPI_OK)
        slot = 0;
    char text[32];
    // The bus is masked to 8 bits and the slot to 5, and the function is always 0. Bus 1, slot 0
    // gives "0000:01:00.0".
    std::snprintf(text, sizeof text, "0000:%02x:%02x.0", bus & 0xFF, slot & 0x1F);
    return text;
}

bool CommandLine::IsOffsetFamily(int gpu)
{
    // As the window decides at start: the device id as four lower-case digits, 1180 or 1189.
    WORD vendor = 0, device = 0, subVendor = 0, subSystem = 0;
    m_gpu.GetPciIds(gpu, vendor, device, subVendor, subSystem);
    return device == 0x1180 || device == 0x1189;
}

int CommandLine::Status(const Request& request)
{
    std::vector<CardReading> cards;
    for (int g : Targets(request)) {
        CardReading r;
        r.nIndex = g;
        r.strName = CardName(g);
        r.strBusId = BusId(g);
        WORD vendor = 0, subVendor = 0, subSystem = 0;
        m_gpu.GetPciIds(g, vendor, r.wDeviceId, subVendor, subSystem);
        // This is the same device test as IsOffsetFamily, applied to the id already read into the
        // reading.
        r.bOffsetFamily = r.wDeviceId == 0x1180 || r.wDeviceId == 0x1189;

        GpuPerfInfo info;
        std::memset(&info, 0, sizeof info);
        // Each reading sets its flag only when its call returns 0. A failed read leaves the value
        // unknown but never changes the exit code, so status always returns 0.
        if (m_gpu.GetCurrentClocks(g, &info) == 0) {
            r.bClocks = true;
            r.nGfxMHz = info.nGfxClock / 1000u;
            r.nMemMHz = info.nMemClock / 1000u;
            r.nProcMHz = info.nProcClock / 1000u;
        }
        r.bTemperature = m_gpu.GetTemperature(r.nTemperature, g) == 0;
        NV_GPU_COOLER_SETTINGS cooler;
        std::memset(&cooler, 0, sizeof cooler);
        if (m_gpu.GetCoolerSettings(&cooler, g) == 0) {
            r.bFan = true;
            r.nFanLevel = static_cast<int>(cooler.cooler0.currentLevel);
            // Any policy other than manual is reported as automatic.
            r.bFanAuto = cooler.cooler0.currentPolicy != NVAPI_COOLER_POLICY_MANUAL;
        }
        if (r.bOffsetFamily) {
            // The same info structure is reused, so it is cleared before each read to keep values
            // from earlier reads out of it.
            std::memset(&info, 0, sizeof info);
            if (m_gpu.GetPstates20(g, &info) == 0) {
                r.bOffsets = true;
                // Signed division keeps the sign: a delta of -150000 becomes -150 MHz.
                r.nGfxOffsetMHz = info.nGfxDelta / 1000;
                r.nMemOffsetMHz = info.nMemDelta / 1000;
            }
            // The power target is read for the selected GPU.
            const NvU32 selected = m_gpu.m_nCurGpu;
            // GetPowerTarget is not given a card and works on m_nCurGpu, so the card is switched
            // for this call and the previous selection is restored afterwards.
            m_gpu.m_nCurGpu = static_cast<NvU32>(g);
            if (m_gpu.GetPowerTarget(&info) == 0) {
                r.bPower = true;
                r.nPowerPercent = info.nPowerTarget / 1000u;
            }
            m_gpu.m_nCurGpu = selected;
        } else {
            std::memset(&info, 0, sizeof info);
            if (m_gpu.GetPstateClocks(&info, g, 0) == 0) {
                r.bP0 = true;
                r.nP0GfxMHz = info.nGfxClock / 1000u;
                r.nP0MemMHz = info.nMemClock / 1000u;
                r.nP0ProcMHz = info.nProcClock / 1000u;
                r.nP0MilliVolt = info.nCoreVoltage;
            }
        }
        cards.push_back(r);
    }

    if (request.bJson) {
        // All cards are read before anything is printed. With two cards the single output line is
        // {"gpus":[{...},{...}]}.
        std::string j = "{\"gpus\":[";
        for (std::size_t i = 0; i < cards.size(); ++i)
            j += (i ? "," : "") + Json(cards[i]);
        std::fprintf(m_out, "%s]}\n", j.c_str());
    } else {
        for (const CardReading& r : cards)
            PrintText(m_out, r);
    }
    return kExitOk;
}

int CommandLine::List()
{
    // List goes over every card without Targets; ParseRequest does not accept --gpu for list.
    for (NvU32 g = 0; g < m_gpu.m_nGpuCount; ++g) {
        const int gpu = static_cast<int>(g);
        WORD vendor = 0, device = 0, subVendor = 0, subSystem = 0;
        m_gpu.GetPciIds(gpu, vendor, device, subVendor, subSystem);
        const std::string bus = BusId(gpu);
        // Tab-separated fields: index, name, bus id or "unknown", and device id. A name that could
        // not be read prints as an empty field.
        std::fprintf(m_out, "%d\t%s\t%s\t%s\n", gpu, CardName(gpu).c_str(),
                     bus.empty() ? "unknown" : bus.c_str(), DeviceText(device).c_str());
    }
    return kExitOk;
}

} // namespace cli
