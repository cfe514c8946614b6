// Notification-area icons on QSystemTrayIcon (StatusNotifierItem over D-Bus, or the X11 tray). A
// click on an icon reaches its window as the callback message with the icon id in wParam and the
// mouse message in lParam: a double-click as WM_LBUTTONDBLCLK, a menu request (the right button)
// as WM_RBUTTONUP, a single left click as WM_LBUTTONUP.
#pragma once

#include "platform/gdi/GdiHandles.h"
#include "platform/os/WinTypes.h"

class QSystemTrayIcon;

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;

constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAA
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[128];
};

// Adds, changes or deletes the icon (hWnd, uID). Returns FALSE when the desktop has no notification
// area (the icon could never be seen, so none is added), when NIM_ADD names an icon that exists, or
// when NIM_MODIFY or NIM_DELETE names one that does not.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

namespace shell {

// Whether the desktop shows notification icons. Tests can pretend either way: 1 present,
// 0 absent, -1 ask the desktop (the default).
bool IsNotificationAreaAvailable();
void SetNotificationAreaOverride(int available);

// Called when the desktop's notification area comes or goes (the X11 tray host changes). When it
// is gone, a window hidden behind an icon could never come back: each such window is minimised
// instead and its icon deleted, as if there had never been a notification area.
void NotificationAreaChanged();

// The Qt icon behind (hWnd, uID), or nullptr: for tests, which emit its activated() signal as a
// person's click would.
QSystemTrayIcon* TrayIconOf(HWND hWnd, UINT uID);

} // namespace shell
