// Main window: where every control sits, its icons and label styles, and the two panel modes.
#include "panel/KorvaxDlg.h"

#include "res/Resource.h"
#include "res/SkinText.h"

#include <cstdio>

namespace {

// Each entry gives a control ID and its client rectangle. The per-row table leaves id at 0 and
// carries the control ID beside it.
struct Place
{
    int id;
    int x, y, width, height;
};

// Client-area rectangles; the rows are 17 pixels apart from y = 187.
constexpr Place kPlaces[] = {
    {IDC_BTN_MIN, 590, 42, 24, 22},           {IDC_BTN_CLOSE, 618, 42, 24, 22},
    {IDC_BTN_INFO, 57, 76, 56, 32},           {IDC_BTN_SET, 58, 110, 54, 24},
    {IDC_BTN_APPLY, 58, 270, 56, 30},         {IDC_BTN_RESET, 58, 302, 56, 24},
    {IDC_BTN_EASY, 152, 180, 168, 40},        {IDC_BTN_ADVANCE, 152, 222, 168, 40},
    {IDC_BTN_BIOS, 143, 311, 92, 26},         {IDC_BTN_STEP2, 337, 202, 86, 70},
    {IDC_BTN_STEP5, 427, 200, 84, 72},        {IDC_BTN_STEP10, 517, 200, 86, 72},
    {IDC_PLOT_CORE, 168, 64, 170, 67},        {IDC_PLOT_MEM, 383, 64, 170, 67},
    {IDC_BMP_EASY, 342, 151, 161, 33},        {IDC_BMP_ADVANCE, 343, 152, 199, 32},
    {IDC_LBL_PLOT1_MAX, 274, 46, 30, 20},     {IDC_LBL_PLOT1_MIN, 316, 46, 30, 20},
    {IDC_LBL_CORE_CLOCK, 348, 90, 30, 20},    {IDC_LBL_PLOT2_MAX, 489, 46, 30, 20},
    {IDC_LBL_PLOT2_MIN, 531, 46, 30, 20},     {IDC_LBL_MEM_CLOCK, 563, 90, 30, 20},
    {IDC_BMP_BRACKET, 589, 189, 10, 28},      {IDC_BTN_FAN_MODE, 599, 256, 10, 12},
    {IDC_LBL_PROFILES, 335, 272, 60, 26},     {IDC_BMP_PROFILE_LEFT, 385, 273, 17, 13},
    {IDC_BTN_PROFILE1, 402, 272, 16, 14},     {IDC_BTN_PROFILE1 + 1, 417, 272, 16, 14},
    {IDC_BTN_PROFILE1 + 2, 432, 272, 18, 14}, {IDC_BMP_PROFILE_RIGHT, 456, 273, 17, 13},
    {IDC_BTN_SAVE, 473, 272, 20, 14},         {IDC_BTN_LOAD, 493, 272, 26, 14},
    {IDC_LBL_TEMP, 73, 186, 30, 26},          {IDC_LBL_CARD_INFO, 270, 318, 324, 14},
};

// Row i, from 1 to 5, sits at y = 170 + 17 × i, so row 1 is at 187 and row 5 at 255.
constexpr int kRowTop = 170;
constexpr int kRowPitch = 17;
// The lock button's y position depends on the card family; LayoutControls chooses between the two
// values.
constexpr int kLockYOffsetFamily = 222;
constexpr int kLockYClockFamily = 196;

// SetIcon receives the lit file first and the normal file second.
struct IconPair
{
    int id;
    const char* normal;
    const char* lit;
};

constexpr IconPair kIcons[] = {
    {IDC_BTN_MIN, "Min.ICO", "MinH.ICO"},
    {IDC_BTN_CLOSE, "Close.ICO", "CloseH.ICO"},
    {IDC_BTN_EASY, "EasyMode.ICO", "EasyModeH.ICO"},
    {IDC_BTN_ADVANCE, "AdvanceMode.ICO", "AdvanceModeH.ICO"},
    {IDC_BTN_BIOS, "UpdateBios.ICO", "UpdateBiosH.ICO"},
    {IDC_BTN_INFO, "Info.ICO", "InfoH.ICO"},
    {IDC_BTN_SET, "Setting.ICO", "SettingH.ICO"},
    {IDC_BTN_APPLY, "Apply.ICO", "ApplyH.ICO"},
    {IDC_BTN_RESET, "Reset.ICO", "ResetH.ICO"},
    {IDC_BTN_SAVE, "Save.ICO", "SaveH.ICO"},
    {IDC_BTN_LOAD, "Load.ICO", "LoadH.ICO"},
};

struct RowText
{
    const char* name;
    const char* unit;
};

// Both tables are indexed by row number minus one. SetupLabels picks one of them by card family.
constexpr RowText kOffsetRows[5] = {
    {"GPU Clock Offset", "MHz"}, {"Mem Clock Offset", "MHz"}, {"Frame Target", "FPS"}, {"Power", "%"},
    {"Fan Speed", "%"},
};
constexpr RowText kClockRows[5] = {
    {"CORE CLOCK", "MHz"}, {"SHADER CLOCK", "MHz"}, {"MEMORY CLOCK", "MHz"},
    {"VOLTAGE", "Mv"},     {"FAN SPEED", "%"},
};

// Controls that show only in Advance mode (the bracket joins them in the clock family).
bool IsAdvanceControl(int id)
{
    // This relies on contiguous resource IDs. The first range runs from row 1's reduce button to
    // row 5's unit label, since value and unit IDs step by 2 per row. The second range runs from
    // the lock button to Load.
    return (id >= IDC_BTN_REDUCE1 && id <= IDC_LBL_ROW_UNIT1 + 8) || id == IDC_BMP_ADVANCE ||
           (id >= IDC_BTN_LOCK && id <= IDC_BTN_LOAD);
}

} // namespace

