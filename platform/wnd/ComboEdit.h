// The edit field of a CBS_DROPDOWN combo box: a one-line text field with a caret and a selection.
// It finds its combo box through its parent handle, so it keeps working after the combo box's
// window has been subclassed by another object.
#pragma once

#include "platform/wnd/ComboBox.h"

#include <algorithm>

class ComboEdit : public CWnd
{
public:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD GetSel() const;
    void SetSel(int start, int end);

private:
    CComboBox* Combo() const { return dynamic_cast<CComboBox*>(GetParent()); }

    int SelStart() const { return std::min(m_nAnchor, m_nCaret); }
    int SelEnd() const { return std::max(m_nAnchor, m_nCaret); }

    void EditKey(UINT vk);

    // Replaces the selection by `with`; the caret follows the inserted text.
    void Replace(const char* with);

    // The caret position nearest to a client x coordinate.
    int CharAt(int x);

    void Paint();

    static constexpr int kTextLeft = 1;
    int m_nAnchor = 0; // the selection runs from the anchor to the caret
    int m_nCaret = 0;
    int m_nScroll = 0; // pixels of text scrolled out at the left
};
