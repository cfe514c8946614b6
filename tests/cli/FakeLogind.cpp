// korvax-test-logind: a stand-in for logind on a private system bus. It owns org.freedesktop.login1,
// prints "ready", and for every line "sleep" on standard input announces a suspend and the resume
// after it: PrepareForSleep(true), then PrepareForSleep(false). It ends with its input.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
void Announce(QDBusConnection& bus, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                     "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << sleeping;
    bus.send(signal);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.registerService("org.freedesktop.login1")) {
        std::fprintf(stderr, "korvax-test-logind: no system bus, or the name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        line[n] = '\0';
        for (const char* p = line; (p = std::strstr(p, "sleep")) != nullptr; p += 5) {
            Announce(bus, true);
            Announce(bus, false);
        }
        bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId")); // flushes the signals
        std::printf("announced\n");
        std::fflush(stdout);
    });
    return app.exec();
}
