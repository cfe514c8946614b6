// The information window: what it shows of the card, how driver failures leave it, and its look.
#include "dialogs/DlgInfo.h"
#include "res/Resource.h"
#include "tests/dialogs/DialogsFixture.h"

namespace {

using test::TextOf;

// Adds one helper to the shared dialogs fixture; each test must have set gpu up first, through
// StartGpu or by hand, because Open gives the dialog gpu.get().
struct DlgInfoTest : test::DialogsTest
{
    std::unique_ptr<CDlgInfo> Open()
    {
        auto dlg = std::make_unique<CDlgInfo>();
        // The card is handed over before Create because the labels are filled while the window is
        // created; the reshow check further down shows that later card changes never reach them.
        dlg->m_pGpuControl = gpu.get();
        // A failed Create is reported but the dialog is still returned, so the caller's own checks
        // then fail one by one.
        EXPECT_TRUE(dlg->Create(IDD_DLG_INFO));
        dlg->ShowWindow(SW_SHOW);
        return dlg;
    }
};

// Only part of the first card is given here. Its cores, bus width, clocks and PCI ids, which the
// first test expects, are not in this text and so come from what the simulator supplies for an
// offset-family card. Its lower-case BIOS string is expected upper-cased.
constexpr char kTwoCards[] =
    "driver-version = 30142\n"
    "[card]\nfamily = offset\nname = Simulated GeForce GTX 680\nbios = 80.04.0a.00.01\n"
    "subsystem-vendor-id = 0x1462\nsubsystem-id = 0x0970\nmemory-mb = 2048\n"
    "[card]\nfamily = offset\nname = Second Card\ndevice-id = 0x1189\nmemory-mb = 1024\n"
    "ram-type = 7\nbus-width = 192\ncores = 1344\nbase-clock = 915\nboost-clock = 980\n";

// The driver version is split at its last two digits: 30142 / 100 = 301 and 30142 % 100 = 42, with
// the second part kept to two digits, so 31007 gives 310.07, and 0 gives no text at all. Memory is
// divided by 1024 and truncated: 1048576 and 1048576 + 1023 both give 1024 MB, while 1023 gives 0
// MB, which is shown as an empty label.
TEST(DlgInfoText, DriverVersionAndMemory)
{
    EXPECT_STREQ(CDlgInfo::DriverVersionText(30142), "ForceWare 301.42");
    EXPECT_STREQ(CDlgInfo::DriverVersionText(31007), "ForceWare 310.07");
    EXPECT_STREQ(CDlgInfo::DriverVersionText(0), "");
    EXPECT_STREQ(CDlgInfo::MemoryText(1048576, "GDDR5"), "1024 MB   GDDR5");
    EXPECT_STREQ(CDlgInfo::MemoryText(1048576 + 1023, "GDDR5"), "1024 MB   GDDR5") << "truncating";
    EXPECT_STREQ(CDlgInfo::MemoryText(1023, "GDDR5"), "");
}

TEST_F(DlgInfoTest, ShowsTheSelectedCardOnceWithItsStyleAndSkin)
{
    StartGpu(kTwoCards);
    auto dlg = Open();
    const std::pair<CWnd*, const char*> expected[] = {
        {&dlg->m_lblName, "Simulated GeForce GTX 680"},
        {&dlg->m_lblDriver, "ForceWare 301.42"},
        {&dlg->m_lblBios, "80.04.0A.00.01"},
        {&dlg->m_lblCores, "1536"},
        {&dlg->m_lblMemory, "2048 MB   GDDR5"},
        {&dlg->m_lblBusWidth, "256 Bit"},
        {&dlg->m_lblBaseClock, "1006"},
        {&dlg->m_lblBaseUnit, "MHz"},
        {&dlg->m_lblBoostClock, "1058"},
        {&dlg->m_lblBoostUnit, "MHz"},
        {&dlg->m_lblVendorId, "10DE"},
        {&dlg->m_lblDeviceId, "1180"},
        {&dlg->m_lblSubVendorId, "1462"},
        {&dlg->m_lblSubSystemId, "0970"},
        {&dlg->m_lblVersion, "Vantor v2.0"},
    };
    // Streaming the control id into the message tells which label differed.
    for (auto [label, text] : expected)
        EXPECT_EQ(TextOf(*label), text) << label->GetDlgCtrlID();

    // A negative LOGFONT height asks for a character height, here 9 and 12 units, so the name and
    // version labels use different fonts.
    EXPECT_EQ(dlg->m_lblName.GetLogFont().lfHeight, -9);
    EXPECT_EQ(dlg->m_lblVersion.GetLogFont().lfHeight, -12);
    EXPECT_EQ(dlg->m_lblBoostClock.GetTextColor(), RGB(200, 200, 200));
    CRect rc;
    dlg->m_lblBoostClock.GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    // A box 30 wide and 20 tall in the dialog's client coordinates.
    EXPECT_EQ(rc, CRect(221, 147, 251, 167));
    dlg->m_btnOK.GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(217, 207, 269, 231));
    EXPECT_NE(dlg->m_btnOK.GetIconOut(), nullptr);
    EXPECT_NE(dlg->m_btnClose.GetIconIn(), nullptr);

