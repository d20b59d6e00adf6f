/*
 * Builds times of three kinds and converts them to and from text. Parse walks the text from left
 * to right with TextReader and ends in one of the factories Unspecified, Utc or Local, which check
 * the range before they construct. ToText works from the stored reading and adds the suffix of the
 * kind. A text with a numeric offset is reduced to its instant and then expressed in the machine's
 * zone, so it may be written back with another offset but names the same instant.
 */
#include "DateTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace KAVIRON::Wiki::Contracts {
namespace {

using namespace std::chrono;

// Both bounds are inclusive; the last is one tick before the year 10000,
// 9999-12-31T23:59:59.9999999. They are readings, not instants, so a local time is judged after
// its offset has been applied.
constexpr local_time<Ticks> FirstReading{local_days{year{1} / 1 / 1}.time_since_epoch()};
constexpr local_time<Ticks> LastReading{local_days{year{10000} / 1 / 1}.time_since_epoch() - Ticks{1}};
// The widest offset a time may carry.
constexpr minutes MaxOffset{14 * 60};

// Returns its argument so that the factories can check inside the constructor call. ToText relies
// on this range for its four-digit year.
local_time<Ticks> Checked(local_time<Ticks> reading) {
    if (reading < FirstReading || reading > LastReading)
        throw std::out_of_range("time outside the years 1 to 9999");
    return reading;
}

// Reads the date and time texts strictly by position: every field has its fixed number of digits.
class TextReader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit TextReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    // Moves on only when the character matches, so a failed Take can serve as a test for an
    // optional part, as with the seconds.
    bool Take(char c) {
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    // Needs exactly count digits and leaves the position unchanged on failure. Signs and spaces
    // are refused.
    std::optional<int> Digits(std::size_t count) {
        if (text_.size() - pos_ < count)
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ += count;
        return value;
    }
    /// 1 to 16 fraction digits, of which the first seven count.
    std::optional<Ticks> Fraction() {
        std::int64_t ticks = 0;
        std::size_t count = 0;
        while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            // Digits after the seventh are consumed but cut off, not rounded: "12345678" gives
            // 1234567 ticks.
            if (count < 7)
                ticks = ticks * 10 + (text_[pos_] - '0');
            ++count;
            ++pos_;
        }
        if (count == 0 || count > 16)
            return std::nullopt;
        // Scales a short fraction up to ticks: "25" is multiplied by ten five times and gives
        // 2500000, a quarter of a second.
        for (std::size_t i = count; i < 7; ++i)
            ticks *= 10;
        return Ticks{ticks};
    }

private:
    std::string_view text_;
    // Never exceeds text_.size(), which keeps the unsigned subtraction in Digits from wrapping
    // around.
    std::size_t pos_ = 0;
};

void AppendOffset(std::string& text, minutes offset) {
    const auto total = offset.count();
    char buffer[8];
    // The sign is taken from the total and the parts from its magnitude: -90 gives "-01:30", and
    // -30 keeps its minus although its hour is 0.
    const auto magnitude = std::abs(total);
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", total < 0 ? '-' : '+',
                  static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
    text += buffer;
}

} // namespace

DateTime DateTime::Unspecified(local_time<Ticks> reading) {
    return DateTime(Checked(reading), DateTimeKind::Unspecified, minutes{0});
}

DateTime DateTime::Utc(sys_time<Ticks> instant) {
    return DateTime(Checked(local_time<Ticks>{instant.time_since_epoch()}), DateTimeKind::Utc, minutes{0});
}

DateTime DateTime::Local(sys_time<Ticks> instant) {
    // Rounds down rather than towards zero, so that half a second before 1970 belongs to second -1
    // and not to 0.
    const std::time_t seconds = floor<std::chrono::seconds>(instant).time_since_epoch().count();
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        throw std::out_of_range("time outside the range of the machine's clock");
    // The text form carries whole minutes; an offset with seconds (a zone's local mean time of past
    // centuries) is cut to them, so that reading and offset always name the instant exactly.
    const minutes offset{local.tm_gmtoff / 60};
    // Computed from the instant, not from the fields of local, which also keeps the fraction of a
    // second. An offset of 3208 seconds is cut to 53 minutes.
    const local_time<Ticks> reading{instant.time_since_epoch() + offset};
    return DateTime(Checked(reading), DateTimeKind::Local, offset);
}

