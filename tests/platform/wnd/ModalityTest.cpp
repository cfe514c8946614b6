// Owners, modal dialogs and the focus: a modal dialog disables only its owner and gives the focus
// back when it ends; an owned window is transient for its owner and centred on it; a window that
// is hidden or disabled passes the focus on.
#include "platform/wnd/Dialog.h"
#include "platform/wnd/ModalHook.h"
#include "tests/support/TestDialogs.h"
#include "tests/support/WndHarness.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr UINT kMainTemplate = 9301;
constexpr UINT kQuestionTemplate = 9302;
constexpr UINT kToolTemplate = 9303;
constexpr UINT kApply = 110;
constexpr UINT kReset = 111;
constexpr UINT kText = 112;

// A main window with Apply and Reset buttons and the usual OK and Cancel; Apply asks first.
class MainWindow : public CDialog
{
public:
    MainWindow() : CDialog(kMainTemplate)
    {
        test::RegisterDialog(kMainTemplate, {100, 100, 749, 513},
                             {test::PushButton(kApply, "Apply", {10, 10, 80, 30}),
                              test::PushButton(kReset, "Reset", {90, 10, 160, 30}),
                              test::PushButton(IDOK, "OK", {10, 370, 80, 390}, true),
                              test::PushButton(IDCANCEL, "Cancel", {90, 370, 160, 390})},
                             WS_POPUP, "Main");
    }
    int applies = 0;
    int resets = 0;
    std::vector<int> answers;
    // What Apply runs while its question is open (the modal loop); empty: nothing.
    std::function<void()> duringQuestion;

    int ticks = 0;

    BOOL OnCmdMsg(UINT id, int code) override;
    void OnTimer(UINT_PTR) override { ++ticks; }
};

// The question: Yes is the default, No cancels; centred on its owner.
class Question : public CDialog
{
public:
    explicit Question(CWnd* parent = nullptr) : CDialog(kQuestionTemplate, parent)
    {
        test::RegisterDialog(kQuestionTemplate, {0, 0, 351, 127},
                             {test::Label(kText, "Do you want to continue?", {93, 17, 335, 82}),
                              test::PushButton(IDOK, "Yes", {94, 83, 166, 109}, true),
                              test::PushButton(IDCANCEL, "No", {212, 83, 284, 109})},
                             WS_POPUP | DS_CENTER);
    }
};

BOOL MainWindow::OnCmdMsg(UINT id, int code)
{
    if (id == kApply && code == BN_CLICKED) {
        ++applies;
        Question question(this);
        if (duringQuestion)
            QTimer::singleShot(0, duringQuestion);
        answers.push_back(static_cast<int>(question.DoModal()));
        return TRUE;
    }
    if (id == kReset && code == BN_CLICKED) {
        ++resets;
        return TRUE;
    }
    return CDialog::OnCmdMsg(id, code);
}

// A modeless window without an owner, like the program's information and settings windows.
class ToolWindow : public CDialog
{
public:
    ToolWindow() : CDialog(kToolTemplate)
    {
        test::RegisterDialog(kToolTemplate, {800, 100, 1000, 200},
                             {test::PushButton(kReset, "Set", {10, 10, 80, 30})});
    }
    int sets = 0;
    BOOL OnCmdMsg(UINT id, int code) override
    {
        if (id == kReset && code == BN_CLICKED) {
            ++sets;
            return TRUE;
        }
        return CDialog::OnCmdMsg(id, code);
    }
};

struct Modality : ::testing::Test
{
    MainWindow main;
    void SetUp() override
    {
        ASSERT_TRUE(main.Create(kMainTemplate));
        main.ShowWindow(SW_SHOW);
    }
    CWnd* Item(CWnd* w, UINT id) { return w->GetDlgItem(static_cast<int>(id)); }
    void ClickItem(CWnd* w, UINT id) { test::Click(Item(w, id), 5, 5); }
};

// Regression: the focus was lost when a modal dialog ended, so the next Enter reached the main
// window as IDOK and ended the program.
TEST_F(Modality, AnsweringNoThenEnterAsksAgainAndTheWindowRunsOn)
{
    struct Case
    {
        const char* name;
        bool interactive; // the question runs its own loop and a key answers it
    };
    for (const Case& c :
         {Case{"answered by the hook", false}, Case{"answered by Escape in its loop", true}}) {
        SCOPED_TRACE(c.name);
        MainWindow dlg;
        ASSERT_TRUE(dlg.Create(kMainTemplate));
        dlg.ShowWindow(SW_SHOW);
        std::unique_ptr<test::ModalAnswers> hook;
        if (c.interactive)
            dlg.duringQuestion = [] { test::Key(CWnd::GetFocus(), VK_ESCAPE); };
        else
            hook = std::make_unique<test::ModalAnswers>(IDCANCEL);

        ClickItem(&dlg, kApply);
        ASSERT_EQ(dlg.answers, std::vector<int>{IDCANCEL});
        EXPECT_EQ(CWnd::GetFocus(), Item(&dlg, kApply)) << "the focus is back on Apply";
        test::Key(&dlg, VK_RETURN);
        EXPECT_EQ(dlg.applies, 2) << "Enter pressed Apply again";
        EXPECT_EQ(dlg.answers, (std::vector<int>{IDCANCEL, IDCANCEL}));
        EXPECT_NE(dlg.m_hWnd, nullptr) << "the window runs on";
        EXPECT_TRUE(dlg.IsWindowVisible());
    }
}

