// Menus built from registered templates; pop-ups run on QMenu's own event loop, in which the
// program's timers keep firing.
#include "platform/shell/Menu.h"

#include "platform/wnd/Wnd.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <map>

namespace {

// Templates by resource id. Registering an id again replaces the earlier template.
std::map<UINT, MenuTemplate>& Templates()
{
    static std::map<UINT, MenuTemplate> templates;
    return templates;
}

// One hook for the whole process. While it is empty, every pop-up runs interactively.
shell::PopupMenuAnswer& Hook()
{
    static shell::PopupMenuAnswer hook;
    return hook;
}

// Runs the pop-up on QMenu; the chosen command id, or 0.
UINT RunQMenu(const CMenu& menu, int x, int y)
{
    if (!QApplication::instance())
        return 0;
    QMenu qmenu;
    qmenu.setTitle(QString::fromUtf8(menu.GetName().c_str()));
    for (const MenuItemTemplate& item : menu.GetItems())
        qmenu.addAction(QString::fromUtf8(item.text.c_str()))->setData(item.id);
    const QAction* chosen = qmenu.exec(QPoint(x, y));
    return chosen ? chosen->data().toUInt() : 0;
}

} // namespace

// An unknown id returns FALSE and keeps the current content. Otherwise the old content is
// discarded and each template pop-up becomes one owned submenu.
BOOL CMenu::LoadMenu(UINT nIDResource)
{
    auto it = Templates().find(nIDResource);
    if (it == Templates().end())
        return FALSE;
    DestroyMenu();
    for (const PopupTemplate& popup : it->second.popups) {
        auto sub = std::make_unique<CMenu>();
        sub->m_strName = popup.name;
        sub->m_items = popup.items;
        m_popups.push_back(std::move(sub));
    }
    return TRUE;
}

// The returned submenu belongs to this menu and is freed by DestroyMenu or the next successful
// LoadMenu.
CMenu* CMenu::GetSubMenu(int nPos) const
{
    if (nPos < 0 || nPos >= static_cast<int>(m_popups.size()))
        return nullptr;
    return m_popups[static_cast<size_t>(nPos)].get();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd)
{
    int answer = shell::kPopupMenuInteractive;
    // The hook can answer with a command id directly, or with kPopupMenuInteractive to let the
    // real QMenu run.
    if (Hook())
        answer = Hook()(shell::PopupMenuRequest{pWnd, this, POINT{x, y}});
    (void)nFlags; // the command always comes back
    // The command id is returned cast to BOOL; 0 means nothing was chosen.
    return static_cast<BOOL>(answer == shell::kPopupMenuInteractive ? RunQMenu(*this, x, y)
                                                                    : static_cast<UINT>(answer));
}

BOOL CMenu::DestroyMenu()
{
    // Reports whether the menu held anything before it was cleared.
    const bool had = !m_popups.empty() || !m_items.empty();
    m_popups.clear();
    m_items.clear();
    m_strName.clear();
    return had;
}

namespace shell {

void RegisterMenuTemplate(const MenuTemplate& menu)
{
    Templates()[menu.id] = menu;
}

void SetPopupMenuHook(PopupMenuAnswer hook)
{
    Hook() = std::move(hook);
}

} // namespace shell
