// A run of the whole program with nobody at the screen, for checks and benchmarks: once the
// application's main window runs, it is written to a PNG file and closed; every other dialog is
// answered with its default button and its text goes to standard error. Works through the modal
// hook, so the application's own code knows nothing of it.
#pragma once

#include <string>

namespace wnd {

struct ScriptedRun
{
    std::string screenshotPath;    // write the main window here and close it; empty: run as usual
    bool encodeScreenshot = true;  // false: render the picture but write no file (start-up benchmarks)
    bool reportFirstPaint = false; // "first-paint-epoch-ms=<ms since the epoch>" on stderr, once

    bool Active() const { return !screenshotPath.empty() || reportFirstPaint; }
};

// Installs the run's modal hook when it has anything to do; call before the application starts.
void StartScriptedRun(const ScriptedRun& run);
// Removes the hook. Returns false when the screenshot could not be written.
bool FinishScriptedRun();

} // namespace wnd
