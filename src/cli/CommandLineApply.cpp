// The command line's sends: `korvax apply` (a section of the card's configuration file, as the
// window's start-up overclock sends it) and `korvax reset` (as the window's Reset).
#include "cli/CommandLine.h"

#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "config/SectionRows.h"
#include "gpu/GpuPerfInfo.h"
#include "platform/os/ConfigLocation.h"
#include "platform/os/PrivateProfile.h"

#include <cstring>
#include <sys/stat.h>

namespace cli {
namespace {

// The frame-rate target row's lower limit, which Reset puts into row 3 of the offset family.
constexpr int kFrameTargetMin = 40;

// What an apply sends to one card, prepared before anything is sent.
struct Plan
{
    int nGpu = 0;
    bool bOffsetFamily = false;
    SendRows rows;
    int nSynchronize = 0;
};

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the section holds any of the family's keys; a section that is not there reads as zeros,
// which the command line does not send.
bool HasSection(const std::string& path, const char* section, bool offsetFamily)
{
    os::ProfileSnapshot snapshot(path.c_str());
    const IniSection rec =
        offsetFamily ? config::OffsetSectionRecord(section) : config::ClockSectionRecord(section);
    constexpr char kMissing[] = "\x01";
    for (const auto& key : rec.szKey) {
        if (!key[0])
            continue;
        char value[kIniTextSize] = {};
        snapshot.GetString(section, key, kMissing, value, sizeof value);
        if (std::strcmp(value, kMissing) != 0)
            return true;
    }
    return false;
}

} // namespace

bool CommandLine::FindConfigFile(int gpu, std::string& fileName)
{
    WORD vendor = 0, device = 0, subVendor = 0, subSystem = 0;
    m_gpu.GetPciIds(gpu, vendor, device, subVendor, subSystem);
    fileName = config::CfgFileName(device);
    // The window's decision of where the files live, looked at only: the command line creates no
    // folder and no file.
    const std::string folder =
        os::ChooseConfigFolder(os::ProgramFolder(), config::kConfigFolderName, config::kCfgFilePattern);
    const std::string path = (folder == "/" ? "" : folder) + "/" + fileName;
    if (folder.empty() || !IsRegularFile(path)) {
        Fail(kExitNoConfig,
             "no configuration file for GPU %d (%s): start korvax once with this card to create it", gpu,
             path.c_str());
        return false;
    }
    // The folder exists, so deciding on it creates nothing; IniFile reads from the decided folder.
    os::DecideConfigFolder(config::kConfigFolderName, config::kCfgFilePattern);
    return true;
}

int CommandLine::ReadSynchronize(const std::string& fileName)
{
    IniFile ini(fileName.c_str());
    std::snprintf(ini.m_key.szSection, sizeof ini.m_key.szSection, "%s", config::kSectionKorv);
    std::snprintf(ini.m_key.szKey, sizeof ini.m_key.szKey, "%s", "Synchronize");
    ini.ReadKey(ini.m_key);
    return ini.m_key.nValue == 1 ? 1 : 0;
}

int CommandLine::Send(int gpu, bool offsetFamily, const SendRows& rows, int synchronize)
{
    m_gpu.m_nCurGpu = static_cast<NvU32>(gpu);
    m_gpu.m_bRightsRefused = 0;
    int rc = kExitOk;
    const SendObserver observer = [&](const SendStep& step) {
        const std::string where =
            step.nGpu < 0 ? std::string("the driver") : "GPU " + std::to_string(step.nGpu);
        if (step.nResult == 0) {
            std::fprintf(m_out, "%s: %s\n", where.c_str(), step.strValues.c_str());
            return true;
        }
        if (m_gpu.m_bRightsRefused) {
            // Every later write would be refused the same way: stop before anything else is tried.
            rc = Fail(kExitNoRights,
                      "%s refused %s: changing the card needs administrator rights (run it as root with "
                      "sudo, or become a member of the group korvax)",
                      where.c_str(), step.strValues.c_str());
            return false;
        }
        Fail(kExitSendFailed, "%s did not take %s (%s failed)", where.c_str(), step.strValues.c_str(),
             step.szOperation);
        rc = kExitSendFailed;
        return true;
    };
    if (offsetFamily)
        SendRowsOffset(m_gpu, rows, synchronize, observer);
    else
        SendRowsClock(m_gpu, rows, synchronize, observer);
    return rc;
}

int CommandLine::Apply(const Request& request)
{
    // Every card is checked before anything is sent: a mistake in one sends nothing to any.
    std::vector<Plan> plans;
    for (int g : Targets(request)) {
        Plan plan;
        plan.nGpu = g;
        plan.bOffsetFamily = IsOffsetFamily(g);
        std::string fileName;
        if (!FindConfigFile(g, fileName))
            return kExitNoConfig;
        const char* section = request.strSection.c_str();
        if (!HasSection(os::ConfigFolder() + "/" + fileName, section, plan.bOffsetFamily))
            return Fail(kExitNoConfig, "%s has no section [%s] with the %s family's keys for %s",
                        fileName.c_str(), section, plan.bOffsetFamily ? "offset" : "clock",
                        request.strTargetWords.c_str());
        // The window sends a section with the lock it starts with (on: no frame-rate target).
        const char* refusal = plan.bOffsetFamily
                                  ? config::ReadOffsetRows(fileName.c_str(), section, plan.rows)
                                  : config::ReadClockRows(fileName.c_str(), section, plan.rows);
        if (refusal)
            return Fail(kExitRefused, "%s [%s]: %s", fileName.c_str(), section, refusal);
        // With --all each card gets its own file's section; otherwise Synchronize decides, as in the
        // window, whether the section goes to every card.
        plan.nSynchronize = request.bAll ? 0 : ReadSynchronize(fileName);
        plans.push_back(plan);
    }
    int rc = kExitOk;
    for (const Plan& plan : plans) {
        const int sent = Send(plan.nGpu, plan.bOffsetFamily, plan.rows, plan.nSynchronize);
        if (sent == kExitNoRights)
            return sent;
        if (sent != kExitOk)
            rc = sent;
    }
    return rc;
}

int CommandLine::Reset(const Request& request)
{
    std::vector<Plan> plans;
    for (int g : Targets(request)) {
        Plan plan;
        plan.nGpu = g;
        plan.bOffsetFamily = IsOffsetFamily(g);
        m_gpu.m_nCurGpu = static_cast<NvU32>(g);

        // Row 5 as the window holds it: the fan's level now; the fan goes back to automatic.
        NV_GPU_COOLER_SETTINGS cooler;
        std::memset(&cooler, 0, sizeof cooler);
        m_gpu.GetCoolerSettings(&cooler, g);
        plan.rows.nRow5 = static_cast<int>(cooler.cooler0.currentLevel);
        plan.rows.bFanAuto = 1;
        GpuPerfInfo info;
        std::memset(&info, 0, sizeof info);
        if (plan.bOffsetFamily) {
            // No offsets, the frame-rate row at its lower limit with the lock on (no target sent), the
            // card's default power target.
            m_gpu.GetPowerTarget(&info);
            plan.rows.nRow1 = 0;
            plan.rows.nRow2 = 0;
            plan.rows.nRow3 = kFrameTargetMin;
            plan.rows.nRow4 = static_cast<int>(info.nPowerDefault / 1000u);
            plan.rows.bLock = 1;
        } else {
            // The top performance level's default clocks; the voltage P0 has now.
            m_gpu.GetPstateClocks(&info, g, 0);
            plan.rows.nRow4 = static_cast<int>(info.nCoreVoltage);
            std::memset(&info, 0, sizeof info);
            m_gpu.GetTopPerfClocks(g, &info);
            plan.rows.nRow1 = static_cast<int>(info.nGfxDefault / 1000u);
            plan.rows.nRow2 = static_cast<int>(info.nProcDefault / 1000u);
            plan.rows.nRow3 = static_cast<int>(info.nMemDefault / 1000u);
        }
        // Synchronize from the card's file when there is one; a window without one starts with it on.
        WORD vendor = 0, device = 0, subVendor = 0, subSystem = 0;
        m_gpu.GetPciIds(g, vendor, device, subVendor, subSystem);
        const std::string folder =
            os::ChooseConfigFolder(os::ProgramFolder(), config::kConfigFolderName, config::kCfgFilePattern);
        const std::string fileName = config::CfgFileName(device);
        if (request.bAll)
            plan.nSynchronize = 0;
        else if (!folder.empty() && IsRegularFile((folder == "/" ? "" : folder) + "/" + fileName)) {
            os::DecideConfigFolder(config::kConfigFolderName, config::kCfgFilePattern);
            plan.nSynchronize = ReadSynchronize(fileName);
        } else {
            plan.nSynchronize = 1;
        }
        plans.push_back(plan);
    }
    int rc = kExitOk;
    for (const Plan& plan : plans) {
        const int sent = Send(plan.nGpu, plan.bOffsetFamily, plan.rows, plan.nSynchronize);
        if (sent == kExitNoRights)
            return sent;
        if (sent != kExitOk)
            rc = sent;
    }
    return rc;
}

} // namespace cli
