// The main window's layout as a user sees it: every control's rectangle, which controls each mode
// shows in each card family, the labels' font sizes and colours, and the plots' slots.
#include "res/Resource.h"
#include "res/SkinText.h"
#include "tests/panel/PanelFixture.h"
#include "tests/support/WndHarness.h"

#include <set>

namespace {

using test::PanelTest;

// One expected control: a name for the failure trace, its dialog id, and its rectangle in the
// dialog's client coordinates.
struct Placed
{
    const char* name;
    int id;
    CRect rect; // x, y, width, height as the layout gives them
};

// Turns x, y, width and height into CRect's left, top, right and bottom edges, so Xywh(590, 42,
// 24, 22) is the rectangle (590, 42, 614, 64).
CRect Xywh(int x, int y, int w, int h)
{
    return CRect(x, y, x + w, y + h);
}

// Every control but the row controls, the Lock button and the temperature (whose x follows the
// value), at its place in both families.
std::vector<Placed> FixedPlaces()
{
    // Each entry is checked unchanged in both families, so a control whose place differs by family
    // cannot be listed here.
    return {
        {"Min", 1000, Xywh(590, 42, 24, 22)},
        {"X", 1001, Xywh(618, 42, 24, 22)},
        {"Info", 1002, Xywh(57, 76, 56, 32)},
        {"Set", 1003, Xywh(58, 110, 54, 24)},
        {"Apply", 1004, Xywh(58, 270, 56, 30)},
        {"Reset", 1005, Xywh(58, 302, 56, 24)},
        {"Easy Mode", 1006, Xywh(152, 180, 168, 40)},
        {"Advance", 1007, Xywh(152, 222, 168, 40)},
        {"Update Bios", 1008, Xywh(143, 311, 92, 26)},
        {"2%", 1009, Xywh(337, 202, 86, 70)},
        {"5%", 1010, Xywh(427, 200, 84, 72)},
        {"10%", 1011, Xywh(517, 200, 86, 72)},
        {"core plot", 1025, Xywh(168, 64, 170, 67)},
        {"memory plot", 1026, Xywh(383, 64, 170, 67)},
        {"EASY MODE strip", 1029, Xywh(342, 151, 161, 33)},
        {"ADVANCE MODE strip", 1030, Xywh(343, 152, 199, 32)},
        {"core max", 1031, Xywh(274, 46, 30, 20)},
        {"core min", 1032, Xywh(316, 46, 30, 20)},
        {"core clock", 1035, Xywh(348, 90, 30, 20)},
        {"memory max", 1033, Xywh(489, 46, 30, 20)},
        {"memory min", 1034, Xywh(531, 46, 30, 20)},
        {"memory clock", 1036, Xywh(563, 90, 30, 20)},
        {"bracket", 1074, Xywh(589, 189, 10, 28)},
        {"A/M", 1076, Xywh(599, 256, 10, 12)},
        {"PROFILES", 1077, Xywh(335, 272, 60, 26)},
        {"left of the profiles", 1078, Xywh(385, 273, 17, 13)},
        {"profile 1", 1080, Xywh(402, 272, 16, 14)},
        {"profile 2", 1081, Xywh(417, 272, 16, 14)},
        {"profile 3", 1082, Xywh(432, 272, 18, 14)},
        {"right of the profiles", 1079, Xywh(456, 273, 17, 13)},
        {"Save", 1083, Xywh(473, 272, 20, 14)},
        {"Load", 1084, Xywh(493, 272, 26, 14)},
        {"card line", 1037, Xywh(270, 318, 324, 14)},
    };
}

// The five rows start at y = 187, 17 pixels apart.
std::vector<Placed> RowPlaces()
{
    // For i = 1 to 5, y = 170 + 17 * i gives 187, 204, 221, 238 and 255. The seven ids of each row
    // together cover 1039 to 1073 exactly. Value and unit interleave: row 1 has value 1064 and
    // unit 1065, and row 5 has 1072 and 1073.
    std::vector<Placed> rows;
    for (int i = 1; i <= 5; ++i) {
        const int y = 170 + 17 * i;
        rows.push_back({"minus", 1038 + i, Xywh(329, y, 14, 14)});
        // The slider sits 4 pixels below the row's top and the plus button sits 1 pixel below it,
        // so they line up with the 14-pixel buttons.
        rows.push_back({"slider", 1048 + i, Xywh(343, y + 4, 96, 6)});
        rows.push_back({"plus", 1043 + i, Xywh(438, y + 1, 14, 14)});
        rows.push_back({"name", 1053 + i, Xywh(454, y, 120, 26)});
        rows.push_back({"value box", 1058 + i, Xywh(533, y, 54, 14)});
        rows.push_back({"value", 1062 + 2 * i, Xywh(536, y, 26, 12)});
        rows.push_back({"unit", 1063 + 2 * i, Xywh(563, y, 26, 12)});
    }
    return rows;
}

// The Advance controls of the mode table, the bracket aside.
std::set<int> AdvanceControls()
{
    // The range 1039 to 1073 is every row control from RowPlaces, so all five rows are
    // Advance-only. The bracket (1074) is left out because its visibility also depends on the
    // family.
    std::set<int> ids{1030, 1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084};
    for (int id = 1039; id <= 1073; ++id)
        ids.insert(id);
    return ids;
}

// Controls shown only in Easy mode: the Easy strip and the three percent buttons.
const std::set<int> kEasyControls{1029, 1009, 1010, 1011};

// Converts the control's screen rectangle into the parent's client coordinates, so it compares
// with the layout's rectangles. The id must exist because w is used unchecked, and the layout test
// asserts that first.
CRect PlaceOf(CWnd* parent, int id)
{
    CWnd* w = parent->GetDlgItem(id);
    CRect rc;
    w->GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    return rc;
}

// The two families share every rectangle except Lock. In the offset family it is at y 222, level
// with row 3 at 221. In the clock family it is at 196, between row 1 at 187 and row 2 at 204.
TEST_F(PanelTest, EveryControlSitsAtItsRectangleAndTheLockButtonFollowsTheFamily)
{
    struct Case
    {
        const char* name;
        const char* scenario;
        int lockY;
    };
    for (const Case& c : {Case{"offset family: Lock beside row 3", "offset", 222},
                          Case{"clock family: Lock between rows 1 and 2", "clock", 196}}) {
        SCOPED_TRACE(c.name);
        Open(c.scenario);
        std::vector<Placed> places = FixedPlaces();
        for (const Placed& p : RowPlaces())
            places.push_back(p);
        places.push_back({"Lock", 1075, Xywh(599, c.lockY, 10, 12)});
        for (const Placed& p : places) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(p.id));
            ASSERT_NE(dlg->GetDlgItem(p.id), nullptr);
            EXPECT_EQ(PlaceOf(dlg.get(), p.id), p.rect);
        }
        // Only the temperature's top and size are fixed. Its x depends on how many digits the
        // reading has: 73 for two digits and 68 for three.
        const CRect temp = PlaceOf(dlg.get(), IDC_LBL_TEMP);
        EXPECT_EQ(temp.top, 186);
        EXPECT_EQ(temp.Size(), CSize(30, 26));
        // Destroys the window so the next case's Open builds a new one for the other family.
        dlg.reset();
    }
}

