// The pop-up list of a combo box: one row per item inside a one-pixel frame, the highlighted one in
// the selection colours; the pointer highlights, a release on a row selects it and closes the list.
#pragma once

#include "platform/wnd/ComboBox.h"

class ComboList : public CWnd
{
public:
    explicit ComboList(HWND combo) : m_hCombo(combo) {}

    static constexpr int kFrame = 1;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CComboBox* Combo() const { return dynamic_cast<CComboBox*>(FromHandle(m_hCombo)); }

    static int RowAt(const CComboBox* combo, int y);

    void Paint(CComboBox* combo);

    HWND m_hCombo;
};
