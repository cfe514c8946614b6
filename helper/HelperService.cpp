// Serving the helper's interface. polkit is asked asynchronously, so a password prompt for one
// caller never holds up another; the caller's uid for the log comes from the bus, never the request.
#include "helper/HelperService.h"

#include "driver/nvml/HelperProtocol.h"
#include "helper/Polkit.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <syslog.h>

namespace helper {
namespace {

namespace proto = nvml::helper;

// polkit may wait for the user to type a password in their agent's dialog; the driver waits a
// little longer than this for the helper, so a late answer never writes after the caller gave up.
constexpr int kPolkitTimeoutMs = 25000;

// The uid is the bus daemon's answer for the sender's unique name, never a value from the request;
// when the daemon cannot say (for instance the caller has already left the bus), the log shows
// 4294967295, which is -1 as unsigned.
unsigned int CallerUid(const QDBusConnection& bus, const QDBusMessage& call)
{
    const QDBusReply<uint> uid = bus.interface()->serviceUid(call.service());
    return uid.isValid() ? uid.value() : static_cast<unsigned int>(-1);
}

} // namespace

HelperService::HelperService(const QDBusConnection& bus, const nvml::Library& nvml, int idleMs,
                             std::function<void()> onIdle)
    : m_bus(bus), m_check(nvml), m_onIdle(std::move(onIdle))
{
    // Must happen before the first AuthorizationQuery, which wraps polkit's structures in
    // QVariants that QtDBus can only marshal once the types are registered.
    RegisterPolkitTypes();
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    // The timer is single-shot and restarted by every incoming message and every finished call, so
    // it fires only after idleMs of quiet; if a call still waits for polkit at that moment nothing
    // happens, and Done restarts the countdown once it ends.
    QObject::connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_nPending == 0 && m_onIdle)
            m_onIdle();
    });
    m_idle.start();
}

// The path is ignored: the same interface is described wherever this object is registered.
QString HelperService::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"%1\">"
                          "<method name=\"%2\"><arg name=\"busId\" type=\"s\" direction=\"in\"/>"
                          "<arg name=\"clockType\" type=\"u\" direction=\"in\"/>"
                          "<arg name=\"offsetMHz\" type=\"i\" direction=\"in\"/>"
                          "<arg name=\"result\" type=\"i\" direction=\"out\"/></method>"
                          "<method name=\"%3\"><arg name=\"busId\" type=\"s\" direction=\"in\"/>"
                          "<arg name=\"fan\" type=\"u\" direction=\"in\"/>"
                          "<arg name=\"percent\" type=\"u\" direction=\"in\"/>"
                          "<arg name=\"result\" type=\"i\" direction=\"out\"/></method>"
                          "<method name=\"%4\"><arg name=\"busId\" type=\"s\" direction=\"in\"/>"
                          "<arg name=\"fan\" type=\"u\" direction=\"in\"/>"
                          "<arg name=\"result\" type=\"i\" direction=\"out\"/></method>"
                          "<method name=\"%5\"><arg name=\"busId\" type=\"s\" direction=\"in\"/>"
                          "<arg name=\"milliWatt\" type=\"u\" direction=\"in\"/>"
                          "<arg name=\"result\" type=\"i\" direction=\"out\"/></method>"
                          "</interface>")
        .arg(QLatin1String(proto::kInterface), QLatin1String(proto::kSetClockOffset),
             QLatin1String(proto::kSetFanSpeed), QLatin1String(proto::kSetFanAutomatic),
             QLatin1String(proto::kSetPowerLimit));
}

bool HelperService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    // The bus's standard interfaces are QtDBus's to answer.
    if (message.interface().startsWith(QLatin1String("org.freedesktop.DBus.")))
        return false;
    // Restarting before parsing means even a malformed call postpones the exit.
    m_idle.start();
    Request request;
    QString why;
    if (!ParseRequest(message, &request, &why)) {
        syslog(LOG_WARNING, "refused a malformed request from %s: %s", qPrintable(message.service()),
               qPrintable(why));
        m_bus.send(message.createErrorReply(QLatin1String(proto::kErrorInvalidRequest), why));
        return true;
    }
    // Stops QtDBus from sending an automatic empty reply when this returns; the real reply or
    // error goes out later from Authorised.
    message.setDelayedReply(true);
    // Counted before the query is sent, so an idle timeout during polkit's wait cannot end the
    // process.
    ++m_nPending;
    const QDBusPendingCall pending =
        m_bus.asyncCall(AuthorizationQuery(message.service(), QLatin1String(proto::kAction),
                                           message.isInteractiveAuthorizationAllowed()),
                        kPolkitTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    // The message and request are captured by value because the originals live only for this call;
    // the watcher is parented to the service and freed with deleteLater. Authorised runs before
    // Done, so the idle countdown restarts only after the reply has been sent.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, message, request](auto* w) {
        w->deleteLater();
        Authorised(message, request, IsAuthorized(w->reply()));
        Done();
    });
    return true;
}

void HelperService::Authorised(const QDBusMessage& call, const Request& request, bool authorised)
{
    // Refusals come in order: polkit first, then the card's limits, then the write. Only a write
    // that reaches NVML gets a normal reply, carrying its nvmlReturn_t as an int, so an NVML
    // failure still arrives as a reply rather than a bus error.
    const unsigned int uid = CallerUid(m_bus, call);
    const std::string what = Describe(request);
    if (!authorised) {
        syslog(LOG_WARNING, "uid %u not authorised: %s", uid, what.c_str());
        m_bus.send(call.createErrorReply(
            QLatin1String(proto::kErrorNotAuthorized),
            QStringLiteral("polkit did not authorise %1").arg(QLatin1String(proto::kAction))));
        return;
    }
    const Verdict verdict = m_check.Check(request);
    if (!verdict.Ok()) {
        syslog(LOG_WARNING, "uid %u refused: %s: %s", uid, what.c_str(), verdict.why.c_str());
        m_bus.send(call.createErrorReply(QLatin1String(verdict.error), QString::fromStdString(verdict.why)));
        return;
    }
    const nvmlReturn_t result = m_check.Carry(request, verdict.device);
    syslog(LOG_NOTICE, "uid %u set %s -> %d", uid, what.c_str(), static_cast<int>(result));
    m_bus.send(call.createReply(static_cast<int>(result)));
}

void HelperService::Done()
{
    // Pairs with the increment in handleMessage; each watcher's finished handler calls this once.
    --m_nPending;
    m_idle.start();
}

} // namespace helper
