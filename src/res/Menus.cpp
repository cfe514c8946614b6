// The notification icon's menu: one pop-up with Open and Exit.
#include "res/Menus.h"

#include "platform/shell/Menu.h"
#include "res/Resource.h"

namespace res {

void RegisterMenus()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    shell::RegisterMenuTemplate(MenuTemplate{
        IDR_MENU_TRAY, {PopupTemplate{"Korvax", {{ID_TRAY_OPEN, "Open(&O)"}, {ID_TRAY_EXIT, "Exit(&E)"}}}}});
}

} // namespace res
