// The display check: the X and Wayland client libraries are opened at run time (as Qt's plugins
// open them), so that a missing library reads as a missing plugin, not as a program that cannot
// start.
#include "platform/wnd/DisplayCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <dlfcn.h>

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

// Opens and closes a connection through the client library's own connect call (which reads the
// display name the way the plugin will). -1: the library is missing, 0: no answer, 1: connected.
int TryX11(const std::string& display)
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

// Why the X display cannot be used, or empty when it can.
std::string X11Problem(const std::string& display)
{
    const std::string name = "X display \"" + display + "\"";
    if (!HasPlatformPlugin("libqxcb"))
        return "cannot use the " + name + ": Qt's X11 platform plugin is not installed (install libqt6gui6)";
    switch (TryX11(display)) {
    case 1:
        return {};
    case 0:
        return "cannot open the " + name +
               ": no X server answers there (set DISPLAY to a running X server, or start Korvax from your "
               "desktop session)";
    default:
        return "cannot use the " + name + ": the X client library is missing (install libxcb1)";
    }
}

std::string WaylandProblem(const std::string& display)
{
    const std::string name = "Wayland display \"" + display + "\"";
    if (!HasPlatformPlugin("libqwayland"))
        return "cannot use the " + name +
               ": Qt's Wayland platform plugin is not installed (install qt6-wayland)";
    switch (TryWayland(display)) {
    case 1:
        return {};
    case 0:
        return "cannot open the " + name +
               ": no compositor answers there (set WAYLAND_DISPLAY and XDG_RUNTIME_DIR to a running "
               "compositor's, or start Korvax from your desktop session)";
    default:
        return "cannot use the " + name + ": the Wayland client library is missing (install qt6-wayland)";
    }
}

} // namespace

DisplayCheck CheckDisplay()
{
    DisplayCheck check;
    if (!Env("QT_QPA_PLATFORM").empty()) {
        check.usable = true; // the user's choice, which Qt reports on itself
        return check;
    }
    const std::string x11 = Env("DISPLAY");
    const std::string wayland = Env("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) {
        check.problem = "no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop "
                        "session or under xvfb-run";
        return check;
    }
    const std::string x11Problem = x11.empty() ? "" : X11Problem(x11);
    const std::string waylandProblem = wayland.empty() ? "" : WaylandProblem(wayland);
    const bool x11Works = !x11.empty() && x11Problem.empty();
    const bool waylandWorks = !wayland.empty() && waylandProblem.empty();
    check.usable = x11Works || waylandWorks;
    if (x11Works && !waylandWorks)
        check.platform = "xcb";
    else if (waylandWorks && !x11Works)
        check.platform = "wayland";
    else if (!check.usable)
        check.problem = x11Problem.empty()       ? waylandProblem
                        : waylandProblem.empty() ? x11Problem
                                                 : x11Problem + "; " + waylandProblem;
    return check;
}

} // namespace wnd
