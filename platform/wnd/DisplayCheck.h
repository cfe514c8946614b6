// Before the application object exists: which desktop display the program can open. Qt ends the
// process with an abort (and a core dump) when its platform cannot start, so the program looks
// first, the way Qt's own platform plugins will: it connects to the X server named by DISPLAY and
// to the Wayland compositor named by WAYLAND_DISPLAY, and looks for the plugin each one needs.
#pragma once

#include <memory>
#include <string>

namespace wnd {

struct DisplayCheck
{
    // The Qt platform to use ("xcb" or "wayland"), empty to let Qt choose (both work, or the
    // user chose one with QT_QPA_PLATFORM).
    std::string platform;
    // Whether any display can be used; when none can, `problem` is one line for the user naming
    // the display that could not be opened and what to install or set.
    bool usable = false;
    std::string problem;
    // The display connection the check made, held until the application has opened its own.
    std::shared_ptr<void> connection;
};

DisplayCheck CheckDisplay();

} // namespace wnd
