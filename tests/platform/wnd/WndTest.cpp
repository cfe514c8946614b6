// Window layer: message order, timers on the manual clock, input routing, shapes and capture.
#include "platform/wnd/Wnd.h"
#include "platform/gdi/Gdi.h"
#include "platform/os/Clock.h"
#include "platform/wnd/Button.h"
#include "platform/wnd/Static.h"
#include "platform/wnd/TimerQueue.h"
#include "tests/support/WndHarness.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A top-level window that writes down the messages it handles.
class RecordingWnd : public CWnd
{
public:
    // Each handled message appends one entry, so a test checks a whole sequence at once; messages
    // not listed here go to CWnd::WindowProc and leave no entry.
    std::vector<std::string> log;
    BOOL onCommandResult = TRUE;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        switch (msg) {
        // The handler posts WM_USER + 2 and then sends WM_USER + 3 before logging "A-end". The
        // resulting log therefore shows that a sent message runs inside this handler, while a
        // posted one waits until the handler returns.
        case WM_USER + 1:
            log.push_back("A");
            PostMessage(WM_USER + 2, 0, 0);
            SendMessage(WM_USER + 3, 0, 0);
            log.push_back("A-end");
            return 0;
        case WM_USER + 2:
            log.push_back("B(posted)");
            return 0;
        case WM_USER + 3:
            log.push_back("C(sent)");
            return 0;
        case WM_TIMER:
            // wParam carries the timer id, so timer 3 logs as "timer3".
            log.push_back("timer" + std::to_string(wp));
            return 0;
        case WM_COMMAND:
            // The low word of wParam is the control id and the high word is the notification code,
            // so a click on button 42 logs as "command 42/0".
            log.push_back("command " + std::to_string(LOWORD(static_cast<DWORD>(wp))) + "/" +
                          std::to_string(HIWORD(static_cast<DWORD>(wp))));
            return 0;
        case WM_LBUTTONDOWN:
            // The press is logged in the client coordinates of the window that received it.
            log.push_back("down " + std::to_string(GET_X_LPARAM(lp)) + "," +
                          std::to_string(GET_Y_LPARAM(lp)));
            return 0;
        default:
            return CWnd::WindowProc(msg, wp, lp);
        }
    }
};

struct WindowFixture : ::testing::Test
{
    RecordingWnd top;
    void SetUp() override
    {
        // The popup sits at screen (100, 100) with a size of 200 x 150. Child rectangles in the
        // tests are relative to its client area.
        ASSERT_TRUE(top.CreateEx(0, "Test", "top", WS_POPUP, CRect(100, 100, 300, 250), nullptr, 0));
        top.ShowWindow(SW_SHOW);
    }
};

TEST_F(WindowFixture, SentMessagesRunAtOncePostedOnesAfterTheCurrentHandler)
{
    top.PostMessage(WM_USER + 1, 0, 0);
    EXPECT_TRUE(top.log.empty()) << "a posted message waits for the event loop";
    // Pump runs the event loop. A runs first, C runs inside it, and B runs only after A has
    // returned.
    test::Pump();
    EXPECT_EQ(top.log, (std::vector<std::string>{"A", "C(sent)", "A-end", "B(posted)"}));
}

TEST_F(WindowFixture, PostedMessageToADestroyedWindowIsDropped)
{
    top.PostMessage(WM_USER + 2, 0, 0);
    // The message is already queued when the window goes away, and Pump delivers nothing.
    top.DestroyWindow();
    test::Pump();
    EXPECT_TRUE(top.log.empty());
}

TEST_F(WindowFixture, TimersFireOnlyWhenTheClockMovesInDueOrder)
{
    top.SetTimer(1, 500);
    top.SetTimer(3, 200);
    test::Pump();
    EXPECT_TRUE(top.log.empty());
    // Over 1000 ms, timer 3 is due at 200, 400, 600, 800 and 1000, and timer 1 is due at 500 and
    // 1000. At 1000 both are due, and timer 1 comes first because it was set first.
    test::Advance(1000);
    // Timers due at the same moment fire in the order they were set.
    EXPECT_EQ(top.log, (std::vector<std::string>{"timer3", "timer3", "timer1", "timer3", "timer3", "timer1",
                                                 "timer3"}));
    top.log.clear();
    top.KillTimer(3);
    // With timer 3 killed, moving the clock from 1000 to 1500 leaves only timer 1's tick at 1500.
    test::Advance(500);
    EXPECT_EQ(top.log, (std::vector<std::string>{"timer1"}));
}

