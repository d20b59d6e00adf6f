#include "GermanFormat.h"

#include "JsonWriter.h"

#include <cstdio>

namespace Velmora::Core::GermanFormat {
namespace {

std::string WithComma(std::string text) {
    if (const auto p = text.find('.'); p != std::string::npos)
        text[p] = ',';
    return text;
}

} // namespace

std::string Amount(const Dezimal& value) { return value.Format(2, ','); }

std::string Decimal(const Dezimal& value) { return WithComma(value.ToString()); }

std::string Double(double value) {
    std::string text;
    AppendJsonDouble(text, value);
    return WithComma(text);
}

std::string Date(std::chrono::year_month_day date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u.%02u.%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return buffer;
}

std::string ShortTime(std::chrono::hh_mm_ss<std::chrono::seconds> time) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()));
    return buffer;
}

std::string DateTime(std::chrono::year_month_day date, std::chrono::hh_mm_ss<std::chrono::seconds> time) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, ":%02d", static_cast<int>(time.seconds().count()));
    return Date(date) + " " + ShortTime(time) + buffer;
}

} // namespace Velmora::Core::GermanFormat