    // The render covers the skinned window's client area, 305 by 238.
    const QImage shot = test::Render(dlg.get());
    EXPECT_EQ(shot.size(), QSize(305, 238));
    EXPECT_TRUE(dlg->m_bDragAnywhere);
    EXPECT_NE(dlg->GetWindowRegion(), nullptr) << "shaped by the skin";

    // The values are those of the first opening: selecting another card does not change them.
    gpu->m_nCurGpu = 1;
    // A hide followed by a show triggers no new read of the card.
    dlg->ShowWindow(SW_HIDE);
    dlg->ShowWindow(SW_SHOW);
    EXPECT_EQ(TextOf(dlg->m_lblName), "Simulated GeForce GTX 680");

    // OK and X only hide it.
    test::Click(&dlg->m_btnClose, 10, 10);
    // The X button hides the window but leaves its handle, so the window can be shown again
    // without being created anew.
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_NE(dlg->m_hWnd, nullptr);
}

TEST_F(DlgInfoTest, TheSecondGpuWhenItIsSelected)
{
    StartGpu(kTwoCards);
    gpu->m_nCurGpu = 1;
    auto dlg = Open();
    EXPECT_EQ(TextOf(dlg->m_lblName), "Second Card");
    EXPECT_EQ(TextOf(dlg->m_lblMemory), "1024 MB   DDR3");
    EXPECT_EQ(TextOf(dlg->m_lblBusWidth), "192 Bit");
    EXPECT_EQ(TextOf(dlg->m_lblCores), "1344");
    EXPECT_EQ(TextOf(dlg->m_lblDeviceId), "1189");
    EXPECT_EQ(TextOf(dlg->m_lblBaseClock), "915");
    EXPECT_EQ(TextOf(dlg->m_lblBoostClock), "980");
}

TEST_F(DlgInfoTest, FailedReadsLeaveTheirLabelsEmptyAndTheClocksZero)
{
    // A driver version of 0 and 0 MB of memory already give empty labels through the scenario; the
    // faults below make every other read fail on every call.
    StartGpu("driver-version = 0\n[card]\nfamily = offset\nmemory-mb = 0\n");
    for (NvU32 id :
         {nvid::GPU_GetFullName, nvid::GPU_GetVbiosVersionString, nvid::GPU_GetGpuCoreCount,
          nvid::GPU_GetFBWidthAndLocation, nvid::GPU_GetPCIIdentifiers, nvid::GPU_GetAllClockFrequencies})
        sim.Control()->injectFault(id, kSimFaultAlways, 0, 0);
    auto dlg = Open();
    for (CLabel* label : {&dlg->m_lblName, &dlg->m_lblDriver, &dlg->m_lblBios, &dlg->m_lblCores,
                          &dlg->m_lblMemory, &dlg->m_lblBusWidth, &dlg->m_lblVendorId, &dlg->m_lblDeviceId,
                          &dlg->m_lblSubVendorId, &dlg->m_lblSubSystemId})
        EXPECT_EQ(TextOf(*label), "") << label->GetDlgCtrlID();
    // A failed clock read shows 0 rather than an empty label.
    EXPECT_EQ(TextOf(dlg->m_lblBaseClock), "0");
    EXPECT_EQ(TextOf(dlg->m_lblBoostClock), "0");
    // The EXPECT checks above never abort, so the faults are always cleared before the next test
    // starts the simulator.
    sim.Control()->clearFaults();
}

TEST_F(DlgInfoTest, WithoutAnyCardEveryValueIsEmpty)
{
    // The card is built here rather than with StartGpu; the "none" scenario makes Initialize show
    // a message box, and ModalAnswers must exist before that call so the box is answered.
    ASSERT_EQ(sim.Start("none"), NVAPI_OK);
    gpu = std::make_unique<GpuControl>();
    test::ModalAnswers answers; // Initialize's own message box
    gpu->Initialize();
    auto dlg = Open();
    EXPECT_EQ(TextOf(dlg->m_lblName), "");
    EXPECT_EQ(TextOf(dlg->m_lblVendorId), "");
    EXPECT_EQ(TextOf(dlg->m_lblBaseClock), "0");
}

} // namespace