TEST_F(WindowFixture, PeriodsMissedDuringAWaitGiveOneTimerMessage)
{
    top.SetTimer(1, 100);
    Sleep(1000); // the thread is blocked: ten periods pass undelivered
    test::Advance(50);
    // The periods that passed during the blocked wait collapse into a single WM_TIMER, delivered
    // once the clock moves again.
    EXPECT_EQ(top.log, (std::vector<std::string>{"timer1"}));
}

TEST_F(WindowFixture, PeriodsAreKeptWithinTheTimerLimits)
{
    top.SetTimer(1, 1);
    top.SetTimer(2, static_cast<UINT>(-1)); // the longest period there is
    // A 1 ms request is raised to 10, and the largest UINT is cut to 0x7FFFFFFF.
    EXPECT_EQ(wnd::TimerQueue::Interval(top.m_hWnd, 1), 10u);
    EXPECT_EQ(wnd::TimerQueue::Interval(top.m_hWnd, 2), 0x7FFFFFFFu);
    test::Advance(20);
    // Within 20 ms the 10 ms timer fires at 10 and at 20. Timer 2 never comes due.
    EXPECT_EQ(top.log, (std::vector<std::string>{"timer1", "timer1"}));
}

TEST_F(WindowFixture, DestroyingAWindowStopsItsTimers)
{
    top.SetTimer(1, 10);
    top.DestroyWindow();
    // Timers belonging to the destroyed window never fire, even though the clock passes their due
    // time.
    test::Advance(100);
    EXPECT_TRUE(top.log.empty());
}