TEST_F(PanelTest, EachModeShowsItsControlsAndTheBracketOnlyInTheClockFamily)
{
    struct Case
    {
        const char* name;
        const char* scenario;
        UINT modeButton; // 0: as the window opens
        bool advance;
        bool bracket;
    };
    // The cases run in order and share one window per family. "Back in Easy mode" therefore starts
    // from the Advance state that the previous case left.
    const Case cases[] = {
        {"offset family opens in Easy mode", "offset", 0, false, false},
        {"offset family in Advance mode", "offset", IDC_BTN_ADVANCE, true, false},
        {"offset family back in Easy mode", "offset", IDC_BTN_EASY, false, false},
        {"clock family opens in Easy mode", "clock", 0, false, false},
        {"clock family in Advance mode", "clock", IDC_BTN_ADVANCE, true, true},
    };
    std::string openScenario;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopens only when the family changes. Reopening on every case would hide whether
        // switching modes restores visibility.
        if (c.scenario != openScenario) {
            dlg.reset();
            Open(c.scenario);
            openScenario = c.scenario;
        }
        // 0 means no click. Otherwise it sends BN_CLICKED with the button's own window handle as
        // lParam, which is what a real click carries.
        if (c.modeButton)
            dlg->SendMessage(
                WM_COMMAND, MAKEWPARAM(c.modeButton, BN_CLICKED),
                reinterpret_cast<LPARAM>(dlg->GetDlgItem(static_cast<int>(c.modeButton))->m_hWnd));
        EXPECT_EQ(dlg->m_nMode, c.advance ? CKorvaxDlg::kModeAdvance : CKorvaxDlg::kModeEasy);
        const std::set<int> advance = AdvanceControls();
        // Every child window is checked. An id that is in neither set and is not the bracket must
        // be visible in both modes.
        for (CWnd* w : dlg->GetChildren()) {
            const int id = w->GetDlgCtrlID();
            bool expected = true; // shown in both modes
            if (advance.count(id))
                expected = c.advance;
            else if (kEasyControls.count(id))
                expected = !c.advance;
            else if (id == IDC_BMP_BRACKET)
                expected = c.bracket;
            EXPECT_EQ(w->IsWindowVisible() != FALSE, expected) << "control " << id;
        }
    }
}

