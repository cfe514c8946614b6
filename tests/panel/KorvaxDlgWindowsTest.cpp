// The main window opens the information, settings and BIOS windows beside it, where it stands
// when each first opens, and hands them the card and the configuration file.
#include "res/Resource.h"
#include "tests/panel/PanelFixture.h"
#include "tests/support/WndHarness.h"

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
        {&dlg->m_dlgInfo, CRect(95, 186, 400, 424)},       // flush left, 36 below the top
        {&dlg->m_dlgSetting, CRect(1049, 186, 1273, 325)}, // at the right edge, 36 below the top
        {&dlg->m_dlgBios, CRect(1049, 431, 1227, 563)},    // at the right edge, flush with the bottom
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

TEST_F(PanelTest, AMainWindowNeverMovedStillPlacesThemBesideIt)
{
    Open("offset");
    const CRect main = WindowRect(*dlg);
    test::Click(&dlg->m_btnInfo, 28, 16);
    test::Click(&dlg->m_btnBios, 46, 13);
    EXPECT_EQ(WindowRect(dlg->m_dlgInfo).TopLeft(), CPoint(main.left - 305, main.top + 36));
    EXPECT_EQ(WindowRect(dlg->m_dlgBios).TopLeft(), CPoint(main.right, main.bottom - 132));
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
