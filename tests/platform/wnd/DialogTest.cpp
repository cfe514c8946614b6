// Dialogs: templates, modal loops ended by Enter and Escape, the modal hook, Tab order and data
// exchange.
#include "platform/wnd/Dialog.h"
#include "platform/wnd/Button.h"
#include "platform/wnd/DialogTemplate.h"
#include "platform/wnd/ModalHook.h"
#include "tests/support/TestDialogs.h"
#include "tests/support/WndHarness.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr UINT kTemplateId = 9001;
constexpr UINT kText = 100;
constexpr UINT kOther = 101;

// Registers a 200 by 100 template with the label kText, Yes as IDOK (the trailing true makes it
// the default button), Other, and No as IDCANCEL; each TestDialog registers it again when
// constructed.
void RegisterTestTemplate()
{
    test::RegisterDialog(kTemplateId, {0, 0, 200, 100},
                         {test::Label(kText, "Question?", {10, 10, 190, 30}),
                          test::PushButton(IDOK, "Yes", {10, 60, 60, 80}, true),
                          test::PushButton(kOther, "Other", {70, 60, 120, 80}),
                          test::PushButton(IDCANCEL, "No", {130, 60, 180, 80})});
}

class TestDialog : public CDialog
{
public:
    TestDialog() : CDialog(kTemplateId) { RegisterTestTemplate(); }
    int number = 0;
    CString text;
    int otherClicks = 0;

    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kText, text); }
    // Other's click is counted and returns TRUE, so it stops here and the dialog goes on; every
    // other command, IDOK and IDCANCEL included, goes to CDialog, which ends the dialog with that
    // id.
    BOOL OnCmdMsg(UINT id, int code) override
    {
        if (id == kOther && code == BN_CLICKED) {
            ++otherClicks;
            return TRUE;
        }
        return CDialog::OnCmdMsg(id, code);
    }
};

// Runs a modal dialog interactively and presses a key once its loop runs.
int RunWithKey(TestDialog& dlg, UINT vk, bool shift = false, UINT preTab = 0)
{
    // DoModal blocks, so the keys wait on a zero-delay timer that fires only once the modal loop
    // handles events; preTab Tabs come first, and shift applies only to them.
    QTimer::singleShot(0, [&dlg, vk, shift, preTab]() {
        for (UINT i = 0; i < preTab; ++i)
            test::Key(&dlg, VK_TAB, shift);
        test::Key(&dlg, vk);
    });
    return static_cast<int>(dlg.DoModal());
}

TEST(Dialog, EnterChoosesTheDefaultButtonAndEscapeCancels)
{
    TestDialog yes;
    EXPECT_EQ(RunWithKey(yes, VK_RETURN), IDOK);
    TestDialog no;
    EXPECT_EQ(RunWithKey(no, VK_ESCAPE), IDCANCEL);
    EXPECT_EQ(no.m_hWnd, nullptr) << "a modal dialog's window is gone after DoModal";
}

TEST(Dialog, TabMovesTheFocusAndEnterPressesTheFocusedButton)
{
    TestDialog dlg;
    // Runs inside the loop: Enter on Other counts a click without ending the dialog, and two
    // Shift+Tabs from Other pass Yes and wrap round to No, whose Enter returns IDCANCEL.
    QTimer::singleShot(0, [&dlg]() {
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDOK)) << "the first tab stop has the focus";
        test::Key(&dlg, VK_TAB);
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kOther));
        test::Key(&dlg, VK_RETURN);
        test::Key(&dlg, VK_TAB, /*shift=*/true);
        test::Key(&dlg, VK_TAB, /*shift=*/true); // wraps round to the last stop
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDCANCEL));
        test::Key(&dlg, VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.otherClicks, 1);
}

TEST(Dialog, TheModalHookSeesTheTextAndAnswers)
{
    // The hook answers IDCANCEL in place of a key and records the dialog's text, which the
    // exchange has filled from text.
    test::ModalAnswers answers;
    answers.Push(IDCANCEL);
    TestDialog dlg;
    dlg.text = "Really?";
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_EQ(answers.texts()[0], "Really?");
}

TEST(Dialog, ModelessDialogsHideOnEndAndKeepTheirWindow)
{
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateId));
    dlg.ShowWindow(SW_SHOW);
    dlg.EndDialog(IDCANCEL);
    EXPECT_NE(dlg.m_hWnd, nullptr);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST(Dialog, IntegerTextExchangeKeepsTheMemberOnBadText)
{
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplateId));
    // The outgoing exchange writes 42 into the label as "42" before the incoming cases run.
    int value = 42;
    CDataExchange out(&dlg, FALSE);
    DDX_Text(&out, kText, value);
    CString shown;
    dlg.GetDlgItem(kText)->GetWindowText(shown);
    EXPECT_STREQ(shown, "42");

    // Each case puts its text into the label and reads it back; text that is not a whole int
    // leaves value at 42 and sets m_bFailed, and "99999999999" is past 2147483647, the largest
    // int.
    struct Case
    {
        const char* name;
        const char* text;
        int expected;
        bool failed;
    } cases[] = {
        {"a number", "17", 17, false},
        {"a negative number", "-3", -3, false},
        {"letters keep the old value", "abc", 42, true},
        {"an empty field keeps the old value", "", 42, true},
        {"a number beyond int keeps the old value", "99999999999", 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each round, so a failing case cannot pass by keeping an earlier case's result.
        value = 42;
        dlg.GetDlgItem(kText)->SetWindowText(c.text);
        CDataExchange in(&dlg, TRUE);
        DDX_Text(&in, kText, value);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(in.m_bFailed, c.failed);
    }
}

} // namespace

TEST(Dialog, AWindowOfItsOwnThatNothingPlacesOpensInTheMiddleOfThePrimaryScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TestDialog dlg; // its template gives no place
    ASSERT_TRUE(dlg.Create(kTemplateId, nullptr));
    CRect rc;
    dlg.GetWindowRect(&rc);
    // Centred within the available area: with an area 1920 wide starting at x 0, the left edge is
    // (1920 - 200) / 2 = 860.
    EXPECT_EQ(rc.TopLeft(),
              CPoint(screen.x() + (screen.width() - 200) / 2, screen.y() + (screen.height() - 100) / 2));

    // A template that gives a place keeps it.
    test::RegisterDialog(kTemplateId + 1, {30, 40, 230, 140}, {});
    // This template's rectangle starts at 30, 40, so the window keeps that top left instead of
    // being centred.
    CDialog placed(kTemplateId + 1);
    ASSERT_TRUE(placed.Create(kTemplateId + 1, nullptr));
    placed.GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(30, 40));
}
