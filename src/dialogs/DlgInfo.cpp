// The card information window: skin, layout and the values read from the driver.
#include "dialogs/DlgInfo.h"

#include "gpu/GpuControl.h"
#include "res/Resource.h"
#include "res/SkinText.h"

#include <cctype>

namespace {
// Client size in pixels passed to StartSkinnedWindow.
constexpr int kWidth = 305;
constexpr int kHeight = 238;
constexpr int kLabelFontSize = 9;
constexpr int kVersionFontSize = 12;
constexpr COLORREF kTextColour = RGB(200, 200, 200);
constexpr char kVersionText[] = "Vantor v2.0";

// PlaceControls applies these in OnInitDialog, after the skin has been started.
constexpr CBkDialogST::ControlPlace kPlaces[] = {
    {IDOK, 217, 207, 52, 24},
    {IDCANCEL, 272, 10, 20, 20},
    {IDC_INFO_NAME, 110, 27, 200, 20},
    {IDC_INFO_DRIVER, 110, 45, 200, 20},
    {IDC_INFO_BIOS, 110, 65, 200, 20},
    {IDC_INFO_CORES, 110, 86, 200, 20},
    {IDC_INFO_MEMORY, 110, 106, 200, 20},
    {IDC_INFO_BUS_WIDTH, 110, 126, 200, 20},
    {IDC_INFO_BASE_CLOCK, 110, 147, 30, 20},
    {IDC_INFO_BASE_UNIT, 134, 147, 30, 20},
    {IDC_INFO_BOOST_CLOCK, 221, 147, 30, 20},
    {IDC_INFO_BOOST_UNIT, 245, 147, 30, 20},
    {IDC_INFO_VENDOR_ID, 110, 166, 30, 20},
    {IDC_INFO_DEVICE_ID, 221, 166, 30, 20},
    {IDC_INFO_SUB_VENDOR_ID, 110, 186, 30, 20},
    {IDC_INFO_SUB_SYSTEM_ID, 221, 186, 30, 20},
    {IDC_INFO_VERSION, 20, 203, 200, 30},
};

// Zero-padded upper-case hex: 0x1A becomes "001A".
CString Hex4(WORD value)
{
    CString text;
    text.Format("%04X", value);
    return text;
}

} // namespace

CDlgInfo::CDlgInfo(CWnd* pParent) : CBkDialogST(IDD_DLG_INFO, pParent) {}

CDlgInfo::~CDlgInfo() = default;

// The number holds major times 100 plus minor: 38512 becomes "ForceWare 385.12"; 0 gives empty
// text, so the label stays blank.
CString CDlgInfo::DriverVersionText(NvU32 drvVersion)
{
    CString text;
    if (drvVersion != 0)
        text.Format("ForceWare %u.%02u", drvVersion / 100, drvVersion % 100);
    return text;
}

// Kilobytes are shifted right by 10, truncating: 8388608 gives "8192 MB" followed by the type;
// below 1024 the result is 0 and the text stays empty. A null type shows nothing after the spaces.
CString CDlgInfo::MemoryText(NvU32 kilobytes, const char* ramType)
{
    CString text;
    const int megabytes = static_cast<int>(kilobytes >> 10);
    if (megabytes != 0)
        text.Format("%d MB   %s", megabytes, ramType ? ramType : "");
    return text;
}

void CDlgInfo::DoDataExchange(CDataExchange* pDX)
{
    CBkDialogST::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INFO_NAME, m_lblName);
    DDX_Control(pDX, IDC_INFO_DRIVER, m_lblDriver);
    DDX_Control(pDX, IDC_INFO_BIOS, m_lblBios);
    DDX_Control(pDX, IDC_INFO_CORES, m_lblCores);
    DDX_Control(pDX, IDC_INFO_MEMORY, m_lblMemory);
    DDX_Control(pDX, IDC_INFO_BUS_WIDTH, m_lblBusWidth);
    DDX_Control(pDX, IDC_INFO_BASE_CLOCK, m_lblBaseClock);
    DDX_Control(pDX, IDC_INFO_BASE_UNIT, m_lblBaseUnit);
    DDX_Control(pDX, IDC_INFO_BOOST_CLOCK, m_lblBoostClock);
    DDX_Control(pDX, IDC_INFO_BOOST_UNIT, m_lblBoostUnit);
    DDX_Control(pDX, IDC_INFO_VENDOR_ID, m_lblVendorId);
    DDX_Control(pDX, IDC_INFO_DEVICE_ID, m_lblDeviceId);
    DDX_Control(pDX, IDC_INFO_SUB_VENDOR_ID, m_lblSubVendorId);
    DDX_Control(pDX, IDC_INFO_SUB_SYSTEM_ID, m_lblSubSystemId);
    DDX_Control(pDX, IDC_INFO_VERSION, m_lblVersion);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnClose);
}

