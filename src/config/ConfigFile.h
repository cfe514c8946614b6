// The per-card configuration file "Korv_DID%04X.cfg": its name, the key names of the two card
// families' value sections, and the start-up routines that load it or create it on a first start.
// The main window's InitConfig*/SaveDefaults* members hand their state to these.
#pragma once

#include "config/IniSection.h"
#include "platform/os/WinTypes.h"

#include <functional>
#include <string>

namespace config {

// The folder under $XDG_CONFIG_HOME that holds the files when the program is installed, and the
// names of the per-card files, for the decision of where they live.
constexpr char kConfigFolderName[] = "korvax";
constexpr char kCfgFilePattern[] = "Korv_DID????.cfg";

constexpr char kSectionKorv[] = "Korv";
constexpr char kSectionWindowsStartup[] = "Windows Startup";
constexpr char kSectionDefault[] = "Default";
constexpr char kSectionStartOC[] = "Start_OC";
constexpr const char* kProfileSections[3] = {"Profile1", "Profile2", "Profile3"};

constexpr char kMsgAutoRunFail[] = "Set Windows StartUp Korv Auto Run Fail!";
constexpr char kMsgSaveAutoRunFail[] = "Save configuration of auto run to file fail!";

// Slots of the value sections' keys in an IniSection record.
constexpr int kSlotShaderClock = 0, kSlotEngineClock = 1, kSlotMemoryClock = 2, kSlotFanSpeed = 3,
              kSlotFanMode = 4, kSlotEngineShaderLock = 5, kSlotNVVDD = 6;
constexpr int kSlotCoreOffset = 10, kSlotMemOffset = 11, kSlotPower = 13, kSlotFrame = 14;

// "Korv_DID1180.cfg" for the device 0x1180.
std::string CfgFileName(WORD deviceId);

// A zeroed section record named `section` with the key names of a family at their slots.
IniSection OffsetSectionRecord(const char* section);
IniSection ClockSectionRecord(const char* section);

// The start-up options the main window keeps from the file.
struct StartupOptions
{
    int bCfgInitialized = 0;
    int bAutoOverClock = 0;
    int bStartupMinimize = 0;
    int bSynchronize = 1;
};

// What the routines need from outside the configuration: registering the program to start with
// the desktop session (0 = success) and showing a notice to the user.
struct StartupHooks
{
    std::function<int()> registerAutoRun;
    std::function<void(const char*)> showMessage;
};

// First sets aside a file that cannot be used (a link, not a regular file, over 1 MB), telling the
// user once on standard error and in a notice. Then loads section "Korv" when the file was
// initialised ("Initialized" = 1), leaving bCfgInitialized 0 when "Default" or "Start_OC" was never
// filled (a first start cut short), so that the caller stores the card's values now; otherwise
// writes the whole file afresh with the family's value sections, registers the program to start
// with the session and stores the outcome in "AutoRun". When the file could not be created or the
// "AutoRun" write failed, the user is told once ("Save configuration of auto run to file fail!").
void InitConfigOffset(const char* cfgFile, WORD deviceId, StartupOptions& options, const StartupHooks& hooks);
void InitConfigClock(const char* cfgFile, WORD deviceId, StartupOptions& options, const StartupHooks& hooks);

// The rows as read from the card on a first start, stored as "Default" and "Start_OC".
struct DefaultRows
{
    int nRow1 = 0, nRow2 = 0, nRow3 = 0, nRow4 = 0, nRow5 = 0;
    int bFanAuto = 1;
};

// "Default" and "Start_OC", each only when it was never filled (every key 0: as the first start
// created it), in one read-modify-write; 0, or 1 when the file could not be written.
int SaveDefaultsOffset(const char* cfgFile, const DefaultRows& rows);
int SaveDefaultsClock(const char* cfgFile, const DefaultRows& rows);

} // namespace config
