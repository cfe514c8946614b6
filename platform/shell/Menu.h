// CMenu: menus from templates the program registers by resource id, and pop-up menus tracked on
// QMenu. Tests answer pop-up menus through a hook, as the modal hook answers dialogs.
#pragma once

#include "platform/gdi/Geometry.h"
#include "platform/os/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWnd;

constexpr UINT TPM_LEFTALIGN = 0x0;
constexpr UINT TPM_RIGHTBUTTON = 0x2;
constexpr UINT TPM_RETURNCMD = 0x100;

struct MenuItemTemplate
{
    UINT id;
    std::string text; // '&' marks the mnemonic
};

struct PopupTemplate
{
    std::string name;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate
{
    UINT id;
    std::vector<PopupTemplate> popups;
};

class CMenu
{
public:
    CMenu() = default;
    ~CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Builds the menu from the template with that id. FALSE when none is registered.
    BOOL LoadMenu(UINT nIDResource);
    // The pop-up at a position of the menu bar, owned by this menu; nullptr when there is none.
    CMenu* GetSubMenu(int nPos) const;
    // Shows this pop-up at a screen point until an item is chosen or the menu is dismissed and
    // returns the chosen command id, 0 when dismissed. The program always asks for the command
    // back (TPM_RETURNCMD); a menu that sends it to its owner as WM_COMMAND is not needed.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd);
    BOOL DestroyMenu();

    const std::string& GetName() const { return m_strName; }
    const std::vector<MenuItemTemplate>& GetItems() const { return m_items; }

private:
    std::string m_strName;
    std::vector<MenuItemTemplate> m_items;
    std::vector<std::unique_ptr<CMenu>> m_popups;
};

namespace shell {

void RegisterMenuTemplate(const MenuTemplate& menu);

struct PopupMenuRequest
{
    CWnd* owner;
    const CMenu* menu; // its name and items
    POINT at;          // screen point
};

// A hook returns the command id to choose, 0 to dismiss the menu, or kPopupMenuInteractive to
// let it run.
constexpr int kPopupMenuInteractive = -1;
using PopupMenuAnswer = std::function<int(const PopupMenuRequest&)>;
void SetPopupMenuHook(PopupMenuAnswer hook);

} // namespace shell