TEST_F(Modality, OnlyTheOwnerIsDisabledWhileTheDialogRunsAndOtherWindowsTakeClicks)
{
    ToolWindow tool;
    ASSERT_TRUE(tool.Create(kToolTemplate));
    tool.ShowWindow(SW_SHOW);
    bool ownerEnabled = true, toolEnabled = false;
    QWindow* modalWindow = reinterpret_cast<QWindow*>(1);
    main.duringQuestion = [&] {
        CWnd* inQuestion = CWnd::GetFocus();
        ownerEnabled = main.IsWindowEnabled();
        toolEnabled = tool.IsWindowEnabled();
        modalWindow = QGuiApplication::modalWindow();
        ClickItem(&main, kReset);    // refused: the owner is disabled
        ClickItem(&tool, kReset);    // taken: an unowned window keeps working
        test::Key(&main, VK_RETURN); // refused too
        main.SetTimer(7, 100);       // the owner's timers keep firing
        test::Advance(100);
        main.KillTimer(7);
        test::Key(inQuestion, VK_ESCAPE);
    };
    ClickItem(&main, kApply);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(toolEnabled);
    EXPECT_EQ(modalWindow, nullptr) << "no window is application-modal to Qt";
    EXPECT_EQ(main.resets, 0);
    EXPECT_EQ(tool.sets, 1);
    EXPECT_EQ(main.ticks, 1);
    EXPECT_EQ(main.answers, std::vector<int>{IDCANCEL}) << "Escape, not the owner's Enter, ended it";
    EXPECT_TRUE(main.IsWindowEnabled()) << "enabled again when the dialog ended";
}

TEST_F(Modality, AModalDialogStartedFromAModalDialogGivesBackFocusAndStateInTurn)
{
    Question outer(&main);
    std::vector<bool> enabled; // main, outer during the inner dialog; main, outer after it
    bool focusBackOnNo = false;
    QTimer::singleShot(0, [&] {
        CWnd* no = Item(&outer, IDCANCEL);
        no->SetFocus();
        Question inner(&outer);
        wnd::SetModalHook([&](const wnd::ModalRequest&) {
            enabled = {main.IsWindowEnabled() != FALSE, outer.IsWindowEnabled() != FALSE};
            return IDCANCEL;
        });
        EXPECT_EQ(inner.DoModal(), IDCANCEL);
        wnd::SetModalHook(nullptr);
        enabled.push_back(main.IsWindowEnabled() != FALSE);
        enabled.push_back(outer.IsWindowEnabled() != FALSE);
        focusBackOnNo = CWnd::GetFocus() == no;
        test::Key(&outer, VK_RETURN); // the focused No answers
    });
    Item(&main, kReset)->SetFocus();
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(focusBackOnNo);
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_EQ(CWnd::GetFocus(), Item(&main, kReset));
}

TEST_F(Modality, EndsThatLeaveNothingToGoBackToDoNotCrash)
{
    // The focused control goes while the dialog runs: the owner's first tab stop has it after.
    {
        Item(&main, kReset)->SetFocus();
        Question question(&main);
        bool destroyed = false;
        wnd::SetModalHook([&](const wnd::ModalRequest&) {
            destroyed = Item(&main, kReset)->DestroyWindow();
            return IDCANCEL;
        });
        EXPECT_EQ(question.DoModal(), IDCANCEL);
        wnd::SetModalHook(nullptr);
        ASSERT_TRUE(destroyed);
        EXPECT_EQ(CWnd::GetFocus(), Item(&main, kApply)) << "the first tab stop";
    }
    // The owner goes while its dialog runs: the dialog goes with it and DoModal returns.
    {
        auto owner = std::make_unique<MainWindow>();
        ASSERT_TRUE(owner->Create(kMainTemplate));
        owner->ShowWindow(SW_SHOW);
        Question question(owner.get());
        HWND dialog = nullptr;
        QTimer::singleShot(0, [&] {
            dialog = question.m_hWnd;
            owner->DestroyWindow();
        });
        EXPECT_EQ(question.DoModal(), -1);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(question.m_hWnd, nullptr);
    }
    // Enter and Escape pressed at the disabled owner during the loop go nowhere.
    main.duringQuestion = [this] {
        test::Key(&main, VK_ESCAPE);
        test::Key(&main, VK_RETURN);
        test::Key(CWnd::GetFocus(), VK_RETURN); // the question's Yes
    };
    ClickItem(&main, kApply);
    EXPECT_EQ(main.answers, std::vector<int>{IDOK});
    EXPECT_NE(main.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::GetFocus(), Item(&main, kApply));
}

