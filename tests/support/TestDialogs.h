// Test dialogs in one line: templates of a few controls registered under a test's own id, and a
// recorder of the messages a window handles.
#pragma once

#include "platform/wnd/DialogTemplate.h"
#include "platform/wnd/Messages.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace test {

// Controls of a test template; each is a visible child, push buttons and combo boxes tab stops.
ControlTemplate PushButton(UINT id, const char* text, CRect rect, bool isDefault = false);
ControlTemplate Label(UINT id, const char* text, CRect rect, DWORD style = 0);
ControlTemplate Control(const char* className, UINT id, DWORD style, CRect rect, const char* text = "");

// Registers a popup dialog template of these controls: test::RegisterDialog(kId, {0, 0, 200, 100},
// {test::PushButton(IDOK, "Yes", {10, 60, 60, 80}, true)});
void RegisterDialog(UINT id, CRect rect, std::initializer_list<ControlTemplate> controls,
                    DWORD style = WS_POPUP, const char* caption = "");

// The messages a window handled, in order. A window records from its WindowProc:
//     LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override { log.Record(m, w, l); ... }
// A recorder made with a list of messages keeps only those.
class MessageRecorder
{
public:
    struct Entry
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    MessageRecorder() = default;
    explicit MessageRecorder(std::initializer_list<UINT> only) : m_only(only) {}

    void Record(UINT message, WPARAM wParam, LPARAM lParam);
    void Clear() { m_entries.clear(); }
    const std::vector<Entry>& Entries() const { return m_entries; }
    // The message ids, in order.
    std::vector<UINT> Messages() const;
    // The notification codes of the WM_COMMANDs from the control `id`, in order.
    std::vector<int> CommandCodes(UINT id) const;
    std::size_t Count(UINT message) const;

private:
    std::vector<UINT> m_only;
    std::vector<Entry> m_entries;
};

} // namespace test
