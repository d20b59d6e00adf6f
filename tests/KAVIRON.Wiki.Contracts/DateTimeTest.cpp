/*
 * Checks how DateTime reads and writes its text forms, which instant each kind stands for, and
 * which years it accepts. Text goes through Parse and comes back through ToText, with fractions
 * down to 100 nanoseconds. Tests that depend on local time use the DateTimeText fixture, which
 * switches the process to Europe/Berlin before each test and back afterwards; their expected
 * offsets hold only there. The remaining tests use UTC or unspecified times and give the same
 * result in any zone.
 */
#include "ContractsTestSupport.h"

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using KAVIRON::Wiki::Contracts::DateTime;
using KAVIRON::Wiki::Contracts::DateTimeKind;
using KAVIRON::Wiki::Contracts::Ticks;
using namespace std::chrono;

namespace {

// Builds an instant from calendar fields read as UTC. The date must exist, while hours, minutes
// and seconds are simply added and not checked. In DateTime::Utc(Utc(...)) the inner call is this
// helper and the outer one the factory under test.
sys_time<Ticks> Utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    const auto date = sys_days{year{y} / month{mo} / day{d}};
    return sys_time<Ticks>{date.time_since_epoch() + hours{h} + minutes{mi} + seconds{s}};
}

// GoogleTest wants one fixture class per suite name, so the plain TESTs of this file go by other
// suite names.
class DateTimeText : public ContractsTests::InBerlin {};

} // namespace

