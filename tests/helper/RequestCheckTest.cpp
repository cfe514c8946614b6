// The helper's judgement of requests, on the NVML test double: what a caller may send, what the card
// allows, and what reaches NVML. Nothing a request carries is trusted, so each row is a message as
// it could arrive from any local user.
#include "helper/RequestCheck.h"
#include "driver/nvml/HelperProtocol.h"
#include "tests/driver/NvmlDouble.h"

#include <QDBusMessage>
#include <gtest/gtest.h>

namespace {

namespace proto = nvml::helper;

constexpr const char* kCard0 = "00000000:01:00.0";
constexpr const char* kCard1 = "00000000:02:00.0";

QDBusMessage Call(const char* member, const QList<QVariant>& args, const char* interface = proto::kInterface)
{
    QDBusMessage m =
        QDBusMessage::createMethodCall(QLatin1String(proto::kService), QLatin1String(proto::kPath),
                                       QLatin1String(interface), QLatin1String(member));
    m.setArguments(args);
    return m;
}

class RequestCheckTest : public ::testing::Test
{
protected:
    // The double with `scenario`, started afresh (it reads its scenario at its first start).
    void Start(const std::string& scenario, int level = 555)
    {
        if (nvml.IsOpen())
            nvml.nvmlShutdown();
        double_.Use(scenario, level);
        ASSERT_TRUE(nvml.Open(test::NvmlDoublePath(level)));
        ASSERT_EQ(nvml.nvmlInit_v2(), NVML_SUCCESS);
    }
    ~RequestCheckTest() override
    {
        if (nvml.IsOpen())
            nvml.nvmlShutdown();
    }

    // What the helper answers: "error-name" for a refusal, else "ok <NVML result>" after the write.
    std::string Judge(const QDBusMessage& message)
    {
        helper::Request request;
        QString why;
        if (!helper::ParseRequest(message, &request, &why))
            return proto::kErrorInvalidRequest;
        helper::RequestCheck check(nvml);
        const helper::Verdict verdict = check.Check(request);
        if (!verdict.Ok())
            return verdict.error;
        return "ok " + std::to_string(check.Carry(request, verdict.device));
    }

