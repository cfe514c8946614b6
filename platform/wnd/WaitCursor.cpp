// The busy pointer as Qt's application-wide override cursor.
#include "platform/wnd/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

CWaitCursor::CWaitCursor()
{
    if (!QGuiApplication::instance())
        return;
    // Qt hands the new pointer to the window system at once (no event loop turn needed, and none
    // is run here: the caller is about to block, and nothing may re-enter it).
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CWaitCursor::~CWaitCursor()
{
    if (!QGuiApplication::instance())
        return;
    QGuiApplication::restoreOverrideCursor();
}

bool CWaitCursor::IsShowing()
{
    const QCursor* cursor = QGuiApplication::instance() ? QGuiApplication::overrideCursor() : nullptr;
    return cursor && cursor->shape() == Qt::WaitCursor;
}
