// The main window on a simulated card whose time is the program's own (test) clock, so the fan
// self-test at start sees the fan move; dialogs answered from a queue, write log at hand.
#pragma once

#include "platform/os/Clock.h"
#include "res/Resource.h"
#include "tests/panel/PanelFixture.h"
#include "tests/support/WndHarness.h"

#include <deque>
#include <functional>

namespace test {

class OverclockTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Questions are answered from the queue (Yes when it is empty); every text is kept.
        wnd::SetModalHook([this](const wnd::ModalRequest& r) {
            shown.push_back({r.text, r.standardMessageBox});
            if (answers.empty())
                return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        if (sim.Loaded())
            sim.Control()->setTimeSource(nullptr);
    }

    // Starts the card (its time the program's clock) and opens the main window; `arrange` may set
    // up the driver (faults) before the window starts.
    void OpenCard(const std::string& scenario, const std::function<void(const SimControlApi&)>& arrange = {})
    {
        ASSERT_EQ(sim.Start(scenario), NVAPI_OK);
        m_seen = 0;
        sim.Control()->setTimeSource(&os::Clock::NowMs);
        sim.Control()->setLoad(-1, 0);
        if (arrange)
            arrange(*sim.Control());
        dlg = std::make_unique<CKorvaxDlg>();
        ASSERT_TRUE(dlg->Create(IDD_KORVAX_DIALOG));
        dlg->ShowWindow(SW_SHOW);
    }

    // Writes since the last call (or since the card started).
    std::vector<std::string> NewWrites()
    {
        std::vector<std::string> all = sim.WriteLog();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(m_seen, all.size())),
                                       all.end());
        m_seen = all.size();
        return fresh;
    }

    void Press(int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    std::string ValueText(int row)
    {
        CString text;
        dlg->m_lblRowValue[row - 1].GetWindowText(text);
        return text.GetString();
    }

    std::deque<int> answers;

private:
    size_t m_seen = 0;
};

} // namespace test
