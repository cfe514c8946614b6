// The scripted run: the modal hook that answers dialogs, takes the main window's picture and
// closes it, and the probe that reports the first paint.
#include "platform/wnd/ScriptedRun.h"

#include "platform/wnd/Dialog.h"
#include "platform/wnd/ModalHook.h"
#include "platform/wnd/WinApp.h"

#include <QDateTime>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace wnd {
namespace {

// Prints the wall-clock time of a widget's first paint, once.
class FirstPaintProbe : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::fprintf(stderr, "first-paint-epoch-ms=%lld\n",
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool m_reported = false;
};

struct State
{
    ScriptedRun run;
    bool failed = false;
};

State& Current()
{
    static State state;
    return state;
}

// A dialog other than the main window: its text, on one line, and its default answer.
int AnswerDialog(const ModalRequest& rq)
{
    std::string text = rq.text;
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return rq.defaultResult;
}

// The main window's modal loop is about to run: watch its first paint, and in a screenshot run
// take the picture as soon as the loop runs, then close the window.
void WatchMainWindow(CWnd* mainWnd)
{
    const ScriptedRun& run = Current().run;
    QWidget* widget = mainWnd->GetNativeWidget();
    if (!widget)
        return;
    if (run.reportFirstPaint)
        widget->installEventFilter(new FirstPaintProbe(widget));
    if (run.screenshotPath.empty())
        return;
    QTimer::singleShot(0, widget, [mainWnd, widget]() {
        const ScriptedRun& r = Current().run;
        const QImage image = widget->grab().toImage();
        if (r.encodeScreenshot && !image.save(QString::fromStdString(r.screenshotPath), "PNG")) {
            std::fprintf(stderr, "korvax: cannot write the screenshot to %s\n", r.screenshotPath.c_str());
            Current().failed = true;
        }
        static_cast<CDialog*>(mainWnd)->EndDialog(IDCANCEL);
    });
}

} // namespace

void StartScriptedRun(const ScriptedRun& run)
{
    Current() = State{run, false};
    if (!run.Active())
        return;
    SetModalHook([](const ModalRequest& rq) -> int {
        CWinApp* app = AfxGetApp();
        if (rq.window && app && rq.window == app->m_pMainWnd) {
            WatchMainWindow(rq.window);
            return kRunInteractively;
        }
        return Current().run.screenshotPath.empty() ? kRunInteractively : AnswerDialog(rq);
    });
}

bool FinishScriptedRun()
{
    if (Current().run.Active())
        SetModalHook(nullptr);
    return !Current().failed;
}

} // namespace wnd