// The fraction is as long as it needs to be: 500 ms gives .5, one tick gives .0000001 and a whole
// second gives none. Z is written for UTC, and nothing for an unspecified time.
TEST(DateTimeForms, WrittenFormByKindReadsBackEqual) {
    const struct {
        DateTime time;
        const char* text;
    } cases[] = {
        {DateTime(), "0001-01-01T00:00:00"},
        {DateTime::Utc(Utc(2024, 5, 1, 12, 0)), "2024-05-01T12:00:00Z"},
        {DateTime::Utc(Utc(2024, 5, 1, 12, 0) + milliseconds{500}), "2024-05-01T12:00:00.5Z"},
        {DateTime::Utc(Utc(2024, 5, 1, 12, 0) + Ticks{1}), "2024-05-01T12:00:00.0000001Z"},
        {DateTime::Unspecified(local_time<Ticks>{local_days{year{10000} / 1 / 1}.time_since_epoch()} -
                               Ticks{1}),
         "9999-12-31T23:59:59.9999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.ToText(), c.text);
        EXPECT_EQ(DateTime::Parse(c.text), c.time) << c.text;
    }
}

TEST_F(DateTimeText, ReadingForms) {
    // An absent written form means that Parse must refuse the text. Up to 16 fraction digits are
    // read and those after the seventh are cut, not rounded, so .9999999999 stays within its
    // second; 17 digits are refused. Offsets reach to 14:00. For example, 12:00+05:00 is 07:00 UTC
    // and so 09:00+02:00 in a Berlin summer.
    const struct {
        const char* text;
        std::optional<std::string> written;
    } cases[] = {
        {"2024-05-01", "2024-05-01T00:00:00"},
        {"2024-05-01T12:00", "2024-05-01T12:00:00"},
        {"2024-05-01T12:00Z", "2024-05-01T12:00:00Z"},
        {"2024-05-01T12:00:07.1", "2024-05-01T12:00:07.1"},
        {"2024-05-01T12:00:00.1234567890123456Z", "2024-05-01T12:00:00.1234567Z"},
        {"2024-05-01T12:00:00.9999999999Z", "2024-05-01T12:00:00.9999999Z"},
        {"2024-02-29T00:00:00", "2024-02-29T00:00:00"},
        // An offset converts to the machine's local time, whatever offset it had.
        {"2024-05-01T12:00:00+05:00", "2024-05-01T09:00:00+02:00"},
        {"2024-01-15T12:00:00-05:00", "2024-01-15T18:00:00+01:00"},
        {"2024-05-01T12:00:00+00:00", "2024-05-01T14:00:00+02:00"},
        {"2024-05-01T12:00:00+14:00", "2024-05-01T00:00:00+02:00"},
        // In the gap of the spring change the instant decides.
        {"2024-03-31T02:30:00+01:00", "2024-03-31T03:30:00+02:00"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},

        {"2024-05-01T12:00:00.12345678901234567Z", std::nullopt},
        {"2024-05-01T12:00:00.Z", std::nullopt},
        {"2024-05-01T12:00:60", std::nullopt},
        {"2024-05-01T24:00", std::nullopt},
        {"2024-05-01T12", std::nullopt},
        {"2024-05-01T12:00:00+02", std::nullopt},
        {"2024-05-01T12:00:00+0200", std::nullopt},
        {"2024-05-01T12:00:00+14:01", std::nullopt},
        {"2024-05-01T12:00:00+02:60", std::nullopt},
        {"2024-05-01Z", std::nullopt},
        {"2024-05-01t12:00", std::nullopt},
        {"2024-05-01T12:00:00z", std::nullopt},
        {"2024-05-01 12:00", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"0000-12-31", std::nullopt},
        {"24-05-01", std::nullopt},
        {"2024-05-01T12:00:00Z ", std::nullopt},
        {"", std::nullopt},
        // Local times that fall outside the years 1 to 9999.
        {"9999-12-31T23:00:00-05:00", std::nullopt},
        {"0001-01-01T00:00:00+01:00", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto time = DateTime::Parse(c.text);
        // A refused text shows as "(none)" instead of being dereferenced. The message in the other
        // branch is built only on failure, when a time is present.
        if (c.written)
            EXPECT_EQ(time ? time->ToText() : "(none)", *c.written) << c.text;
        else
            EXPECT_FALSE(time) << c.text << " gave " << time->ToText();
    }
}

TEST_F(DateTimeText, KindAndInstantOfEachTag) {
    const auto utc = DateTime::Parse("2024-05-01T12:00:00Z");
    EXPECT_EQ(utc->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(utc->Instant(), Utc(2024, 5, 1, 12, 0));

    const auto local = DateTime::Parse("2024-05-01T12:00:00+05:00");
    EXPECT_EQ(local->Kind(), DateTimeKind::Local);
    // 12:00 less the five hours is 07:00 UTC. The +05:00 itself is not kept: the offset is
    // Berlin's two hours.
    EXPECT_EQ(local->Instant(), Utc(2024, 5, 1, 7, 0)) << "same instant, now as a local time";
    EXPECT_EQ(local->Offset(), hours{2});

    const auto unspecified = DateTime::Parse("2024-05-01T12:00:00");
    EXPECT_EQ(unspecified->Kind(), DateTimeKind::Unspecified);
    // Without Z or an offset no instant can be told, so both calls return an empty optional.
    EXPECT_FALSE(unspecified->Instant());
    EXPECT_FALSE(unspecified->Offset());
}

// At 03:00 CEST on 27 October 2024 the clocks go back to 02:00 CET: every reading from 02:00 to 02:59
// names two instants an hour apart. Each keeps its own offset and so comes back as it was read.
TEST_F(DateTimeText, RepeatedHourKeepsBothInstantsApart) {
    // The first text is 00:30 UTC and the second 01:30 UTC, though both clocks show 02:30.
    const auto first = DateTime::Parse("2024-10-27T02:30:00+02:00");
    const auto second = DateTime::Parse("2024-10-27T02:30:00+01:00");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Reading(), second->Reading());
    EXPECT_EQ(*second->Instant() - *first->Instant(), hours{1});
    EXPECT_EQ(first->ToText(), "2024-10-27T02:30:00+02:00");
    EXPECT_EQ(second->ToText(), "2024-10-27T02:30:00+01:00");
    // Equality cannot rest on the reading alone, since the readings were just found equal.
    EXPECT_NE(*first, *second);

    // Instants given in UTC or another zone land on the right one of the two.
    EXPECT_EQ(DateTime::Parse("2024-10-27T00:30:00+00:00")->ToText(), "2024-10-27T02:30:00+02:00");
    EXPECT_EQ(DateTime::Parse("2024-10-27T01:30:00+00:00")->ToText(), "2024-10-27T02:30:00+01:00");
    // The change falls at 01:00 UTC: one second earlier is still 02:59:59 summer time, and the
    // change itself is 02:00:00 winter time.
    EXPECT_EQ(DateTime::Local(Utc(2024, 10, 27, 0, 59, 59)).ToText(), "2024-10-27T02:59:59+02:00");
    EXPECT_EQ(DateTime::Local(Utc(2024, 10, 27, 1, 0)).ToText(), "2024-10-27T02:00:00+01:00");
}

// Both ends are tried at their nearest outside value: the first moment of year 10000, and one tick
// before year 1. The factories throw here, while Parse answers an unusable text with an empty
// optional.
TEST(DateTimeRange, FactoriesRefuseReadingsOutsideTheYears1To9999) {
    EXPECT_THROW(DateTime::Utc(Utc(10000, 1, 1, 0, 0)), std::out_of_range);
    EXPECT_THROW(DateTime::Utc(Utc(1, 1, 1, 0, 0) - Ticks{1}), std::out_of_range);
    EXPECT_THROW(DateTime::Unspecified(local_time<Ticks>{local_days{year{0} / 12 / 31}.time_since_epoch()}),
                 std::out_of_range);
}
