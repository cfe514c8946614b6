// The display check: the X and Wayland client libraries are opened at run time (as Qt's plugins
// open them), so that a missing library reads as a missing plugin, not as a program that cannot
// start.
#include "platform/wnd/DisplayCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>

namespace wnd {
namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Whether a Qt platform plugin whose file name starts with `prefix` lies in a plugin folder.
bool HasPlatformPlugin(const char* prefix)
{
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QString::fromLatin1(prefix) + QStringLiteral("*.so")}, QDir::Files)
                 .isEmpty())
            return true;
    }
    return false;
}

// Opens a connection through the client library's own connect call (which reads the display name
// the way the plugin will). -1: the library is missing, 0: no answer, 1: connected. A connection
// that worked is kept in `keep` until the application has its own: an X server started without
// -noreset (xvfb-run's) resets when its last client leaves, and would refuse Qt's connection
// while it does.
int TryX11(const std::string& display, std::shared_ptr<void>* keep)
{
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return -1;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(lib, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(lib, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "xcb_disconnect"));
    int result = -1;
    if (connect && hasError && disconnect) {
        void* c = connect(display.c_str(), nullptr);
        result = c && !hasError(c) ? 1 : 0;
        if (result == 1) {
            *keep = std::shared_ptr<void>(c, [lib, disconnect](void* held) {
                disconnect(held);
                dlclose(lib);
            });
            return result;
        }
        if (c)
            disconnect(c); // also frees a connection that failed
    }
    dlclose(lib);
    return result;
}

int TryWayland(const std::string& display)
{
    void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return -1;
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(lib, "wl_display_connect"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "wl_display_disconnect"));
    int result = -1;
    if (connect && disconnect) {
        void* c = connect(display.c_str());
        result = c ? 1 : 0;
        if (c)
            disconnect(c);
    }
    dlclose(lib);
    return result;
}

// Why a display cannot be used: the display, the reason and what the user can do.
struct Problem
{
    std::string display;
    std::string reason;
    std::string advice;
    bool unanswered = false; // nothing answers there (the software is all in place)
    bool any() const { return !reason.empty(); }
};

Problem X11Problem(const std::string& display, std::shared_ptr<void>* keep)
{
    Problem p{"X display \"" + display + "\"", {}, {}};
    if (!HasPlatformPlugin("libqxcb")) {
        p.reason = "Qt's X11 platform plugin is not installed";
        p.advice = "install libqt6gui6";
        return p;
    }
    switch (TryX11(display, keep)) {
    case 1:
        break;
    case 0:
        p.reason = "no X server answers there";
        p.unanswered = true;
        p.advice = "set DISPLAY to a running X server, or start Korvax from your desktop session";
        break;
    default:
        p.reason = "the X client library is missing";
        p.advice = "install libxcb1";
        break;
    }
    return p;
}

Problem WaylandProblem(const std::string& display)
{
    Problem p{"Wayland display \"" + display + "\"", {}, {}};
    if (!HasPlatformPlugin("libqwayland")) {
        p.reason = "Qt's Wayland platform plugin is not installed";
        p.advice = "install qt6-wayland";
        return p;
    }
    switch (TryWayland(display)) {
    case 1:
        break;
    case 0:
        p.reason = "no compositor answers there";
        p.unanswered = true;
        p.advice = "set WAYLAND_DISPLAY and XDG_RUNTIME_DIR to a running compositor's, or start Korvax from "
                   "your desktop session";
        break;
    default:
        p.reason = "the Wayland client library is missing";
        p.advice = "install qt6-wayland";
        break;
    }
    return p;
}

} // namespace

static DisplayCheck CheckDisplayKeeping(std::shared_ptr<void>* keep)
{
    DisplayCheck check;
    std::string x11 = Env("DISPLAY");
    std::string wayland = Env("WAYLAND_DISPLAY");
    if (const std::string chosen = Env("QT_QPA_PLATFORM"); !chosen.empty()) {
        // The user's choice: Qt tries the platforms it lists in turn. Only X11 and Wayland are
        // looked at here (the others report on themselves); the displays of the others are left out.
        bool wantsX11 = false, wantsWayland = false, wantsOther = false;
        for (const QString& entry :
             QString::fromStdString(chosen).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
            wantsX11 |= name == QLatin1String("xcb");
            wantsWayland |= name.startsWith(QLatin1String("wayland"));
            wantsOther |= name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland"));
        }
        if (wantsOther) {
            check.usable = true;
            return check;
        }
        if (!wantsX11)
            x11.clear();
        if (!wantsWayland)
            wayland.clear();
        else if (wayland.empty())
            wayland = "wayland-0"; // the client library's own default
    }
    if (x11.empty() && wayland.empty()) {
        check.problem = "no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop "
                        "session or under xvfb-run";
        return check;
    }
    const Problem onX11 = x11.empty() ? Problem{} : X11Problem(x11, keep);
    const Problem onWayland = wayland.empty() ? Problem{} : WaylandProblem(wayland);
    const bool x11Works = !x11.empty() && !onX11.any();
    const bool waylandWorks = !wayland.empty() && !onWayland.any();
    check.usable = x11Works || waylandWorks;
    if (check.usable) {
        // Qt is sent to the one that answers (unless the user chose).
        if (Env("QT_QPA_PLATFORM").empty() && x11Works != waylandWorks)
            check.platform = x11Works ? "xcb" : "wayland";
        return check;
    }
    if (onX11.any() && onWayland.any())
        check.problem =
            "cannot open the " + onX11.display + " (" + onX11.reason + ") nor the " + onWayland.display +
            " (" + onWayland.reason + "): " +
            (onX11.unanswered && onWayland.unanswered ? "set DISPLAY or WAYLAND_DISPLAY to a running one, or "
                                                        "start Korvax from your desktop session"
                                                      : onX11.advice + "; " + onWayland.advice);
    else {
        const Problem& p = onX11.any() ? onX11 : onWayland;
        check.problem = "cannot open the " + p.display + ": " + p.reason + " (" + p.advice + ")";
    }
    return check;
}

DisplayCheck CheckDisplay()
{
    std::shared_ptr<void> connection;
    DisplayCheck check = CheckDisplayKeeping(&connection);
    check.connection = std::move(connection);
    return check;
}

} // namespace wnd
