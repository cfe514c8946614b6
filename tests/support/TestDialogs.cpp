// Test dialog templates and the message recorder.
#include "tests/support/TestDialogs.h"

#include <algorithm>

namespace test {

ControlTemplate PushButton(UINT id, const char* text, CRect rect, bool isDefault)
{
    // A default button gets BS_DEFPUSHBUTTON and any other gets BS_PUSHBUTTON; both are visible
    // child tab stops.
    return {"Button", text, id,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), rect};
}

ControlTemplate Label(UINT id, const char* text, CRect rect, DWORD style)
{
    // The caller's style is added to WS_CHILD | WS_VISIBLE, so a plain label has no further bits.
    return {"Static", text, id, WS_CHILD | WS_VISIBLE | style, rect};
}

ControlTemplate Control(const char* className, UINT id, DWORD style, CRect rect, const char* text)
{
    return {className, text, id, WS_CHILD | WS_VISIBLE | style, rect};
}

void RegisterDialog(UINT id, CRect rect, std::initializer_list<ControlTemplate> controls, DWORD style,
                    const char* caption)
{
    DialogTemplate t;
    t.id = id;
    t.style = style;
    t.rect = rect;
    // A null caption is stored as an empty string.
    t.caption = caption ? caption : "";
    t.controls = controls;
    // The template is registered under `id` for dialogs created later from that id.
    wnd::RegisterDialogTemplate(t);
}

void MessageRecorder::Record(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A recorder with no filter keeps every message; otherwise it keeps only the listed ones.
    if (m_only.empty() || std::find(m_only.begin(), m_only.end(), message) != m_only.end())
        m_entries.push_back({message, wParam, lParam});
}

std::vector<UINT> MessageRecorder::Messages() const
{
    std::vector<UINT> out;
    for (const Entry& e : m_entries)
        out.push_back(e.message);
    return out;
}

std::vector<int> MessageRecorder::CommandCodes(UINT id) const
{
    std::vector<int> out;
    for (const Entry& e : m_entries)
        if (e.message == WM_COMMAND && LOWORD(static_cast<DWORD>(e.wParam)) == id)
            out.push_back(HIWORD(static_cast<DWORD>(e.wParam)));
    return out;
}

std::size_t MessageRecorder::Count(UINT message) const
{
    // Messages are counted across every kept entry.
    return static_cast<std::size_t>(std::count_if(
        m_entries.begin(), m_entries.end(), [message](const Entry& e) { return e.message == message; }));
}

} // namespace test
