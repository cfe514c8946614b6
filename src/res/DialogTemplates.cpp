// Dialog templates: the controls each window lists. The windows place, size and style their
// controls themselves at start-up, so the rectangles here are only the controls' first places.
#include "res/DialogTemplates.h"

#include "platform/wnd/ComboBox.h"
#include "platform/wnd/DialogTemplate.h"
#include "platform/wnd/Messages.h"
#include "res/Menus.h"
#include "res/Resource.h"

namespace res {
namespace {

// Every window template here starts from this popup style, so none gets a caption bar or border
// from its style; the main window adds a minimise box and system menu, and the message window adds
// centring.
constexpr DWORD kPopup = WS_POPUP | DS_SETFONT;
// The shared push-button style; only the OK and Yes buttons swap BS_PUSHBUTTON for
// BS_DEFPUSHBUTTON and spell their style out.
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kText = WS_CHILD | WS_VISIBLE | SS_LEFT;
// SS_NOTIFY lets a static control report clicks to its parent; the five slider placeholders use it
// together with a tab stop.
constexpr DWORD kNotifyStatic = WS_CHILD | WS_VISIBLE | SS_NOTIFY;

// Helper-made controls all start at the origin with one fixed small size per kind: 20 by 14 for a
// button, 30 by 12 for text, 10 by 10 for a picture.
ControlTemplate Button(const char* text, UINT id)
{
    return {"Button", text, id, kButton, CRect(0, 0, 20, 14)};
}
ControlTemplate Text(const char* text, UINT id)
{
    return {"Static", text, id, kText, CRect(0, 0, 30, 12)};
}
// A picture is an SS_BITMAP static with empty text that carries the bitmap's resource id as the
// template's extra field.
ControlTemplate Picture(UINT id, UINT bitmap)
{
    return {"Static", "", id, WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 10, 10), bitmap};
}

DialogTemplate MainWindow()
{
    DialogTemplate t;
    t.id = IDD_KORVAX_DIALOG;
    // A popup without caption or border that has its own taskbar button.
    t.style = kPopup | WS_MINIMIZEBOX | WS_SYSMENU;
    t.exStyle = WS_EX_APPWINDOW;
    t.rect = CRect(0, 0, 649, 413);
    t.caption = "Korvax";
    auto& c = t.controls;
    c.push_back(Button("Min", IDC_BTN_MIN));
    c.push_back(Button("X", IDC_BTN_CLOSE));
    c.push_back(Button("2%", IDC_BTN_STEP2));
    c.push_back(Button("5%", IDC_BTN_STEP5));
    c.push_back(Button("10%", IDC_BTN_STEP10));
    c.push_back(Button("Easy Mode", IDC_BTN_EASY));
    c.push_back(Button("Advance", IDC_BTN_ADVANCE));
    c.push_back(Button("Update Bios", IDC_BTN_BIOS));
    c.push_back(Button("Info", IDC_BTN_INFO));
    c.push_back(Button("Set", IDC_BTN_SET));
    c.push_back(Button("Apply", IDC_BTN_APPLY));
    c.push_back(Button("Reset", IDC_BTN_RESET));
    // The two graph areas are the only main-window controls with a border and a real starting
    // rectangle: each is 170 wide and 67 high (338 - 168, 131 - 64), the memory graph 45 units to
    // the right of the core graph.
    c.push_back({"Static", "", IDC_PLOT_CORE, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(168, 64, 338, 131)});
    c.push_back({"Static", "", IDC_PLOT_MEM, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(383, 64, 553, 131)});
    c.push_back(Picture(IDC_BMP_EASY, IDB_TITLE_EASY));
    c.push_back(Picture(IDC_BMP_ADVANCE, IDB_TITLE_ADVANCE));
    c.push_back(Text("Max", IDC_LBL_PLOT1_MAX));
    c.push_back(Text("Min", IDC_LBL_PLOT1_MIN));
    c.push_back(Text("Core", IDC_LBL_CORE_CLOCK));
    c.push_back(Text("Max", IDC_LBL_PLOT2_MAX));
    c.push_back(Text("Min", IDC_LBL_PLOT2_MIN));
    c.push_back(Text("Mem", IDC_LBL_MEM_CLOCK));
    c.push_back(Text("", IDC_LBL_CARD_INFO));
    // Indexed by row minus one, as in the loop below; the texts are only starting labels.
    static const char* const kReduce[] = {"Rd_1", "Rd_2", "Rd_3", "Rd_4", "Rd_5"};
    static const char* const kAdd[] = {"Ad_1", "Ad_2", "Ad_3", "Ad_4", "Ad_5"};
    static const char* const kName[] = {"Name1", "Name2", "Name3", "Name4", "Name5"};
    static const char* const kValue[] = {"V1", "V2", "V3", "V4", "V5"};
    static const char* const kUnit[] = {"Unit1", "Unit2", "Unit3", "Unit4", "Unit5"};
    // OnSliderMoved turns a slider id back into a row as id - IDC_SLIDER1 + 1 and rejects anything
    // above IDC_SLIDER1 + 4, so these five slider ids must stay consecutive.
    for (UINT i = 0; i < 5; ++i) {
        c.push_back(Button(kReduce[i], IDC_BTN_REDUCE1 + i));
        c.push_back({"Static", "", IDC_SLIDER1 + i, kNotifyStatic | WS_TABSTOP, CRect(0, 0, 96, 6)});
        c.push_back(Button(kAdd[i], IDC_BTN_ADD1 + i));
        c.push_back(Text(kName[i], IDC_LBL_ROW_NAME1 + i));
        c.push_back(Picture(IDC_BMP_VALUE_BOX1 + i, IDB_VALUE_BOX));
        // The value and unit labels step their ids by two per row where the row's other controls
        // step by one: row 3 (i = 2) gets IDC_LBL_ROW_VALUE1 + 4 and IDC_LBL_ROW_UNIT1 + 4.
        c.push_back(Text(kValue[i], IDC_LBL_ROW_VALUE1 + 2 * i));
        c.push_back(Text(kUnit[i], IDC_LBL_ROW_UNIT1 + 2 * i));
    }
    c.push_back(Picture(IDC_BMP_BRACKET, IDB_ROW_BRACKET));
    c.push_back(Button("Lock", IDC_BTN_LOCK));
    c.push_back(Button("A/M", IDC_BTN_FAN_MODE));
    c.push_back(Text("Profiles", IDC_LBL_PROFILES));
    c.push_back(Picture(IDC_BMP_PROFILE_LEFT, IDB_PROFILE_SIDE));
    // The three profile buttons take consecutive ids from IDC_BTN_PROFILE1.
    c.push_back(Button("1", IDC_BTN_PROFILE1));
    c.push_back(Button("2", IDC_BTN_PROFILE1 + 1));
    c.push_back(Button("3", IDC_BTN_PROFILE1 + 2));
    c.push_back(Picture(IDC_BMP_PROFILE_RIGHT, IDB_PROFILE_SIDE));
    c.push_back(Button("Save", IDC_BTN_SAVE));
    c.push_back(Button("Load", IDC_BTN_LOAD));
    c.push_back(Text("Temp", IDC_LBL_TEMP));
    return t;
}

// Every control of the message window has its real rectangle, and DS_CENTER centres it instead of
// leaving it at the origin.
DialogTemplate MessageDialog()
{
    DialogTemplate t;
    t.id = IDD_DLG_MSG;
    t.style = kPopup | DS_CENTER;
    t.rect = CRect(0, 0, 351, 127);
    // Yes is IDOK and the default button, so Enter answers Yes; No is IDCANCEL. Both buttons are
    // 72 by 26 (166 - 94, 109 - 83).
    t.controls.push_back({"Button", "Yes", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                          CRect(94, 83, 166, 109)});
    t.controls.push_back({"Button", "No", IDCANCEL, kButton, CRect(212, 83, 284, 109)});
    t.controls.push_back({"Static", "", IDC_MSG_TEXT, kText, CRect(93, 17, 335, 82)});
    return t;
}

// The three secondary windows are popups without caption; they are created without an owner, so
// each is a top-level window of its own beside the main window.
DialogTemplate InfoDialog()
{
    DialogTemplate t;
    t.id = IDD_DLG_INFO;
    t.style = kPopup;
    // The width 305 is the same number as kInfoWidth, which OnInfo subtracts from the main
    // window's left edge to open this window beside it.
    t.rect = CRect(0, 0, 305, 238);
    t.caption = "Korvax Information";
    auto& c = t.controls;
    c.push_back(Text("GPU_full name", IDC_INFO_NAME));
    c.push_back(Text("Driver version", IDC_INFO_DRIVER));
    c.push_back(Text("Bios version", IDC_INFO_BIOS));
    c.push_back(Text("Cores", IDC_INFO_CORES));
    c.push_back(Text("Memory", IDC_INFO_MEMORY));
    c.push_back(Text("Bus width", IDC_INFO_BUS_WIDTH));
    c.push_back(Text("Base", IDC_INFO_BASE_CLOCK));
    c.push_back(Text("MHz", IDC_INFO_BASE_UNIT));
    c.push_back(Text("Boost", IDC_INFO_BOOST_CLOCK));
    c.push_back(Text("MHz", IDC_INFO_BOOST_UNIT));
    c.push_back(Text("Vendor", IDC_INFO_VENDOR_ID));
    c.push_back(Text("Device", IDC_INFO_DEVICE_ID));
    c.push_back(Text("SubVendor", IDC_INFO_SUB_VENDOR_ID));
    c.push_back(Text("SubSystem", IDC_INFO_SUB_SYSTEM_ID));
    c.push_back(Text("Quillmark V_xxx", IDC_INFO_VERSION));
    // OK closes with IDOK and is the default button; the X button carries IDCANCEL.
    c.push_back(
        {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, CRect(0, 0, 20, 14)});
    c.push_back(Button("X", IDCANCEL));
    return t;
}

DialogTemplate SettingDialog()
{
    DialogTemplate t;
    t.id = IDD_DLG_SETTING;
    t.style = kPopup;
    t.rect = CRect(0, 0, 224, 139);
    t.caption = "Korvax Settings";
    auto& c = t.controls;
    c.push_back(Button("X", IDC_SET_CLOSE));
    c.push_back(Button("Launch", IDC_SET_LAUNCH));
    c.push_back(Button("Min", IDC_SET_MIN));
    c.push_back(Button("OverClock", IDC_SET_OVERCLOCK));
    c.push_back(Button("All GPU", IDC_SET_ALL_GPU));
    // CBS_DROPDOWN gives an editable field with a list, and WS_VSCROLL a scroll bar on that list;
    // this combo box, 60 by 20, is the settings window's only control with a real rectangle.
    c.push_back({"ComboBox", "", IDC_SET_GPU_LIST,
                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, CRect(13, 99, 73, 119)});
    return t;
}

DialogTemplate BiosDialog()
{
    DialogTemplate t;
    t.id = IDD_DLG_BIOS;
    t.style = kPopup;
    // The height 132 is the same number as kBiosHeight, which OnUpdateBios subtracts from the main
    // window's bottom edge.
    t.rect = CRect(0, 0, 178, 132);
    t.caption = "Korvax BIOS";
    auto& c = t.controls;
    c.push_back(Button("Save VBios", IDC_BIOS_SAVE));
    c.push_back(Button("Flash VBios", IDC_BIOS_FLASH));
    c.push_back(
        {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, CRect(0, 0, 20, 14)});
    c.push_back(Button("Cancel", IDCANCEL));
    c.push_back(Button("X", IDC_BIOS_CLOSE));
    c.push_back(Text("", IDC_BIOS_STATUS));
    return t;
}

} // namespace

// RegisterMenus keeps a flag of its own, so the tray menu that OnTrayNotify loads by IDR_MENU_TRAY
// is registered once, even if the menus are also registered on their own.
void RegisterDialogTemplates()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    wnd::RegisterDialogTemplate(MainWindow());
    wnd::RegisterDialogTemplate(MessageDialog());
    wnd::RegisterDialogTemplate(InfoDialog());
    wnd::RegisterDialogTemplate(SettingDialog());
    wnd::RegisterDialogTemplate(BiosDialog());
    RegisterMenus();
}

} // namespace res
