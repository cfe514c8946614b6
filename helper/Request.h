// One write asked of the helper, read from a bus message that is trusted for nothing but its shape.
#pragma once

#include <QString>
#include <string>

class QDBusMessage;

namespace helper {

enum class WriteKind
{
    ClockOffset,
    FanSpeed,
    FanAutomatic,
    PowerLimit
};

struct Request
{
    WriteKind kind = WriteKind::ClockOffset;
    std::string busId;      // the card, by PCI bus id
    unsigned int clock = 0; // NVML clock type (ClockOffset)
    unsigned int fan = 0;   // FanSpeed, FanAutomatic
    long long value = 0;    // offset in MHz, fan per cent, or power limit in milliwatts
};

// A method call of the helper's interface with exactly its signature and a well-formed bus id.
// False, with the reason in `why`, for anything else.
bool ParseRequest(const QDBusMessage& message, Request* request, QString* why);

// The request in a log line: "SetClockOffset 00000000:01:00.0 clock=0 offset=150".
std::string Describe(const Request& request);

} // namespace helper
