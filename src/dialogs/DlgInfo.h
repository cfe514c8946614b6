// CDlgInfo: the card information window behind the main window's "Info" button. It shows, for the
// GPU selected when it is first opened, the card's name, driver and BIOS versions, core count,
// memory, bus width, base and boost clocks and PCI identifiers, all read once at its start.
#pragma once

#include "controls/BkDialogST.h"
#include "controls/ButtonST.h"
#include "controls/Label.h"
#include "driver/api/NvApiTypes.h"

class GpuControl;

class CDlgInfo : public CBkDialogST
{
public:
    explicit CDlgInfo(CWnd* pParent = nullptr);
    ~CDlgInfo() override;

    // "ForceWare 301.42" for 30142; empty for 0.
    static CString DriverVersionText(NvU32 drvVersion);
    // "1024 MB   GDDR5" for 1048576 KB; empty when the size is below a megabyte.
    static CString MemoryText(NvU32 kilobytes, const char* ramType);

    CString m_strAppDir;
    CString m_strResourceDir;
    GpuControl* m_pGpuControl = nullptr;

    CLabel m_lblName, m_lblDriver, m_lblBios, m_lblCores, m_lblMemory, m_lblBusWidth, m_lblBaseClock,
        m_lblBaseUnit, m_lblBoostClock, m_lblBoostUnit, m_lblVendorId, m_lblDeviceId, m_lblSubVendorId,
        m_lblSubSystemId, m_lblVersion;
    CButtonST m_btnOK;
    CButtonST m_btnClose;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    void ShowValues();
};
