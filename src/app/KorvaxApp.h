// CKorvaxApp: starts the program, guards against a second running copy and runs the main window
// as a modal dialog; when it closes, the program ends.
#pragma once

#include "platform/wnd/WinApp.h"

class CKorvaxApp : public CWinApp
{
public:
    CKorvaxApp();
    ~CKorvaxApp() override;

    BOOL InitInstance() override;

private:
    // Asks the message dialog; true for Yes.
    static bool Ask(const char* text);

    // The single-instance marker, held for as long as the application object lives (the whole
    // process for the program's one object).
    HANDLE m_hInstanceMutex = nullptr;
};

// Name of the single-instance marker shared by all running copies.
constexpr const char* kInstanceMutexName = "Korvax mutex";
