// Calls to korvax-helper: one blocking method call per write, with a bounded wait, whose answer or
// error becomes the driver status the program already knows.
#include "driver/nvml/HelperClient.h"

#include "driver/nvml/HelperProtocol.h"
#include "driver/nvml/NvmlUnits.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariant>
#include <chrono>
#include <dlfcn.h>
#include <unistd.h>

namespace nvml {
namespace {

namespace proto = helper;

// The helper may be waiting for the user to type a password in polkit's dialog (it gives polkit 25
// seconds); past this the write counts as failed rather than holding the window any longer.
constexpr int kHelperTimeoutMs = 30000;
constexpr std::chrono::seconds kNoSecondPrompt{5};

// QtDBus keeps a thread for the bus connection: once this library has used it, the library (and
// with it QtDBus) must stay loaded until the process ends, even if the program closes the driver.
void StayLoaded()
{
    static const bool pinned = [] {
        Dl_info self = {};
        return ::dladdr(reinterpret_cast<void*>(&StayLoaded), &self) && self.dli_fname &&
               ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
}

// The helper's errors as driver statuses.
NvAPI_Status FromError(const QString& name)
{
    if (name == QLatin1String(proto::kErrorNotAuthorized) ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return NVAPI_INVALID_USER_PRIVILEGE;
    if (name == QLatin1String(proto::kErrorOutOfRange) || name == QLatin1String(proto::kErrorInvalidRequest))
        return NVAPI_INVALID_ARGUMENT;
    if (name == QLatin1String(proto::kErrorUnknownCard))
        return NVAPI_NVIDIA_DEVICE_NOT_FOUND;
    if (name == QLatin1String(proto::kErrorNotSupported))
        return NVAPI_NOT_SUPPORTED;
    if (name == QLatin1String(proto::kErrorNoDriver))
        return NVAPI_LIBRARY_NOT_FOUND;
    return NVAPI_ERROR;
}

// No helper on this bus: none installed (unknown name) or one that cannot be started.
bool NoHelper(const QString& name)
{
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

std::optional<NvAPI_Status> Send(const Library& nvml, nvmlDevice_t device, const char* method,
                                 QList<QVariant> args)
{
    if (::geteuid() == 0)
        return std::nullopt;
    nvmlPciInfo_t pci = {};
    if (!nvml.nvmlDeviceGetPciInfo_v3 || nvml.nvmlDeviceGetPciInfo_v3(device, &pci) != NVML_SUCCESS)
        return std::nullopt;
    pci.busId[sizeof(pci.busId) - 1] = 0;

    StayLoaded();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(proto::kService), QLatin1String(proto::kPath),
                                       QLatin1String(proto::kInterface), QLatin1String(method));
    args.prepend(QString::fromLatin1(pci.busId));
    call.setArguments(args);
    // polkit may ask for a password; a person who has just declined is not asked again for each of
    // the remaining writes of the same Apply.
    static std::chrono::steady_clock::time_point s_declinedAt;
    static bool s_bDeclined = false;
    const auto now = std::chrono::steady_clock::now();
    call.setInteractiveAuthorizationAllowed(!s_bDeclined || now - s_declinedAt > kNoSecondPrompt);
    // Blocking without an event loop: nothing of the program runs while the write is under way.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHelperTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String(proto::kErrorNotAuthorized)) {
        s_bDeclined = true;
        s_declinedAt = std::chrono::steady_clock::now();
    }
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("i"))
        return ToStatus(static_cast<nvmlReturn_t>(reply.arguments().at(0).toInt()));
    if (reply.type() == QDBusMessage::ErrorMessage && NoHelper(reply.errorName()))
        return std::nullopt;
    return FromError(reply.errorName());
}

} // namespace

std::optional<NvAPI_Status> HelperClient::SetClockOffset(const Library& nvml, nvmlDevice_t device,
                                                         nvmlClockType_t type, int offsetMHz)
{
    return Send(nvml, device, proto::kSetClockOffset, {static_cast<uint>(type), offsetMHz});
}

std::optional<NvAPI_Status> HelperClient::SetFanSpeed(const Library& nvml, nvmlDevice_t device,
                                                      unsigned int fan, unsigned int percent)
{
    return Send(nvml, device, proto::kSetFanSpeed, {static_cast<uint>(fan), static_cast<uint>(percent)});
}

std::optional<NvAPI_Status> HelperClient::SetFanAutomatic(const Library& nvml, nvmlDevice_t device,
                                                          unsigned int fan)
{
    return Send(nvml, device, proto::kSetFanAutomatic, {static_cast<uint>(fan)});
}

std::optional<NvAPI_Status> HelperClient::SetPowerLimit(const Library& nvml, nvmlDevice_t device,
                                                        unsigned int milliWatt)
{
    return Send(nvml, device, proto::kSetPowerLimit, {static_cast<uint>(milliWatt)});
}

} // namespace nvml
