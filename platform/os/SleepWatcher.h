// Resume from suspend, as logind announces it on the system bus (PrepareForSleep(false)): the
// program sends its settings again, since a card loses them while the machine sleeps.
#pragma once

#include <functional>
#include <memory>

namespace os {

class SleepWatcher
{
public:
    explicit SleepWatcher(std::function<void()> onResume);
    ~SleepWatcher();
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

    // Connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the standard socket) and listens
    // for logind's announcement; false when there is no bus (the program then never hears of a
    // resume). The callback runs from the event loop, once per resume.
    bool Start();

private:
    class Listener;
    std::unique_ptr<Listener> m_pListener;
};

} // namespace os
