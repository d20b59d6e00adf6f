/*
 * Turns a stored moment into date and time text in the machine's time zone, going through the C
 * library's broken-down time. Seconds are dropped, not rounded.
 */
#include "Ortszeit.h"

#include <Velmora.Core/GermanFormat.h>
#include <chrono>
#include <ctime>

namespace Ordavin::ViewModels {

std::string Ortszeit(Velmora::Core::Instant zeit) {
    using namespace std::chrono;
    // The C library knows the machine's zone with its summer time; GCC 12 has no zone database.
    const std::time_t sekunden = static_cast<std::time_t>(floor<seconds>(zeit).time_since_epoch().count());
    std::tm lokal{};
    // When the conversion fails, the same format is filled from the UTC day and the time passed
    // since its midnight.
    if (!localtime_r(&sekunden, &lokal))
        return Velmora::Core::GermanFormat::Date(year_month_day(floor<days>(zeit))) + ", " +
               Velmora::Core::GermanFormat::ShortTime(
                   Velmora::Core::TimeOfDay(floor<seconds>(zeit - floor<days>(zeit))));
    // The C fields count years from 1900 and months from 0: 124 and 2 give March 2024.
    const year_month_day tag{year(lokal.tm_year + 1900) / month(static_cast<unsigned>(lokal.tm_mon + 1)) /
                             day(static_cast<unsigned>(lokal.tm_mday))};
    return Velmora::Core::GermanFormat::Date(tag) + ", " +
           Velmora::Core::GermanFormat::ShortTime(Velmora::Core::TimeOfDay(lokal.tm_hour, lokal.tm_min, 0));
}

} // namespace Ordavin::ViewModels
