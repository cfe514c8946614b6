// Main window: the three profiles of the card's configuration file. Save stores the rows after a
// warning; Load puts a profile into the rows, sends it, and arms the copy to "Start_OC".
#include "panel/KorvaxDlg.h"

#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "config/SectionRows.h"
#include "dialogs/DlgMsg.h"

#include <cstdio>

namespace {

constexpr char kMsgSaveWarning[] =
    "Please make sure the setting can use,after that to save.If you don't,may cause your system unworking!";

// The section of a profile; any other number names no section.
const char* ProfileSection(int profile)
{
    return profile >= 1 && profile <= 3 ? config::kProfileSections[profile - 1] : "";
}

} // namespace

void CKorvaxDlg::OnProfile(int profile)
{
    m_nProfile = profile;
    UpdateProfileIcons();
}

void CKorvaxDlg::OnSave()
{
    if (m_nFamily == kFamilyClock)
        SaveProfileClock();
    else
        SaveProfileOffset();
}

void CKorvaxDlg::OnLoad()
{
    // Raised whatever happens next; the next send that gets past its question copies the profile.
    m_bResaveStartOC = 1;
    if (m_nFamily == kFamilyClock)
        LoadProfileClock();
    else
        LoadProfileOffset();
}

void CKorvaxDlg::SaveProfileClock()
{
    if (CDlgMsg::Show(this, kMsgSaveWarning) != IDOK)
        return;
    IniFile ini(m_strCfgFile);
    IniSection rec = config::ClockSectionRecord(ProfileSection(m_nProfile));
    rec.nValue[config::kSlotEngineClock] = m_nRow1;
    rec.nValue[config::kSlotShaderClock] = m_nRow2;
    rec.nValue[config::kSlotMemoryClock] = m_nRow3;
    rec.nValue[config::kSlotNVVDD] = m_nRow4;
    rec.nValue[config::kSlotFanSpeed] = m_nRow5;
    rec.nValue[config::kSlotFanMode] = m_bFanAuto == 1 ? 0 : 1;
    rec.nValue[config::kSlotEngineShaderLock] = m_bLock == 1 ? 1 : 0;
    ini.WriteClockSection(rec, false);
}

void CKorvaxDlg::SaveProfileOffset()
{
    if (CDlgMsg::Show(this, kMsgSaveWarning) != IDOK)
        return;
    IniFile ini(m_strCfgFile);
    IniSection rec = config::OffsetSectionRecord(ProfileSection(m_nProfile));
    rec.nValue[config::kSlotCoreOffset] = m_nRow1;
    rec.nValue[config::kSlotMemOffset] = m_nRow2;
    rec.nValue[config::kSlotFrame] = m_nRow3;
    rec.nValue[config::kSlotPower] = m_nRow4;
    rec.nValue[config::kSlotFanSpeed] = m_nRow5;
    rec.nValue[config::kSlotFanMode] = m_bFanAuto == 1 ? 0 : 1;
    ini.WriteOffsetSection(rec, false);
}

// The values are not held to the rows' limits: the card's answer, read back at the end of the
// send that follows, is what the rows then show. Only the rows and flags change here: the
// sliders, labels, icons and per-GPU copies show the old state until that send.
bool CKorvaxDlg::ReadClockRows(const char* section)
{
    SendRows rows = RowsToSend();
    if (const char* refusal = config::ReadClockRows(m_strCfgFile, section, rows)) {
        CDlgMsg::Show(this, refusal);
        return false;
    }
    TakeRows(rows);
    return true;
}

// The offset family's sections hold no lock: the lock flag stays as it is.
bool CKorvaxDlg::ReadOffsetRows(const char* section)
{
    SendRows rows = RowsToSend();
    if (const char* refusal = config::ReadOffsetRows(m_strCfgFile, section, rows)) {
        CDlgMsg::Show(this, refusal);
        return false;
    }
    TakeRows(rows);
    return true;
}

void CKorvaxDlg::LoadProfileClock()
{
    if (ReadClockRows(ProfileSection(m_nProfile)))
        ApplyClock(1);
}

void CKorvaxDlg::LoadProfileOffset()
{
    if (ReadOffsetRows(ProfileSection(m_nProfile)))
        ApplyOffset(1);
}

// The file's values of the profile go to "Start_OC", not what the card answered.
void CKorvaxDlg::CopyProfileToStartOCClock()
{
    IniFile ini(m_strCfgFile);
    IniSection rec = config::ClockSectionRecord(ProfileSection(m_nProfile));
    ini.ReadClockSection(rec);
    std::snprintf(rec.szSection, sizeof rec.szSection, "%s", config::kSectionStartOC);
    ini.WriteClockSection(rec, false);
}

void CKorvaxDlg::CopyProfileToStartOCOffset()
{
    IniFile ini(m_strCfgFile);
    IniSection rec = config::OffsetSectionRecord(ProfileSection(m_nProfile));
    ini.ReadOffsetSection(rec);
    std::snprintf(rec.szSection, sizeof rec.szSection, "%s", config::kSectionStartOC);
    ini.WriteOffsetSection(rec, false);
}
