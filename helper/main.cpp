// korvax-helper: the root service the system bus starts on demand to carry out the NVML driver's
// writes for callers polkit authorises. It takes no arguments; NVML is found as the driver finds it.
#include "driver/nvml/HelperProtocol.h"
#include "helper/HelperService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr const char* kNvmlLibrary = "libnvidia-ml.so.1";
// The helper leaves this long after its last call; the next call starts it again.
constexpr int kIdleExitMs = 30000;

int IdleMs()
{
    // The bus starts the helper with an environment its configuration gives, never the caller's:
    // a test bus shortens the idle time through it.
    const char* env = std::getenv("KORVAX_HELPER_IDLE_MS");
    const int ms = env ? std::atoi(env) : 0;
    return ms > 0 ? ms : kIdleExitMs;
}

} // namespace

int main(int argc, char** argv)
{
    namespace proto = nvml::helper;
    ::openlog("korvax-helper", LOG_PID | LOG_PERROR, LOG_DAEMON);
    QCoreApplication app(argc, argv);
    if (::geteuid() != 0) {
        syslog(LOG_ERR, "must run as root (the system bus starts it)");
        return 1;
    }
    nvml::Library nvml;
    const char* path = std::getenv("KORVAX_NVML");
    if (!nvml.Open(path && *path ? path : kNvmlLibrary) || nvml.nvmlInit_v2() != NVML_SUCCESS) {
        syslog(LOG_ERR, "NVML could not be started; every write is refused");
        nvml.Close();
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        syslog(LOG_ERR, "no system bus: %s", qPrintable(bus.lastError().message()));
        return 1;
    }
    helper::HelperService service(bus, nvml, IdleMs(), [&bus] {
        // Giving the name up first sends the next caller to a fresh helper rather than to one leaving.
        bus.unregisterService(QLatin1String(proto::kService));
        QCoreApplication::quit();
    });
    if (!bus.registerVirtualObject(QLatin1String(proto::kPath), &service) ||
        !bus.registerService(QLatin1String(proto::kService))) {
        syslog(LOG_ERR, "could not take %s on the system bus", proto::kService);
        return 1;
    }
    const int code = app.exec();
    if (nvml.IsOpen() && nvml.nvmlShutdown)
        nvml.nvmlShutdown();
    return code;
}