TEST_F(Modality, AnOwnedWindowIsTransientForItsOwnerAndCentredOnIt)
{
    struct Case
    {
        const char* name;
        bool owned;
        bool ownerShown;
        CPoint topLeft;
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const CPoint onScreen(screen.x() + (screen.width() - 351) / 2, screen.y() + (screen.height() - 127) / 2);
    const Case cases[] = {
        {"owned: centred on the owner", true, true, CPoint(100 + (649 - 351) / 2, 100 + (413 - 127) / 2)},
        {"owner not shown: centred on the screen", true, false, onScreen},
        {"no owner: centred on the screen", false, true, onScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.ShowWindow(c.ownerShown ? SW_SHOW : SW_HIDE);
        Question question(c.owned ? &main : nullptr);
        CRect placed;
        QWindow* transientFor = nullptr;
        Qt::WindowType type = Qt::Widget;
        wnd::SetModalHook([&](const wnd::ModalRequest& r) {
            r.window->GetWindowRect(&placed);
            r.window->ShowWindow(SW_SHOW);
            transientFor = r.window->GetNativeWidget()->windowHandle()->transientParent();
            type = r.window->GetNativeWidget()->windowType();
            return IDOK;
        });
        EXPECT_EQ(question.DoModal(), IDOK);
        wnd::SetModalHook(nullptr);
        EXPECT_EQ(placed.TopLeft(), c.topLeft);
        EXPECT_EQ(placed.Size(), CSize(351, 127));
        EXPECT_EQ(transientFor, c.owned ? main.GetNativeWidget()->windowHandle() : nullptr);
        EXPECT_EQ(type, c.owned ? Qt::Dialog : Qt::Window) << "an owned window has no taskbar entry";
    }
}

TEST_F(Modality, OwnedWindowsStayAboveTheirOwner)
{
    Question question(&main);
    ToolWindow tool;
    ASSERT_TRUE(tool.Create(kToolTemplate));
    ASSERT_TRUE(question.Create(kQuestionTemplate, &main));
    question.ShowWindow(SW_SHOW);
    tool.ShowWindow(SW_SHOW);
    main.SetForegroundWindow();
    CRect qr;
    question.GetWindowRect(&qr);
    EXPECT_EQ(WindowFromPoint(qr.CenterPoint()), question.m_hWnd)
        << "the owner came forward, its dialog above it";
    EXPECT_EQ(question.GetOwner(), &main);
    EXPECT_EQ(tool.GetOwner(), nullptr);
}

TEST_F(Modality, AHiddenOrDisabledControlPassesTheFocusOn)
{
    struct Case
    {
        const char* name;
        std::function<void(CWnd*)> act;
    };
    const Case cases[] = {
        {"hidden", [](CWnd* w) { w->ShowWindow(SW_HIDE); }},
        {"disabled", [](CWnd* w) { w->EnableWindow(FALSE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow dlg;
        ASSERT_TRUE(dlg.Create(kMainTemplate));
        dlg.ShowWindow(SW_SHOW);
        Item(&dlg, kApply)->SetFocus();
        c.act(Item(&dlg, kApply));
        EXPECT_EQ(CWnd::GetFocus(), Item(&dlg, kReset)) << "the next tab stop";
        c.act(Item(&dlg, kReset));
        EXPECT_EQ(CWnd::GetFocus(), Item(&dlg, IDOK));
        // A hidden or disabled window has no focus to keep; shown again, it gets its control back.
        c.act(&dlg);
        EXPECT_EQ(CWnd::GetFocus(), nullptr);
        dlg.EnableWindow(TRUE);
        dlg.ShowWindow(SW_SHOW);
        EXPECT_EQ(CWnd::GetFocus(), Item(&dlg, IDOK));
    }
}

TEST_F(Modality, ATopLevelWindowsTextIsItsTitle)
{
    EXPECT_EQ(main.GetNativeWidget()->windowTitle(), "Main") << "from the template's caption";
    main.SetWindowText("Korvax");
    EXPECT_EQ(main.GetNativeWidget()->windowTitle(), "Korvax");
}

// Regression: a control created by a template and subclassed afterwards got the creation size
// again when first shown (a plot lost a slot to it).
TEST_F(Modality, ASubclassedControlGetsNoSizeNoticeWhenFirstShown)
{
    class SizeWatcher : public CWnd
    {
    public:
        test::MessageRecorder log{WM_SIZE, WM_MOVE};
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            log.Record(m, w, l);
            return CWnd::WindowProc(m, w, l);
        }
    };
    Question question;
    ASSERT_TRUE(question.Create(kQuestionTemplate));
    SizeWatcher watcher;
    ASSERT_TRUE(watcher.SubclassDlgItem(kText, &question));
    question.ShowWindow(SW_SHOW);
    test::Pump();
    EXPECT_EQ(watcher.log.Entries().size(), 0u);
    watcher.MoveWindow(90, 17, 200, 60);
    EXPECT_EQ(watcher.log.Messages(), (std::vector<UINT>{WM_SIZE, WM_MOVE})) << "a real change is told";
}

} // namespace
