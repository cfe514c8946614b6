// Min and the notification icon: hiding, the icon's clicks and menu, and the desktop without a
// notification area.
#include "platform/shell/Menu.h"
#include "platform/shell/TrayIcon.h"
#include "res/Resource.h"
#include "tests/panel/PanelFixture.h"
#include "tests/support/WndHarness.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

using test::PanelTest;

class TrayTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        shell::SetNotificationAreaOverride(1);
        shell::SetPopupMenuHook([this](const shell::PopupMenuRequest& r) {
            std::string seen = r.menu->GetName();
            for (const MenuItemTemplate& item : r.menu->GetItems())
                seen += "|" + item.text + "=" + std::to_string(item.id);
            menus.push_back(seen);
            return menuAnswer;
        });
    }
    void TearDown() override
    {
        shell::SetPopupMenuHook(nullptr);
        shell::SetNotificationAreaOverride(-1);
        PanelTest::TearDown();
    }

    QSystemTrayIcon* Icon() const { return shell::TrayIconOf(dlg->m_hWnd, CKorvaxDlg::kTrayIconId); }
    void PressMin() { test::Click(dlg->GetDlgItem(IDC_BTN_MIN), 5, 5); }
    void Activate(QSystemTrayIcon::ActivationReason reason)
    {
        ASSERT_NE(Icon(), nullptr);
        emit Icon()->activated(reason);
        test::Pump();
    }

    std::vector<std::string> menus;
    int menuAnswer = 0;
};

TEST_F(TrayTest, MinHidesTheWindowBehindAnIconThatADoubleClickTurnsBack)
{
    Open("offset");
    PressMin();
    EXPECT_FALSE(dlg->IsWindowVisible());
    ASSERT_NE(Icon(), nullptr);
    EXPECT_EQ(Icon()->toolTip().toStdString(), "Korvax");
    EXPECT_FALSE(Icon()->icon().isNull());

    // The timers go on while hidden.
    test::Advance(500);
    EXPECT_NE(dlg->m_nCoreClock, 0);

    // A second hide keeps the one icon and the hidden window.
    dlg->HideToTray();
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_FALSE(dlg->IsIconic());

    Activate(QSystemTrayIcon::Trigger); // a single click does nothing
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_TRUE(menus.empty());

    Activate(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(Icon(), nullptr);
}

// Regression: every hide made a new Qt icon of the same image, and Qt's pixmap cache kept a
// tray-sized pixmap of each one, so a day of hiding to the tray and back grew the program.
TEST_F(TrayTest, HidingAgainShowsTheSameQtIconForTheSameImage)
{
    Open("offset");
    PressMin();
    ASSERT_NE(Icon(), nullptr);
    const qint64 first = Icon()->icon().cacheKey();
    for (int round = 0; round < 3; ++round) {
        Activate(QSystemTrayIcon::DoubleClick);
        ASSERT_TRUE(dlg->IsWindowVisible());
        PressMin();
        ASSERT_NE(Icon(), nullptr);
        EXPECT_EQ(Icon()->icon().cacheKey(), first) << "round " << round;
    }
}

// Counts the paint events Qt delivers to any widget of the program.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(TrayTest, HiddenNothingIsPaintedWhileTheGraphsGoOnCollecting)
{
    Open("offset");
    test::Pump();
    PaintCounter counter;
    test::Advance(3000); // six clock ticks, the graphs' background repaint among them
    test::Pump();
    EXPECT_GT(counter.paints, 0) << "shown, the graphs and numbers are painted";

    PressMin();
    ASSERT_FALSE(dlg->IsWindowVisible());
    test::Pump();
    counter.paints = 0;
    const rlcuv::PlotSeries& core = dlg->m_plotCore.m_lstSeries.at(0);
    for (int second = 0; second < 10; ++second) {
        test::Advance(1000);
        test::Pump();
    }
    EXPECT_EQ(counter.paints, 0);
    // Twenty new points arrived meanwhile (six came before the hide), the newest at the right.
    EXPECT_EQ(core.points[core.count - 1].value, dlg->m_nCoreClock);
    EXPECT_NE(core.points[core.count - 21].percent, -1);

    Activate(QSystemTrayIcon::DoubleClick);
    ASSERT_TRUE(dlg->IsWindowVisible());
    test::Pump();
    EXPECT_GT(counter.paints, 0) << "shown again, the window paints what it collected";
}

TEST_F(TrayTest, TheIconsMenuOffersOpenAndExit)
{
    Open("offset");
    PressMin();
    menuAnswer = 0; // dismissed
    Activate(QSystemTrayIcon::Context);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], "Korvax|Open(&O)=32771|Exit(&E)=32772");
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_NE(Icon(), nullptr);

    menuAnswer = ID_TRAY_OPEN;
    Activate(QSystemTrayIcon::Context);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(Icon(), nullptr);
}

