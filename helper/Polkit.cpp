// polkit's Authority interface, marshalled by hand: the subject is a (sa{sv}) structure and the
// result a (bba{ss}) one, which QtDBus reaches through registered types.
#include "helper/Polkit.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>
#include <QVariant>

namespace helper {
namespace {

// polkit's CheckAuthorization flag allowing it to interact with the user; 0 asks it to answer only
// from authorisations already held.
constexpr quint32 kAllowUserInteraction = 1;

// polkit's subject as a kind string plus a map of details; the query here always uses
// "system-bus-name" with a "name" key.
struct PolkitSubject
{
    QString kind;
    QVariantMap details;
};

using PolkitDetails = QMap<QString, QString>;

// Wrapping both fields in one structure makes the value marshal as (sa{sv}) rather than as two
// loose arguments; registration with QtDBus needs this and the matching operator>>.
QDBusArgument& operator<<(QDBusArgument& arg, const PolkitSubject& subject)
{
    arg.beginStructure();
    arg << subject.kind << subject.details;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PolkitSubject& subject)
{
    arg.beginStructure();
    arg >> subject.kind >> subject.details;
    arg.endStructure();
    return arg;
}

} // namespace
} // namespace helper

// These declarations let QVariant::fromValue hold the types; RegisterPolkitTypes then gives QtDBus
// their bus signatures.
Q_DECLARE_METATYPE(helper::PolkitSubject)
Q_DECLARE_METATYPE(helper::PolkitDetails)

namespace helper {

void RegisterPolkitTypes()
{
    qDBusRegisterMetaType<PolkitSubject>();
    qDBusRegisterMetaType<PolkitDetails>();
}

QDBusMessage AuthorizationQuery(const QString& busName, const QString& action, bool interactive)
{
    QDBusMessage query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    // polkit resolves the process behind the unique bus name itself, so the request cannot name
    // some other subject.
    PolkitSubject subject{QStringLiteral("system-bus-name"), {{QStringLiteral("name"), busName}}};
    query << QVariant::fromValue(subject) << action << QVariant::fromValue(PolkitDetails{})
          << quint32(interactive ? kAllowUserInteraction : 0) << QString();
    return query;
}

bool IsAuthorized(const QDBusMessage& reply)
{
    // Error replies, the timeout included, and any unexpected shape are refused before anything is
    // read from the argument.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("(bba{ss})"))
        return false;
    const QDBusArgument result = reply.arguments().at(0).value<QDBusArgument>();
    bool authorized = false, challenge = false;
    PolkitDetails details;
    result.beginStructure();
    // The challenge flag and details are read only to walk the structure; the answer depends on
    // the first field alone.
    result >> authorized >> challenge >> details;
    result.endStructure();
    return authorized;
}

} // namespace helper
