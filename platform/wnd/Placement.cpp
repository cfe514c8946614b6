// Screens' available areas (from Qt's screens) and the placement rule for windows beside another.
#include "platform/wnd/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace wnd {
namespace {

RECT ToRect(const QRect& r)
{
    return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The screens' default when there is none to ask (no application object yet).
constexpr RECT kNoScreen{0, 0, 1024, 768};

// The least move along one axis that brings [from, from + length) inside [low, high); the low end
// wins when the span is too short.
int Clamp(int from, int length, int low, int high)
{
    return std::max(low, std::min(from, high - length));
}

} // namespace

RECT PrimaryWorkArea()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QGuiApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen ? ToRect(screen->availableGeometry()) : kNoScreen;
}

RECT WorkAreaOf(const RECT& rect)
{
    if (!qobject_cast<QGuiApplication*>(QGuiApplication::instance()))
        return kNoScreen;
    const QRect r(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    if (const QScreen* screen = QGuiApplication::screenAt(r.center()))
        return ToRect(screen->availableGeometry());
    const QScreen* best = nullptr;
    long long bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(r);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? ToRect(best->availableGeometry()) : PrimaryWorkArea();
}

POINT KeepBesideInWorkArea(const RECT& wanted, const RECT& owner, const RECT& work)
{
    const int width = wanted.right - wanted.left;
    const int height = wanted.bottom - wanted.top;
    const auto fits = [&](int x) { return x >= work.left && x + width <= work.right; };
    int x = wanted.left;
    if (!fits(x)) {
        // The mirror image across the owner: a window to its left goes to its right, and back.
        const bool onLeft = wanted.left + width / 2 < (owner.left + owner.right) / 2;
        const int other = onLeft ? owner.right + (owner.left - wanted.right)
                                 : owner.left - (wanted.left - owner.right) - width;
        x = fits(other) ? other : Clamp(x, width, work.left, work.right);
    }
    return POINT{x, Clamp(wanted.top, height, work.top, work.bottom)};
}

} // namespace wnd
