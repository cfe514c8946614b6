// Reading a request from its bus message: the member, the exact signature, a bus id of PCI form.
#include "helper/Request.h"

#include "driver/nvml/HelperProtocol.h"

#include <QDBusMessage>
#include <QVariant>

namespace helper {
namespace {

namespace proto = nvml::helper;

struct Method
{
    const char* member;
    const char* signature;
    WriteKind kind;
};
constexpr Method kMethods[] = {
    {proto::kSetClockOffset, "sui", WriteKind::ClockOffset},
    {proto::kSetFanSpeed, "suu", WriteKind::FanSpeed},
    {proto::kSetFanAutomatic, "su", WriteKind::FanAutomatic},
    {proto::kSetPowerLimit, "su", WriteKind::PowerLimit},
};

// NVML's bus ids read "00000000:01:00.0": hexadecimal digits, colons and a dot, within NVML's 32
// bytes. Anything else cannot name a card and is refused before it reaches NVML.
bool IsBusId(const QString& text)
{
    if (text.isEmpty() || text.size() >= 32)
        return false;
    for (QChar c : text)
        if (!(c.isDigit() || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
            return false;
    return true;
}

// The signature of the arguments as they arrived (QtDBus gives each basic bus type its own C++ type):
// 's', 'u' and 'i' for the only types the interface takes, '?' for any other.
QString Signature(const QList<QVariant>& args)
{
    QString signature;
    for (const QVariant& arg : args) {
        const int type = arg.metaType().id();
        signature += type == QMetaType::QString ? QLatin1Char('s')
                     : type == QMetaType::UInt  ? QLatin1Char('u')
                     : type == QMetaType::Int   ? QLatin1Char('i')
                                                : QLatin1Char('?');
    }
    return signature;
}

} // namespace

bool ParseRequest(const QDBusMessage& message, Request* request, QString* why)
{
    *request = Request{};
    if (message.type() != QDBusMessage::MethodCallMessage ||
        (!message.interface().isEmpty() && message.interface() != QLatin1String(proto::kInterface))) {
        *why = QStringLiteral("not a method of %1").arg(QLatin1String(proto::kInterface));
        return false;
    }
    const Method* method = nullptr;
    for (const Method& m : kMethods)
        if (message.member() == QLatin1String(m.member))
            method = &m;
    if (!method) {
        *why = QStringLiteral("no method %1").arg(message.member());
        return false;
    }
    const QList<QVariant> args = message.arguments();
    const QString signature = Signature(args);
    if (signature != QLatin1String(method->signature)) {
        *why = QStringLiteral("%1 takes (%2), not (%3)")
                   .arg(message.member(), QLatin1String(method->signature), signature);
        return false;
    }
    const QString busId = args[0].toString();
    if (!IsBusId(busId)) {
        *why = QStringLiteral("not a PCI bus id");
        return false;
    }
    request->kind = method->kind;
    request->busId = busId.toStdString();
    switch (method->kind) {
    case WriteKind::ClockOffset:
        request->clock = args[1].toUInt();
        request->value = args[2].toInt();
        break;
    case WriteKind::FanSpeed:
        request->fan = args[1].toUInt();
        request->value = args[2].toUInt();
        break;
    case WriteKind::FanAutomatic:
        request->fan = args[1].toUInt();
        break;
    case WriteKind::PowerLimit:
        request->value = args[1].toUInt();
        break;
    }
    return true;
}

std::string Describe(const Request& r)
{
    const std::string card = " " + r.busId;
    switch (r.kind) {
    case WriteKind::ClockOffset:
        return proto::kSetClockOffset + card + " clock=" + std::to_string(r.clock) +
               " offset=" + std::to_string(r.value);
    case WriteKind::FanSpeed:
        return proto::kSetFanSpeed + card + " fan=" + std::to_string(r.fan) +
               " speed=" + std::to_string(r.value);
    case WriteKind::FanAutomatic:
        return proto::kSetFanAutomatic + card + " fan=" + std::to_string(r.fan);
    case WriteKind::PowerLimit:
        return proto::kSetPowerLimit + card + " limit=" + std::to_string(r.value);
    }
    return {};
}

} // namespace helper