TEST_F(WindowFixture, ClicksGoToTheChildUnderThePointerAndPlainStaticsLetThemThrough)
{
    CButton button;
    ASSERT_TRUE(button.Create("OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 30), &top, 42));
    CStatic text;
    ASSERT_TRUE(text.Create("label", WS_CHILD | WS_VISIBLE, CRect(10, 50, 100, 70), &top, 43));

    // (20, 20) lies inside the button's (10, 10)-(60, 30). The parent therefore gets the button's
    // WM_COMMAND, not WM_LBUTTONDOWN.
    test::Click(&top, 20, 20);
    EXPECT_EQ(top.log, (std::vector<std::string>{"command 42/0"}));

    top.log.clear();
    // A static without extra styles is not hit, so the parent logs the press at its own client
    // coordinates.
    test::Click(&top, 20, 55); // on the text: the window beneath gets the press
    EXPECT_EQ(top.log, (std::vector<std::string>{"down 20,55"}));
}

TEST_F(WindowFixture, APressThatLeavesTheButtonBeforeReleaseIsNoClick)
{
    CButton button;
    ASSERT_TRUE(button.Create("OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 30), &top, 42));
    // These coordinates are the button's own, so (5, 5) falls inside it.
    test::MouseDown(&button, 5, 5);
    EXPECT_EQ(button.GetState() & BST_PUSHED, BST_PUSHED);
    // (120, 120) in the parent is outside the button's 10..60 by 10..30, which clears the pushed
    // state.
    test::MouseMove(&top, 120, 120); // captured: the button sees the pointer leave
    EXPECT_EQ(button.GetState() & BST_PUSHED, 0u);
    // Releasing outside the button produces no WM_COMMAND.
    test::MouseUp(&top, 120, 120);
    EXPECT_TRUE(top.log.empty());
}

TEST_F(WindowFixture, ADisabledChildSwallowsThePointer)
{
    CButton button;
    ASSERT_TRUE(button.Create("OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 30), &top, 42));
    button.EnableWindow(FALSE);
    // The disabled button takes the press, and the parent logs neither a command nor a press.
    test::Click(&top, 20, 20);
    EXPECT_TRUE(top.log.empty());
}

TEST_F(WindowFixture, TheShapeDecidesWhereTheWindowIsHit)
{
    // A window cut to its right half: the left half belongs to whatever lies below.
    top.SetWindowRgn(CreateRectRgn(100, 0, 200, 150), TRUE);
    // The region is in window coordinates. The window starts at screen x 100, so screen x 105 is
    // window x 5, outside the 100..200 region, while screen x 250 is window x 150, inside it.
    EXPECT_EQ(WindowFromPoint(POINT{105, 105}), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{250, 105}), top.m_hWnd);
    test::Click(&top, 5, 5);
    EXPECT_TRUE(top.log.empty());
    test::Click(&top, 150, 5);
    EXPECT_EQ(top.log, (std::vector<std::string>{"down 150,5"}));
}

TEST_F(WindowFixture, GeometryOfChildrenIsInTheirParentsClientArea)
{
    CStatic child;
    ASSERT_TRUE(child.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 20, 40, 50), &top, 7));
    CRect wr;
    child.GetWindowRect(&wr);
    // Parent origin (100, 100) plus child offset (10, 20) gives (110, 120).
    EXPECT_EQ(wr, CRect(110, 120, 140, 150));
    CPoint p(0, 0);
    child.ClientToScreen(&p);
    EXPECT_EQ(p, CPoint(110, 120));
    EXPECT_EQ(top.GetDlgItem(7), &child);
    EXPECT_EQ(child.GetParent(), &top);
}

TEST_F(WindowFixture, SubclassingHandsTheWindowToTheNewObject)
{
    CStatic first;
    ASSERT_TRUE(first.Create("text", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &top, 9));
    HWND h = first.m_hWnd;
    RecordingWnd second;
    // The handle moves from `first` to `second`. FromHandle now finds `second`, and `first` no
    // longer holds the handle.
    ASSERT_TRUE(second.SubclassWindow(h));
    EXPECT_EQ(CWnd::FromHandle(h), &second);
    EXPECT_EQ(first.m_hWnd, nullptr);
    CString text;
    second.GetWindowText(text);
    // The text belongs to the window rather than the C++ object, so it survives the hand-over.
    EXPECT_STREQ(text, "text");
}

TEST_F(WindowFixture, ACheckBoxKeepsItsCheckWhenSubclassed)
{
    CButton plain;
    ASSERT_TRUE(
        plain.Create("Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 50, 14), &top, 11));
    plain.SetCheck(BST_CHECKED);
    CButton member;
    ASSERT_TRUE(member.SubclassWindow(plain.m_hWnd));
    // The check state is read back from the window, so the new object sees what was set through
    // the old one.
    EXPECT_EQ(member.GetCheck(), BST_CHECKED);
}

// A window that writes down the clip box its erase handler is given.
class ClipBoxWnd : public CWnd
{
public:
    // The clip box of each WM_ERASEBKGND device context, in the order the erases arrived.
    std::vector<CRect> erased;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_ERASEBKGND) {
            CRect box;
            GetClipBox(reinterpret_cast<HDC>(wp), &box);
            erased.push_back(box);
            // Returning TRUE reports the background as erased, so the base handler does not run
            // for this message.
            return TRUE;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
};

TEST(PaintClip, TheEraseDcIsClippedToWhatIsRepainted)
{
    ClipBoxWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "Test", "clip", WS_POPUP, CRect(0, 0, 200, 150), nullptr, 0));
    QImage image(200, 150, QImage::Format_RGB32);
    // QRegion takes x, y, width and height: (30, 40, 50, 20) is the same area as CRect(30, 40, 80,
    // 60).
    wnd.GetNativeWidget()->render(&image, QPoint(), QRegion(30, 40, 50, 20));
    ASSERT_FALSE(wnd.erased.empty());
    EXPECT_EQ(wnd.erased.back(), CRect(30, 40, 80, 60));
    wnd.GetNativeWidget()->render(&image);
    EXPECT_EQ(wnd.erased.back(), CRect(0, 0, 200, 150));
}

TEST(PaintClip, SetWindowPosRepaintsTheParentOnlyWhenTheChildMoved)
{
    ClipBoxWnd parent, child;
    ASSERT_TRUE(parent.CreateEx(0, "Test", "parent", WS_POPUP, CRect(0, 0, 200, 150), nullptr, 0));
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(child.CreateEx(0, "Test", "child", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &parent, 7));
    test::Pump();
    // Painting from creation is flushed first, so that only the effects of SetWindowPos are
    // counted.
    parent.erased.clear();
    // SetWindowPos takes x, y, cx and cy: 10, 10, 50, 30 is exactly the child's current (10,
    // 10)-(60, 40), so nothing is exposed.
    child.SetWindowPos(nullptr, 10, 10, 50, 30, SWP_NOZORDER);
    test::Pump();
    EXPECT_TRUE(parent.erased.empty());
    // Moving x from 10 to 20 uncovers a strip of the parent, which must then be erased.
    child.SetWindowPos(nullptr, 20, 10, 50, 30, SWP_NOZORDER);
    test::Pump();
    EXPECT_FALSE(parent.erased.empty());
}

} // namespace
