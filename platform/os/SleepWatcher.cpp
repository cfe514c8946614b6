// The system bus side of SleepWatcher: a match on logind's PrepareForSleep signal.
#include "platform/os/SleepWatcher.h"

#include <QDBusConnection>
#include <QObject>

namespace os {
namespace {
constexpr char kLogindService[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";
constexpr char kPrepareForSleep[] = "PrepareForSleep";
} // namespace

class SleepWatcher::Listener : public QObject
{
    Q_OBJECT
public:
    explicit Listener(std::function<void()> onResume) : m_onResume(std::move(onResume)) {}

public slots:
    // true before the machine sleeps, false after it woke up.
    void prepareForSleep(bool sleeping)
    {
        if (!sleeping && m_onResume)
            m_onResume();
    }

private:
    std::function<void()> m_onResume;
};

SleepWatcher::SleepWatcher(std::function<void()> onResume)
    : m_pListener(std::make_unique<Listener>(std::move(onResume)))
{
}

SleepWatcher::~SleepWatcher() = default;

bool SleepWatcher::Start()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    return bus.connect(kLogindService, kLogindPath, kLogindManager, kPrepareForSleep, m_pListener.get(),
                       SLOT(prepareForSleep(bool)));
}

} // namespace os

#include "SleepWatcher.moc"
