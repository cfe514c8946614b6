// Notification-area icons: one QSystemTrayIcon per (window, id), forwarding its clicks to the window.
#include "platform/shell/TrayIcon.h"

#include "platform/gdi/QtBridge.h"
#include "platform/wnd/InputRouter.h"
#include "platform/wnd/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaMethod>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstring>
#include <map>
#include <utility>

namespace {

// A window's icon outlives the window, as a Windows icon does; the ones still shown when the program
// ends go while the application object is still whole.
struct TrayEntry
{
    QPointer<QSystemTrayIcon> icon;
    UINT callbackMessage = 0;
};

using TrayKey = std::pair<HWND, UINT>;

std::map<TrayKey, TrayEntry>& Icons()
{
    static std::map<TrayKey, TrayEntry> icons;
    return icons;
}

int g_availableOverride = -1;

// The Qt icon last made from an icon handle's image. Qt keeps each QIcon's scaled pixmaps in its
// pixmap cache under that QIcon's own key, so a new QIcon for the same image at every hide to the
// tray would add a tray-sized pixmap to the cache each time; the same image gets the same QIcon.
struct LastIcon
{
    qint64 imageKey = 0;
    QIcon icon;
};

LastIcon& Last()
{
    static auto* last = new LastIcon; // emptied with the icons, while the application is whole
    return *last;
}

QIcon IconFor(HICON hIcon)
{
    const QImage image = gdi::IconImage(hIcon);
    LastIcon& last = Last();
    if (image.isNull() || image.cacheKey() != last.imageKey) {
        last.imageKey = image.cacheKey();
        last.icon = QIcon(QPixmap::fromImage(image));
    }
    return last.icon;
}

// Follows the X11 tray host through the platform's own notice (it has no public signal); a
// zero-interval timer relays the notice, so no meta-object code is needed.
void WatchNotificationArea()
{
    static bool watching = false;
    // The native interface is a QObject and nothing else (its header is private to Qt).
    QObject* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (watching || !native)
        return;
    watching = true;
    const int signal = native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)");
    if (signal < 0)
        return;
    auto* relay = new QTimer(QApplication::instance());
    relay->setSingleShot(true);
    relay->setInterval(0);
    QObject::connect(relay, &QTimer::timeout, [] { shell::NotificationAreaChanged(); });
    QObject::connect(native, native->metaObject()->method(signal), relay,
                     relay->metaObject()->method(relay->metaObject()->indexOfSlot("start()")));
}

void DeleteAllIcons()
{
    for (auto& [key, entry] : Icons())
        delete entry.icon.data();
    Icons().clear();
    Last() = LastIcon();
}

UINT MouseMessageOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context:
        return WM_RBUTTONUP;
    case QSystemTrayIcon::Trigger:
        return WM_LBUTTONUP;
    default:
        return 0;
    }
}

// Hands a click on the icon (hWnd, id) to its window as the callback message.
void Deliver(HWND hWnd, UINT id, QSystemTrayIcon::ActivationReason reason, QPoint at)
{
    auto found = Icons().find({hWnd, id});
    if (found == Icons().end())
        return; // deleted meanwhile
    if (!IsWindow(hWnd)) {
        // The window went without deleting its icon: the icon goes now.
        if (found->second.icon) {
            found->second.icon->hide();
            found->second.icon->deleteLater();
        }
        Icons().erase(found);
        return;
    }
    const UINT mouse = MouseMessageOf(reason);
    if (!mouse || !found->second.callbackMessage)
        return;
    wnd::InputRouter::PointerAt(POINT{at.x(), at.y()});
    ::SendMessage(hWnd, found->second.callbackMessage, id, static_cast<LPARAM>(mouse));
}

// Copies what the flags name from the description into the icon.
void Apply(const NOTIFYICONDATAA& data, TrayEntry& entry)
{
    if (!entry.icon)
        return;
    if (data.uFlags & NIF_MESSAGE)
        entry.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        entry.icon->setIcon(IconFor(data.hIcon));
    if (data.uFlags & NIF_TIP)
        entry.icon->setToolTip(
            QString::fromUtf8(data.szTip, static_cast<int>(strnlen(data.szTip, sizeof(data.szTip)))));
}

} // namespace

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data)
{
    if (!data || !QApplication::instance())
        return FALSE;
    auto& icons = Icons();
    const TrayKey key{data->hWnd, data->uID};
    auto it = icons.find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != icons.end() || !IsWindow(data->hWnd) || !shell::IsNotificationAreaAvailable())
            return FALSE;
        TrayEntry& entry = icons[key];
        static const bool cleanupAdded = (qAddPostRoutine(DeleteAllIcons), true);
        (void)cleanupAdded;
        WatchNotificationArea();
        entry.icon = new QSystemTrayIcon;
        Apply(*data, entry);
        const HWND hWnd = data->hWnd;
        const UINT id = data->uID;
        // A click is handed to the window only after the icon has finished handling it: the window
        // may delete the icon in its answer (Open in the icon's menu, a double-click), and on the X11
        // tray hiding an icon destroys the widget whose mouse event is still being handled.
        QObject::connect(entry.icon.get(), &QSystemTrayIcon::activated,
                         [hWnd, id](QSystemTrayIcon::ActivationReason reason) {
                             const QPoint at = QCursor::pos();
                             QMetaObject::invokeMethod(
                                 QApplication::instance(),
                                 [hWnd, id, reason, at] { Deliver(hWnd, id, reason, at); },
                                 Qt::QueuedConnection);
                         });
        entry.icon->show();
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == icons.end())
            return FALSE;
        Apply(*data, it->second);
        return TRUE;
    case NIM_DELETE:
        if (it == icons.end())
            return FALSE;
        // Never from inside the icon's own click: clicks reach the window through the event queue.
        if (it->second.icon) {
            it->second.icon->hide();
            it->second.icon->deleteLater();
        }
        icons.erase(it);
        return TRUE;
    default:
        return FALSE;
    }
}

namespace shell {

bool IsNotificationAreaAvailable()
{
    if (g_availableOverride >= 0)
        return g_availableOverride == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SetNotificationAreaOverride(int available)
{
    g_availableOverride = available;
}

void NotificationAreaChanged()
{
    if (IsNotificationAreaAvailable())
        return;
    auto& icons = Icons();
    for (auto it = icons.begin(); it != icons.end();) {
        const HWND hWnd = it->first.first;
        if (it->second.icon) {
            it->second.icon->hide();
            it->second.icon->deleteLater();
        }
        it = icons.erase(it);
        if (IsWindow(hWnd) && !IsWindowVisible(hWnd))
            ShowWindow(hWnd, SW_MINIMIZE);
    }
}

QSystemTrayIcon* TrayIconOf(HWND hWnd, UINT uID)
{
    auto it = Icons().find({hWnd, uID});
    return it == Icons().end() ? nullptr : it->second.icon.data();
}

} // namespace shell
