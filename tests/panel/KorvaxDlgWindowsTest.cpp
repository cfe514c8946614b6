// The main window opens the information, settings and BIOS windows beside it, where it stands
// when each first opens, and hands them the card and the configuration file.
#include "res/Resource.h"
#include "tests/panel/PanelFixture.h"
#include "tests/support/WndHarness.h"

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

namespace {

using test::PanelTest;

CRect WindowRect(CWnd& wnd)
{
    CRect rc;
    wnd.GetWindowRect(&rc);
    return rc;
}

void MoveTo(CWnd& wnd, int x, int y)
{
    wnd.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    test::Pump();
}

TEST_F(PanelTest, TheWindowsOpenBesideTheMovedMainWindowTheFirstTimeOnly)
{
    Open("offset");
    EXPECT_EQ(dlg->m_dlgInfo.m_pGpuControl, &dlg->m_gpu);
    EXPECT_EQ(dlg->m_dlgSetting.m_pGpuControl, &dlg->m_gpu);
    EXPECT_STREQ(dlg->m_dlgSetting.m_strCfgFile, "Korv_DID1180.cfg");
    EXPECT_EQ(dlg->m_dlgInfo.m_hWnd, nullptr) << "created on first use";

    MoveTo(*dlg, 400, 150);
    ASSERT_EQ(WindowRect(*dlg), CRect(400, 150, 1049, 563));
    test::Click(&dlg->m_btnInfo, 28, 16);
    test::Click(&dlg->m_btnSet, 27, 12);
    test::Click(&dlg->m_btnBios, 46, 13);
    const std::pair<CWnd*, CRect> expected[] = {
        {&dlg->m_dlgInfo, CRect(95, 186, 400, 424)}, // flush left, 36 below the top
        // The 800 pixels wide screen ends inside the main window: to the left of it instead.
        {&dlg->m_dlgSetting, CRect(176, 186, 400, 325)}, // 36 below the top
        {&dlg->m_dlgBios, CRect(222, 431, 400, 563)},    // flush with the bottom
    };
    for (auto [window, rect] : expected) {
        EXPECT_TRUE(window->IsWindowVisible());
        EXPECT_EQ(WindowRect(*window), rect);
    }
    EXPECT_TRUE(shown.empty()) << shown.front().text;

    // Closed, the main window moved, opened again: each comes back where it was.
    for (auto [window, rect] : expected)
        static_cast<CDialog*>(window)->EndDialog(IDCANCEL);
    EXPECT_FALSE(dlg->m_dlgSetting.IsWindowVisible());
    MoveTo(*dlg, 20, 30);
    test::Click(&dlg->m_btnInfo, 28, 16);
    test::Click(&dlg->m_btnSet, 27, 12);
    test::Click(&dlg->m_btnBios, 46, 13);
    for (auto [window, rect] : expected) {
        EXPECT_TRUE(window->IsWindowVisible());
        EXPECT_EQ(WindowRect(*window), rect);
    }
}

TEST_F(PanelTest, TheWindowsNeverOpenOutsideTheMainWindowsScreen)
{
    // The test screen is narrower than the main window and a window beside it: beside the main
    // window wherever that fits, else on its other side, else moved just inside the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 800, 800));
    struct Case
    {
        const char* what;
        CPoint main;
        CPoint info, setting, bios;
    };
    const Case cases[] = {
        {"never moved: in the middle of the screen", CPoint(75, 193), CPoint(0, 229), CPoint(576, 229),
         CPoint(622, 474)},
        {"at the left edge", CPoint(0, 100), CPoint(0, 136), CPoint(576, 136), CPoint(622, 381)},
        {"at the right edge", CPoint(151, 100), CPoint(0, 136), CPoint(576, 136), CPoint(622, 381)},
        {"off the top left corner", CPoint(-400, -300), CPoint(249, 0), CPoint(249, 0), CPoint(249, 0)},
        {"half off the bottom", CPoint(100, 600), CPoint(0, 562), CPoint(576, 636), CPoint(622, 668)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open("offset");
        if (!(c.main == WindowRect(*dlg).TopLeft()))
            MoveTo(*dlg, c.main.x, c.main.y);
        test::Click(&dlg->m_btnInfo, 28, 16);
        test::Click(&dlg->m_btnSet, 27, 12);
        test::Click(&dlg->m_btnBios, 46, 13);
        const std::pair<CWnd*, CPoint> expected[] = {
            {&dlg->m_dlgInfo, c.info}, {&dlg->m_dlgSetting, c.setting}, {&dlg->m_dlgBios, c.bios}};
        for (auto [window, at] : expected) {
            const CRect rc = WindowRect(*window);
            EXPECT_EQ(rc.TopLeft(), at);
            EXPECT_TRUE(screen.contains(QRect(rc.left, rc.top, rc.Width(), rc.Height())));
        }
    }
}

TEST_F(PanelTest, TheSettingsWindowReadsTheFileOnlyWhenItFirstOpens)
{
    Open("offset");
    std::filesystem::remove(appDir.file("Korv_DID1180.cfg"));
    test::Click(&dlg->m_btnSet, 27, 12);
    EXPECT_EQ(shown.size(), 4u);
    test::Click(&dlg->m_dlgSetting.m_btnClose, 10, 10);
    EXPECT_FALSE(dlg->m_dlgSetting.IsWindowVisible());
    test::Click(&dlg->m_btnSet, 27, 12);
    EXPECT_TRUE(dlg->m_dlgSetting.IsWindowVisible());
    EXPECT_EQ(shown.size(), 4u);
}

TEST_F(PanelTest, TheCardChosenInTheSettingsIsTheOneTheProgramWorksOn)
{
    Open("rig");
    test::Click(&dlg->m_btnSet, 27, 12);
    dlg->m_dlgSetting.m_cboGpu.SetFocus();
    test::Key(&dlg->m_dlgSetting.m_cboGpu, VK_DOWN);
    EXPECT_EQ(dlg->m_gpu.m_nCurGpu, 1u);
    WORD vendor = 0, device = 0, subVendor = 0, subSystem = 0;
    dlg->m_gpu.GetPciIds(-1, vendor, device, subVendor, subSystem);
    EXPECT_EQ(device, 0x1080) << "the rig's second card";
    EXPECT_STREQ(dlg->m_strCfgFile, "Korv_DID1180.cfg") << "the configuration stays the first card's";
}

} // namespace