    test::NvmlDouble double_;
    nvml::Library nvml;
};

struct Row
{
    const char* name;
    QDBusMessage message;
    std::string answer; // the error name, or "ok 0"
    const char* write;  // the double's log line it must leave, or nullptr for none
};

// The double's default card, twice, with two fans: graphics offset -1000..1000, memory -2000..6000,
// fans 30..100 %, power 100..220 W.
constexpr const char* kTwoCards = "card\nfans 2 30 30 100\ncopies 1\n";

TEST_F(RequestCheckTest, RefusesWhatLiesOutsideTheCardsOwnLimits)
{
    const uint gfx = NVML_CLOCK_GRAPHICS, mem = NVML_CLOCK_MEM;
    const std::string ok = "ok 0";
    const Row rows[] = {
        {"graphics offset inside", Call(proto::kSetClockOffset, {kCard0, gfx, 150}), ok,
         "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=150 -> 0"},
        {"graphics offset at the top edge", Call(proto::kSetClockOffset, {kCard0, gfx, 1000}), ok,
         "offset=1000 -> 0"},
        {"graphics offset at the bottom edge", Call(proto::kSetClockOffset, {kCard0, gfx, -1000}), ok,
         "offset=-1000 -> 0"},
        {"graphics offset beyond", Call(proto::kSetClockOffset, {kCard0, gfx, 1001}), proto::kErrorOutOfRange,
         nullptr},
        {"memory offset beyond graphics' range but inside its own",
         Call(proto::kSetClockOffset, {kCard1, mem, 6000}), ok,
         "nvmlDeviceSetClockOffsets gpu=1 ver=1 type=2 pstate=0 offset=6000 -> 0"},
        {"memory offset below", Call(proto::kSetClockOffset, {kCard0, mem, -2001}), proto::kErrorOutOfRange,
         nullptr},
        {"offset of the processor clock", Call(proto::kSetClockOffset, {kCard0, uint(NVML_CLOCK_SM), 10}),
         proto::kErrorInvalidRequest, nullptr},
        {"fan level inside", Call(proto::kSetFanSpeed, {kCard0, 1u, 70u}), ok,
         "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=1 speed=70 -> 0"},
        {"fan level at the card's minimum", Call(proto::kSetFanSpeed, {kCard0, 0u, 30u}), ok,
         "speed=30 -> 0"},
        {"fan level below the card's minimum", Call(proto::kSetFanSpeed, {kCard0, 0u, 29u}),
         proto::kErrorOutOfRange, nullptr},
        {"fan level above 100", Call(proto::kSetFanSpeed, {kCard0, 0u, 101u}), proto::kErrorOutOfRange,
         nullptr},
        {"a third fan on a two-fan card", Call(proto::kSetFanSpeed, {kCard0, 2u, 50u}),
         proto::kErrorOutOfRange, nullptr},
        {"fan back to automatic", Call(proto::kSetFanAutomatic, {kCard0, 1u}), ok,
         "nvmlDeviceSetDefaultFanSpeed_v2 gpu=0 fan=1 -> 0"},
        {"automatic for a fan the card lacks", Call(proto::kSetFanAutomatic, {kCard0, 7u}),
         proto::kErrorOutOfRange, nullptr},
        {"power limit at the top", Call(proto::kSetPowerLimit, {kCard0, 220000u}), ok,
         "nvmlDeviceSetPowerManagementLimit gpu=0 limit=220000 -> 0"},
        {"power limit above", Call(proto::kSetPowerLimit, {kCard0, 220001u}), proto::kErrorOutOfRange,
         nullptr},
        {"power limit below", Call(proto::kSetPowerLimit, {kCard0, 99999u}), proto::kErrorOutOfRange,
         nullptr},
        {"unknown bus id", Call(proto::kSetPowerLimit, {"00000000:09:00.0", 150000u}),
         proto::kErrorUnknownCard, nullptr},
        {"a path for a bus id", Call(proto::kSetPowerLimit, {"/usr/lib/x.so", 150000u}),
         proto::kErrorInvalidRequest, nullptr},
        {"an empty bus id", Call(proto::kSetPowerLimit, {"", 150000u}), proto::kErrorInvalidRequest, nullptr},
        {"a request naming another user", Call(proto::kSetPowerLimit, {kCard0, 150000u, 1000u}),
         proto::kErrorInvalidRequest, nullptr},
        {"offset as text", Call(proto::kSetClockOffset, {kCard0, gfx, "150"}), proto::kErrorInvalidRequest,
         nullptr},
        {"negative fan level in a signed field", Call(proto::kSetFanSpeed, {kCard0, 0u, -1}),
         proto::kErrorInvalidRequest, nullptr},
        {"no arguments", Call(proto::kSetPowerLimit, {}), proto::kErrorInvalidRequest, nullptr},
        {"a method the helper does not offer", Call("CallNvml", {"nvmlDeviceSetGpuLockedClocks", kCard0}),
         proto::kErrorInvalidRequest, nullptr},
        {"another interface", Call(proto::kSetPowerLimit, {kCard0, 150000u}, "org.korvax.Other"),
         proto::kErrorInvalidRequest, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start(kTwoCards);
        EXPECT_EQ(Judge(row.message), row.answer);
        const std::vector<std::string> writes = double_.Writes();
        if (row.write) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_NE(writes[0].find(row.write), std::string::npos) << writes[0];
        } else {
            EXPECT_TRUE(writes.empty()) << writes[0];
        }
    }
}

// A signal or an error is never a request, whatever it carries.
TEST_F(RequestCheckTest, OnlyMethodCallsAreRequests)
{
    Start(kTwoCards);
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(proto::kPath), QLatin1String(proto::kInterface), QLatin1String(proto::kSetPowerLimit));
    signal << QString::fromLatin1(kCard0) << 150000u;
    EXPECT_EQ(Judge(signal), proto::kErrorInvalidRequest);
    EXPECT_TRUE(double_.Writes().empty());
}

// Older drivers: the offset range comes from the VF-offset functions, and the write goes through them.
TEST_F(RequestCheckTest, OlderDriversAreCheckedAgainstTheirVfOffsetRange)
{
    Start("card\ngfx-offset 0 -200 300 1\n", 550);
    EXPECT_EQ(Judge(Call(proto::kSetClockOffset, {kCard0, uint(NVML_CLOCK_GRAPHICS), 301})),
              proto::kErrorOutOfRange);
    EXPECT_EQ(Judge(Call(proto::kSetClockOffset, {kCard0, uint(NVML_CLOCK_GRAPHICS), 300})), "ok 0");
    ASSERT_EQ(double_.Writes().size(), 1u);
    EXPECT_EQ(double_.Writes()[0], "nvmlDeviceSetGpcClkVfOffset gpu=0 offset=300 -> 0");

    // A driver with no offset functions at all has no range: nothing may be set.
    Start("card\n", 510);
    EXPECT_EQ(Judge(Call(proto::kSetClockOffset, {kCard0, uint(NVML_CLOCK_GRAPHICS), 0})),
              proto::kErrorNotSupported);
}

// The card's answer passes through: a driver that refuses the write is not overruled.
TEST_F(RequestCheckTest, TheCardsOwnRefusalIsTheAnswer)
{
    Start("refuse-writes\ncard\n");
    EXPECT_EQ(Judge(Call(proto::kSetPowerLimit, {kCard0, 150000u})),
              "ok " + std::to_string(NVML_ERROR_NO_PERMISSION));
}

TEST_F(RequestCheckTest, WithoutNvmlEveryRequestIsRefused)
{
    helper::Request request;
    QString why;
    ASSERT_TRUE(helper::ParseRequest(Call(proto::kSetPowerLimit, {kCard0, 150000u}), &request, &why));
    nvml::Library closed;
    EXPECT_STREQ(helper::RequestCheck(closed).Check(request).error, proto::kErrorNoDriver);
}

} // namespace