TEST_F(TrayTest, TheIconIsStillWholeWhenItsOwnClickReturns)
{
    // On the X11 tray, hiding an icon destroys the widget whose mouse event is being handled: the
    // window answers a click only after the icon has finished with it.
    Open("offset");
    const std::pair<QSystemTrayIcon::ActivationReason, int> clicks[] = {
        {QSystemTrayIcon::Context, ID_TRAY_OPEN}, {QSystemTrayIcon::DoubleClick, 0}};
    for (auto [reason, answer] : clicks) {
        PressMin();
        QPointer<QSystemTrayIcon> icon = Icon();
        ASSERT_NE(icon, nullptr);
        menuAnswer = answer;
        emit icon->activated(reason);
        EXPECT_TRUE(icon && icon->isVisible()) << "hidden or deleted inside its own signal";
        test::Pump();
        EXPECT_TRUE(dlg->IsWindowVisible());
        EXPECT_EQ(Icon(), nullptr);
    }
}

TEST_F(TrayTest, ExitInTheMenuEndsTheProgramLikeOk)
{
    ASSERT_EQ(sim.Start("offset"), NVAPI_OK);
    wnd::SetModalHook(nullptr); // run the main window for real
    CKorvaxDlg running;
    menuAnswer = ID_TRAY_EXIT;
    QTimer::singleShot(0, [&running]() {
        test::Click(running.GetDlgItem(IDC_BTN_MIN), 5, 5);
        emit shell::TrayIconOf(running.m_hWnd, CKorvaxDlg::kTrayIconId)->activated(QSystemTrayIcon::Context);
    });
    EXPECT_EQ(running.DoModal(), IDOK);
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(TrayTest, AnotherIconsMessageIsRefusedAndChangesNothing)
{
    Open("offset");
    PressMin();
    EXPECT_EQ(dlg->SendMessage(WM_TRAY_NOTIFY, 129, WM_LBUTTONDBLCLK), 1);
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_NE(Icon(), nullptr);

    for (UINT mouse : {WM_LBUTTONUP, WM_RBUTTONDOWN, WM_LBUTTONDOWN}) {
        EXPECT_EQ(dlg->SendMessage(WM_TRAY_NOTIFY, CKorvaxDlg::kTrayIconId, mouse), 0);
        EXPECT_FALSE(dlg->IsWindowVisible());
    }
    EXPECT_TRUE(menus.empty());
}

TEST_F(TrayTest, WithoutANotificationAreaMinMinimisesTheWindowAndRestoringWorks)
{
    shell::SetNotificationAreaOverride(0);
    Open("offset");
    const QImage shown = test::Render(dlg.get());
    PressMin();
    EXPECT_TRUE(dlg->IsIconic());
    EXPECT_EQ(Icon(), nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg->SendMessage(WM_QUERYDRAGICON)), dlg->m_hIcon);

    // Painted while minimised: the application icon, 32 x 32 and centred, at (308, 190). Its
    // columns from 321 on are clear of the controls.
    const QImage iconic = test::Render(dlg.get());
    int changed = 0;
    for (int y = 190; y < 222; ++y)
        for (int x = 321; x < 340; ++x)
            changed += test::PixelAt(iconic, x, y) != test::PixelAt(shown, x, y);
    EXPECT_GT(changed, 100);

    dlg->ShowWindow(SW_RESTORE);
    EXPECT_FALSE(dlg->IsIconic());
    EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(TrayTest, ANotificationAreaThatGoesAwayLeavesTheHiddenWindowMinimisedInstead)
{
    Open("offset");
    PressMin();
    ASSERT_NE(Icon(), nullptr);

    shell::SetNotificationAreaOverride(0);
    shell::NotificationAreaChanged();
    EXPECT_EQ(Icon(), nullptr);
    EXPECT_TRUE(dlg->IsIconic());
    dlg->ShowWindow(SW_RESTORE);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_FALSE(dlg->IsIconic());

    // A shown window is left alone.
    shell::NotificationAreaChanged();
    EXPECT_FALSE(dlg->IsIconic());
}

} // namespace

TEST_F(TrayTest, MinHidesTheOpenSecondaryWindowsAndOpeningOneAgainShowsItWhereItWas)
{
    Open("offset");
    test::Click(&dlg->m_btnInfo, 28, 16);
    test::Click(&dlg->m_btnSet, 27, 12);
    ASSERT_TRUE(dlg->m_dlgInfo.IsWindowVisible());
    ASSERT_TRUE(dlg->m_dlgSetting.IsWindowVisible());
    CRect before;
    dlg->m_dlgInfo.GetWindowRect(&before);

    PressMin();
    EXPECT_FALSE(dlg->m_dlgInfo.IsWindowVisible());
    EXPECT_FALSE(dlg->m_dlgSetting.IsWindowVisible());
    EXPECT_EQ(dlg->m_dlgBios.m_hWnd, nullptr); // never opened, still not created

    Activate(QSystemTrayIcon::DoubleClick);
    test::Click(&dlg->m_btnInfo, 28, 16);
    CRect after;
    dlg->m_dlgInfo.GetWindowRect(&after);
    EXPECT_TRUE(dlg->m_dlgInfo.IsWindowVisible());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}
