// polkit's CheckAuthorization over its own bus interface: the question for a caller known by its
// unique bus name, and the answer read from polkit's reply.
#pragma once

#include <QDBusMessage>
#include <QString>

namespace helper {

// Registers the bus types of polkit's subject and details with QtDBus; once, before the first query.
void RegisterPolkitTypes();

// CheckAuthorization(("system-bus-name", {"name": busName}), action, {}, flags, ""). With
// `interactive`, polkit may ask the user for a password through their session's agent.
QDBusMessage AuthorizationQuery(const QString& busName, const QString& action, bool interactive);

// True only for a reply whose first field (is_authorized) is true; any error or other shape is false.
bool IsAuthorized(const QDBusMessage& reply);

} // namespace helper