std::optional<minutes> DateTime::Offset() const {
    if (kind_ == DateTimeKind::Unspecified)
        return std::nullopt;
    return offset_;
}

std::optional<sys_time<Ticks>> DateTime::Instant() const {
    if (kind_ == DateTimeKind::Unspecified)
        return std::nullopt;
    // Reverses the sum made in Local. The offset of a UTC time is zero, so one formula serves both
    // kinds.
    return sys_time<Ticks>{reading_.time_since_epoch() - offset_};
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    TextReader reader(text);
    const auto y = reader.Digits(4);
    if (!y || !reader.Take('-'))
        return std::nullopt;
    const auto mo = reader.Digits(2);
    if (!mo || !reader.Take('-'))
        return std::nullopt;
    const auto d = reader.Digits(2);
    if (!d)
        return std::nullopt;
    // Constructing the date checks nothing; ok() knows month lengths and leap years and refuses
    // 2023-02-29. It accepts the year 0, hence the separate test.
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    if (*y < 1 || !date.ok())
        return std::nullopt;
    local_time<Ticks> reading{local_days{date}.time_since_epoch()};
    // A date alone means midnight. Four digits and the test above keep the year within 1 to 9999,
    // so this call cannot throw although it stands outside the try block.
    if (reader.AtEnd())
        return Unspecified(reading);

    if (!reader.Take('T'))
        return std::nullopt;
    const auto h = reader.Digits(2);
    if (!h || !reader.Take(':'))
        return std::nullopt;
    const auto mi = reader.Digits(2);
    if (!mi || *h > 23 || *mi > 59)
        return std::nullopt;
    reading += hours{*h} + minutes{*mi};
    // Seconds may be left out, but a fraction is accepted only after them: "10:30.5" fails below,
    // where a suffix is expected.
    if (reader.Take(':')) {
        const auto s = reader.Digits(2);
        if (!s || *s > 59)
            return std::nullopt;
        reading += seconds{*s};
        if (reader.Take('.')) {
            const auto fraction = reader.Fraction();
            if (!fraction)
                return std::nullopt;
            reading += *fraction;
        }
    }

    // The factories throw when a valid text leaves the range, as 0001-01-01T00:00:00+01:00 can
    // once its offset is subtracted; Parse turns that into an empty result.
    try {
        if (reader.AtEnd())
            return Unspecified(reading);
        if (reader.Take('Z')) {
            if (!reader.AtEnd())
                return std::nullopt;
            return Utc(sys_time<Ticks>{reading.time_since_epoch()});
        }
        const bool negative = reader.Take('-');
        if (!negative && !reader.Take('+'))
            return std::nullopt;
        const auto oh = reader.Digits(2);
        if (!oh || !reader.Take(':'))
            return std::nullopt;
        const auto om = reader.Digits(2);
        if (!om || *om > 59 || !reader.AtEnd())
            return std::nullopt;
        const minutes offset{*oh * 60 + *om};
        // The sum is compared, so 14:00 passes and 14:01 does not.
        if (offset > MaxOffset)
            return std::nullopt;
        // An offset east of UTC is subtracted: 12:00+02:00 is 10:00 UTC, and 12:00-05:00 is 17:00
        // UTC.
        const sys_time<Ticks> instant{reading.time_since_epoch() - (negative ? -offset : offset)};
        return Local(instant);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

std::string DateTime::ToText() const {
    // Rounding down keeps the time of day non-negative for readings before 1970, whose tick counts
    // are negative.
    const auto date = floor<days>(reading_);
    const year_month_day ymd{date};
    const hh_mm_ss<Ticks> time{reading_ - date};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    std::string text = buffer;
    if (const auto ticks = time.subseconds().count(); ticks != 0) {
        std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(ticks));
        std::string fraction = buffer;
        // Stops before the dot, because a tick count other than zero leaves a digit other than 0:
        // 2500000 becomes ".25".
        while (fraction.back() == '0')
            fraction.pop_back();
        text += fraction;
    }
    switch (kind_) {
    case DateTimeKind::Utc:
        text += 'Z';
        break;
    case DateTimeKind::Local:
        AppendOffset(text, offset_);
        break;
    case DateTimeKind::Unspecified:
        break;
    }
    return text;
}

} // namespace KAVIRON::Wiki::Contracts
