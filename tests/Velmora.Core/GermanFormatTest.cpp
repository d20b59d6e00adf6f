/*
 * Compares the German text forms of numbers, dates and times with fixed strings. The C locale is
 * set first in both tests, so decimal commas and German month and weekday names have to come from
 * the formatter itself.
 */
#include <Velmora.Core/GermanFormat.h>
#include <clocale>
#include <gtest/gtest.h>

namespace Format = Velmora::Core::GermanFormat;
using namespace std::chrono;
using Velmora::Core::Dezimal;

TEST(GermanFormat, IsIndependentOfTheMachineLocale) {
    // Whatever the process locale says, the program writes German forms.
    std::setlocale(LC_ALL, "C");
    // Amount drops trailing zeros, while Decimal keeps the scale of the value.
    EXPECT_EQ(Format::Amount(Dezimal::Parse("12.50")), "12,5");
    EXPECT_EQ(Format::Amount(Dezimal::Parse("3.00")), "3");
    EXPECT_EQ(Format::Decimal(Dezimal::Parse("1.50")), "1,50");
    EXPECT_EQ(Format::Double(0.25), "0,25");
    EXPECT_EQ(Format::Date(2024y / March / 5d), "05.03.2024");
    EXPECT_EQ(Format::ShortTime(Velmora::Core::TimeOfDay(9, 5, 7)), "09:05");
    EXPECT_EQ(Format::DateTime(2024y / December / 31d, Velmora::Core::TimeOfDay(23, 59, 58)),
              "31.12.2024 23:59:58");
    // The 250 milliseconds are dropped, and the offset is zero because sys_days counts in UTC.
    EXPECT_EQ(Format::Instant(sys_days(2024y / May / 1d) + 12h + 30s + 250ms), "01.05.2024 12:00:30 +00:00");
}

TEST(GermanFormat, LongDatesNameMonthAndWeekdayInGermanWithoutLeadingZero) {
    std::setlocale(LC_ALL, "C");
    struct Fall {
        year_month_day datum;
        const char* lang;
        const char* mitWochentag;
    };
    // The dates fall on four different weekdays and months. March also covers the umlaut and, with
    // day 5, the missing leading zero that Date would write.
    for (const auto& fall : {Fall{2025y / March / 5d, "5. März 2025", "Mittwoch, 5. März 2025"},
                             Fall{2024y / December / 31d, "31. Dezember 2024", "Dienstag, 31. Dezember 2024"},
                             Fall{2026y / January / 4d, "4. Januar 2026", "Sonntag, 4. Januar 2026"},
                             Fall{2023y / July / 15d, "15. Juli 2023", "Samstag, 15. Juli 2023"}}) {
        EXPECT_EQ(Format::LongDate(fall.datum), fall.lang);
        EXPECT_EQ(Format::WeekdayLongDate(fall.datum), fall.mitWochentag);
    }
}