void CKorvaxDlg::ShowEasyControls(BOOL bShow)
{
    const int cmd = bShow ? SW_SHOW : SW_HIDE;
    // Controls that do not exist are skipped.
    for (int id : {IDC_BMP_EASY, IDC_BTN_STEP2, IDC_BTN_STEP5, IDC_BTN_STEP10})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(cmd);
}

void CKorvaxDlg::ShowAdvanceControls(BOOL bShow)
{
    // Every child window is visited. The bracket appears only when Advance controls are shown and
    // the card is in the clock family.
    for (CWnd* w : GetChildren()) {
        const int id = w->GetDlgCtrlID();
        if (IsAdvanceControl(id))
            w->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
        else if (id == IDC_BMP_BRACKET)
            w->ShowWindow(bShow && m_nFamily == kFamilyClock ? SW_SHOW : SW_HIDE);
    }
}

void CKorvaxDlg::OnEasyMode()
{
    // The mode is set before the controls change; OnApply reads m_nMode to choose between the
    // preset and the row values.
    m_nMode = kModeEasy;
    ShowEasyControls(TRUE);
    ShowAdvanceControls(FALSE);
}

void CKorvaxDlg::OnAdvanceMode()
{
    m_nMode = kModeAdvance;
    ShowEasyControls(FALSE);
    ShowAdvanceControls(TRUE);
}

void CKorvaxDlg::LoadButtonIcons()
{
    // The path is built from m_strResourceDir, so OnInitDialog must have set it first.
    for (const IconPair& icon : kIcons)
        if (auto* button = static_cast<CButtonST*>(GetDlgItem(icon.id)))
            button->SetIcon(m_strResourceDir + icon.lit, m_strResourceDir + icon.normal);
    // All five rows get the same reduce and add icons.
    for (int i = 0; i < 5; ++i) {
        m_btnReduce[i].SetIcon(m_strResourceDir + "ReduceH.ICO", m_strResourceDir + "Reduce.ICO");
        m_btnAdd[i].SetIcon(m_strResourceDir + "AddH.ICO", m_strResourceDir + "Add.ICO");
    }
    UpdateProfileIcons();
    UpdateStepIcons();
    // The toggles are drawn from the current m_bLock and m_bFanAuto, so those must hold their
    // start-up values by now.
    SetLockIcon(m_bLock);
    SetFanModeIcon(m_bFanAuto);
}

// The toggles show their state by the lit icon, the same file for both of a button's icons.
void CKorvaxDlg::SetLockIcon(int state)
{
    // Only state 1 shows the lit icon; 0 and any other value show the normal one.
    const CString file = m_strResourceDir + (state == 1 ? "LockH.ICO" : "Lock.ICO");
    m_btnLock.SetIcon(file, file);
}

void CKorvaxDlg::SetFanModeIcon(int state)
{
    const CString file = m_strResourceDir + (state == 1 ? "LockH.ICO" : "Lock.ICO");
    m_btnFanMode.SetIcon(file, file);
}

void CKorvaxDlg::UpdateProfileIcons()
{
    const char* files[3] = {"P1.ICO", "P2.ICO", "P3.ICO"};
    const char* lit[3] = {"P1H.ICO", "P2H.ICO", "P3H.ICO"};
    // Only profiles 1 to 3 light an icon; any other m_nProfile leaves all three unlit.
    if (m_nProfile >= 1 && m_nProfile <= 3)
        files[m_nProfile - 1] = lit[m_nProfile - 1];
    for (int i = 0; i < 3; ++i)
        m_btnProfile[i].SetIcon(m_strResourceDir + files[i], m_strResourceDir + files[i]);
}

