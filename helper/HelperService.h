// The helper's one bus object: each call is read, authorised by polkit for the calling bus name,
// checked against the card and carried out, with a log line; the process leaves after a quiet spell.
#pragma once

#include "helper/RequestCheck.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QTimer>
#include <functional>

namespace helper {

class HelperService : public QDBusVirtualObject
{
public:
    // `onIdle` runs when no call has come for `idleMs` milliseconds and none is in progress.
    HelperService(const QDBusConnection& bus, const nvml::Library& nvml, int idleMs,
                  std::function<void()> onIdle);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void Authorised(const QDBusMessage& call, const Request& request, bool authorised);
    void Done();

    QDBusConnection m_bus;
    RequestCheck m_check;
    QTimer m_idle;
    int m_nPending = 0; // calls waiting for polkit
    std::function<void()> m_onIdle;
};

} // namespace helper