// The order matters: controls must be placed and given fonts before ShowValues fills them.
BOOL CDlgInfo::OnInitDialog()
{
    CBkDialogST::OnInitDialog();
    StartSkinnedWindow(kWidth, kHeight, m_strAppDir, m_strResourceDir, IDB_INFO_SKIN);

    m_btnOK.SetIcon(m_strResourceDir + "OKH.ICO", m_strResourceDir + "OK.ICO");
    m_btnClose.SetIcon(m_strResourceDir + "ExitH.ICO", m_strResourceDir + "Exit.ICO");

    PlaceControls(kPlaces);

    CLabel* labels[] = {&m_lblName,        &m_lblDriver,      &m_lblBios,      &m_lblCores,
                        &m_lblMemory,      &m_lblBusWidth,    &m_lblBaseClock, &m_lblBaseUnit,
                        &m_lblBoostClock,  &m_lblBoostUnit,   &m_lblVendorId,  &m_lblDeviceId,
                        &m_lblSubVendorId, &m_lblSubSystemId, &m_lblVersion};
    // Every label gets the skin font and grey text; only the version label uses the larger size,
    // 12 against 9.
    for (CLabel* label : labels)
        label->SetFontName(kSkinFontFace)
            .SetFontSize(label == &m_lblVersion ? kVersionFontSize : kLabelFontSize)
            .SetTextColor(kTextColour);
    m_lblVersion.SetWindowText(kVersionText);

    // Values are read once, when the window opens; nothing here refreshes them later.
    ShowValues();
    return TRUE;
}

// Every value of the selected GPU; a failed read leaves its label empty (the clocks show 0).
void CDlgInfo::ShowValues()
{
    // Each text starts empty, so a read that fails or has no GpuControl leaves its label blank.
    CString name, driver, bios, cores, memory, busWidth, vendor, device, subVendor, subSystem;
    int baseMHz = 0, boostMHz = 0;
    if (GpuControl* gpu = m_pGpuControl) {
        NvApiLoader& nv = gpu->Driver();
        NvPhysicalGpuHandle handle = gpu->Handle(-1);

        char text[NVAPI_SHORT_STRING_MAX] = {};
        // Each read overwrites gpu->m_nStatus, and only 0 counts as success.
        gpu->m_nStatus = nv.NvAPI_GPU_GetFullName(handle, text);
        // The last byte is forced to a terminator in case the driver filled the whole buffer.
        text[sizeof(text) - 1] = '\0';
        if (gpu->m_nStatus == 0)
            name = text;

        NV_DISPLAY_DRIVER_VERSION version{};
        version.version = NV_DISPLAY_DRIVER_VERSION_VER;
        // The driver version is read through the first display handle, not the GPU handle.
        gpu->m_nStatus = nv.NvAPI_GetDisplayDriverVersion(gpu->m_hDisplays[0], &version);
        if (gpu->m_nStatus == 0)
            driver = DriverVersionText(version.drvVersion);

        char vbios[NVAPI_SHORT_STRING_MAX] = {};
        gpu->m_nStatus = nv.NvAPI_GPU_GetVbiosVersionString(handle, vbios);
        vbios[sizeof(vbios) - 1] = '\0';
        if (gpu->m_nStatus == 0) {
            // Upper-cased in place; the cast to unsigned char keeps toupper defined for bytes
            // above 127.
            for (char* c = vbios; *c; ++c)
                *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            bios = vbios;
        }

        NvU32 coreCount = 0;
        gpu->m_nStatus = nv.NvAPI_GPU_GetGpuCoreCount(handle, &coreCount);
        if (gpu->m_nStatus == 0)
            cores.Format("%d", static_cast<int>(coreCount));

        NvU32 kilobytes = 0; // stays 0 when the read fails, which leaves the label empty
        gpu->m_nStatus = nv.NvAPI_GPU_GetPhysicalFrameBufferSize(handle, &kilobytes);
        std::string ramType;
        // The RAM type is asked for even when the size read failed; only the size decides whether
        // any memory text shows.
        gpu->GetRamTypeName(-1, ramType);
        memory = MemoryText(kilobytes, ramType.c_str());

        NvU32 width = 0, location = 0;
        gpu->m_nStatus = nv.NvAPI_GPU_GetFBWidthAndLocation(handle, &width, &location);
        if (gpu->m_nStatus == 0)
            busWidth.Format("%d Bit", static_cast<int>(width));

        WORD v = 0, d = 0, sv = 0, ss = 0;
        // All four IDs are shown together, and only when GetPciIds returns 0.
        if (gpu->GetPciIds(static_cast<int>(gpu->m_nCurGpu), v, d, sv, ss) == 0) {
            vendor = Hex4(v);
            device = Hex4(d);
            subVendor = Hex4(sv);
            subSystem = Hex4(ss);
        }

        // The clocks land in gpu->m_perfInfo and are divided by 1000: 1530000 shows as 1530. The
        // call's result is not checked here.
        gpu->GetBaseBoostClocks(static_cast<int>(gpu->m_nCurGpu), &gpu->m_perfInfo);
        baseMHz = static_cast<int>(gpu->m_perfInfo.nGfxBase / 1000);
        boostMHz = static_cast<int>(gpu->m_perfInfo.nGfxBoost / 1000);
    }
    // The clocks are always formatted, so with no GpuControl they show "0" while the other labels
    // stay empty.
    CString base, boost;
    base.Format("%d", baseMHz);
    boost.Format("%d", boostMHz);

    m_lblName.SetWindowText(name);
    m_lblDriver.SetWindowText(driver);
    m_lblBios.SetWindowText(bios);
    m_lblCores.SetWindowText(cores);
    m_lblMemory.SetWindowText(memory);
    m_lblBusWidth.SetWindowText(busWidth);
    m_lblVendorId.SetWindowText(vendor);
    m_lblDeviceId.SetWindowText(device);
    m_lblSubVendorId.SetWindowText(subVendor);
    m_lblSubSystemId.SetWindowText(subSystem);
    // Only the numbers are written; the unit labels keep whatever text they already have.
    m_lblBaseClock.SetWindowText(base);
    m_lblBoostClock.SetWindowText(boost);
}
