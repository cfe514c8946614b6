// Data exchange on the way out: a control whose text is already the one given is left alone, so a
// dialog that refreshes its numbers repaints only those that changed.
#include "platform/wnd/Dialog.h"
#include "platform/wnd/DialogTemplate.h"
#include "platform/wnd/Static.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kTemplateId = 9011;
constexpr UINT kNumber = 100;
constexpr UINT kName = 101;

class CountingStatic : public CStatic
{
public:
    int setTexts = 0;
    // Counts each WM_SETTEXT that reaches the control, then passes the message on unchanged, so
    // the test can tell whether an exchange wrote the control's text or left it alone.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETTEXT)
            ++setTexts;
        return CStatic::WindowProc(message, wParam, lParam);
    }
};

class NumberDialog : public CDialog
{
public:
    NumberDialog() : CDialog(kTemplateId)
    {
        DialogTemplate t;
        t.id = kTemplateId;
        t.style = WS_POPUP;
        t.rect = CRect(0, 0, 100, 60);
        t.controls = {{"Static", "", kNumber, WS_CHILD | WS_VISIBLE, CRect(5, 5, 95, 25)},
                      {"Static", "", kName, WS_CHILD | WS_VISIBLE, CRect(5, 30, 95, 50)}};
        wnd::RegisterDialogTemplate(t);
    }
    // Binds both statics to the counting members first, then exchanges value and text with them;
    // on the way out an int is written as its decimal text, so 8 shows as "8".
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, kNumber, number);
        DDX_Control(pDX, kName, name);
        DDX_Text(pDX, kNumber, value);
        DDX_Text(pDX, kName, text);
    }
    CountingStatic number, name;
    int value = 7;
    CString text = "core";
};

TEST(DataExchange, TheWayOutSetsOnlyTextsThatChanged)
{
    NumberDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateId));
    // The counts taken after Create are the baseline, so whatever Create itself set is left out of
    // the comparison.
    const int numberBefore = dlg.number.setTexts;
    const int nameBefore = dlg.name.setTexts;
    // Neither member has changed, so this outgoing exchange must send neither control a
    // WM_SETTEXT.
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.number.setTexts, numberBefore);
    EXPECT_EQ(dlg.name.setTexts, nameBefore);

    // Changing both members, 7 to 8 and "core" to "mem", must cost exactly one WM_SETTEXT per
    // control.
    dlg.value = 8;
    dlg.text = "mem";
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.number.setTexts, numberBefore + 1);
    EXPECT_EQ(dlg.name.setTexts, nameBefore + 1);
    CString shown;
    dlg.number.GetWindowText(shown);
    EXPECT_STREQ(shown, "8");
}

} // namespace