TEST_F(PanelTest, LabelsHaveTheirFontSizeAndColour)
{
    Open("offset");
    struct Style
    {
        const char* name;
        const CLabel* label;
        int size;
        COLORREF colour;
    };
    // All labels are grey except core max, which is lighter at 240, and the large white
    // temperature.
    const COLORREF grey = RGB(200, 200, 200);
    std::vector<Style> styles = {
        {"core max", &dlg->m_lblPlot1Max, 9, RGB(240, 240, 240)},
        {"core min", &dlg->m_lblPlot1Min, 9, grey},
        {"core clock", &dlg->m_lblCoreClock, 9, grey},
        {"memory max", &dlg->m_lblPlot2Max, 9, grey},
        {"memory min", &dlg->m_lblPlot2Min, 9, grey},
        {"memory clock", &dlg->m_lblMemClock, 9, grey},
        {"card line", &dlg->m_lblCardInfo, 10, grey},
        {"PROFILES", &dlg->m_lblProfiles, 10, grey},
        {"temperature", &dlg->m_lblTemp, 18, RGB(255, 255, 255)},
    };
    for (int i = 0; i < 5; ++i) {
        styles.push_back({"row name", &dlg->m_lblRowName[i], 9, grey});
        styles.push_back({"row value", &dlg->m_lblRowValue[i], 9, grey});
        styles.push_back({"row unit", &dlg->m_lblRowUnit[i], 9, grey});
    }
    for (const Style& s : styles) {
        SCOPED_TRACE(s.name);
        // A negative lfHeight gives the character height rather than the cell height, so a point
        // size of 9 is stored as -9.
        EXPECT_EQ(s.label->GetLogFont().lfHeight, -s.size);
        EXPECT_STREQ(s.label->GetLogFont().lfFaceName, kSkinFontFace);
        EXPECT_EQ(s.label->GetTextColor(), s.colour);
    }
    CString profiles;
    dlg->m_lblProfiles.GetWindowText(profiles);
    EXPECT_STREQ(profiles, "PROFILES");
}

// Regression: a pending resize reached the plots after they were attached, and each lost a slot.
TEST_F(PanelTest, ThePlotsKeepTheirSlotsAfterTheWindowFirstShows)
{
    Open("offset");
    // Processes pending messages so that a resize queued during creation reaches the plots before
    // the check. Each series must still hold 171 points; a lost slot would show 170.
    test::Pump();
    for (const rlcuv::CPlot* plot : {&dlg->m_plotCore, &dlg->m_plotMem})
        for (const rlcuv::PlotSeries& s : plot->m_lstSeries)
            EXPECT_EQ(s.count, 171) << s.name;
}

} // namespace