void CKorvaxDlg::UpdateStepIcons()
{
    const char* files[3] = {"2.ICO", "5.ICO", "10.ICO"};
    // m_nStep 1, 2 and 3 light the 2, 5 and 10 buttons in turn; other values light none.
    if (m_nStep == 1)
        files[0] = "2H.ICO";
    else if (m_nStep == 2)
        files[1] = "5H.ICO";
    else if (m_nStep == 3)
        files[2] = "10H.ICO";
    CButtonST* buttons[3] = {&m_btnStep2, &m_btnStep5, &m_btnStep10};
    for (int i = 0; i < 3; ++i)
        buttons[i]->SetIcon(m_strResourceDir + files[i], m_strResourceDir + files[i]);
}

void CKorvaxDlg::LayoutControls()
{
    // The fixed table is applied first, then the five computed rows.
    for (const Place& p : kPlaces)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.width, p.height, TRUE);
    for (int i = 1; i <= 5; ++i) {
        const int y = kRowTop + kRowPitch * i;
        // The value and unit label IDs step by 2 per row, so row 3's value label is
        // IDC_LBL_ROW_VALUE1 + 4.
        const std::pair<int, Place> row[] = {
            {IDC_BTN_REDUCE1 + i - 1, {0, 329, y, 14, 14}},
            {IDC_SLIDER1 + i - 1, {0, 343, y + 4, 96, 6}},
            {IDC_BTN_ADD1 + i - 1, {0, 438, y + 1, 14, 14}},
            {IDC_LBL_ROW_NAME1 + i - 1, {0, 454, y, 120, 26}},
            {IDC_BMP_VALUE_BOX1 + i - 1, {0, 533, y, 54, 14}},
            {IDC_LBL_ROW_VALUE1 + 2 * (i - 1), {0, 536, y, 26, 12}},
            {IDC_LBL_ROW_UNIT1 + 2 * (i - 1), {0, 563, y, 26, 12}},
        };
        for (const auto& [id, p] : row)
            if (CWnd* w = GetDlgItem(id))
                w->MoveWindow(p.x, p.y, p.width, p.height, TRUE);
    }
    // The lock button is placed last, at the family's y position.
    m_btnLock.MoveWindow(599, m_nFamily == kFamilyOffset ? kLockYOffsetFamily : kLockYClockFamily, 10, 12,
                         TRUE);
}

void CKorvaxDlg::SetupLabels()
{
    struct Style
    {
        CLabel* label;
        int size;
        COLORREF colour;
    };
    const COLORREF grey = RGB(200, 200, 200);
    // The maximum label of the first graph is brighter than the other labels.
    const Style styles[] = {
        {&m_lblPlot1Max, 9, RGB(240, 240, 240)},
        {&m_lblPlot1Min, 9, grey},
        {&m_lblCoreClock, 9, grey},
        {&m_lblPlot2Max, 9, grey},
        {&m_lblPlot2Min, 9, grey},
        {&m_lblMemClock, 9, grey},
        {&m_lblCardInfo, 10, grey},
        {&m_lblProfiles, 10, grey},
    };
    for (const Style& s : styles)
        s.label->SetFontName(kSkinFontFace).SetFontSize(s.size).SetTextColor(s.colour);
    // The three member arrays hold five labels each, one per row.
    for (CLabel* row : {m_lblRowName, m_lblRowValue, m_lblRowUnit})
        for (int i = 0; i < 5; ++i)
            row[i].SetFontName(kSkinFontFace).SetFontSize(9).SetTextColor(grey);
    m_lblTemp.SetFontName(kSkinFontFace).SetFontSize(18).SetTextColor(RGB(255, 255, 255));

    m_lblProfiles.SetWindowText("PROFILES");
    // Rows 3 and 5 may be switched off (frame target off, a fan that does not obey).
    for (int row = 1; row <= 5; ++row) {
        // Sixteen bytes hold any int in decimal, sign included.
        char text[16];
        std::snprintf(text, sizeof text, "%d", RowValue(row));
        const bool mayBeOff = row == 3 || row == 5;
        // Row 3 or 5 shows "N/A" when its m_bRowEnabled entry is zero, whatever its value; rows 1,
        // 2 and 4 always show their number.
        m_lblRowValue[row - 1].SetWindowText(mayBeOff && !m_bRowEnabled[row - 1] ? "N/A" : text);
    }
    m_lblTemp.SetWindowText("0");
    // The row names and units follow the card family; the values set above do not depend on it.
    const RowText* texts = m_nFamily == kFamilyOffset ? kOffsetRows : kClockRows;
    for (int i = 0; i < 5; ++i) {
        m_lblRowName[i].SetWindowText(texts[i].name);
        m_lblRowUnit[i].SetWindowText(texts[i].unit);
    }
}
