#pragma once

#include <Velmora.Core/JsonWriter.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts {

/// 100 nanoseconds, the resolution of every time in the library's files.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

enum class DateTimeKind { Unspecified, Utc, Local };

/// A date and time of day between the years 1 and 9999, tagged as UTC, local or unspecified.
///
/// A local time always comes from an instant: it keeps the machine's reading of that instant together
/// with the offset from UTC that the machine had then. In the repeated hour at the end of daylight
/// saving time two instants share one reading; the kept offset tells them apart, so a local time is
/// written back as exactly the instant it was read as.
class DateTime {
public:
    /// The zero time: 0001-01-01T00:00:00, unspecified.
    constexpr DateTime() = default;

    /// A reading without a time zone. Throws std::out_of_range outside the years 1 to 9999.
    static DateTime Unspecified(std::chrono::local_time<Ticks> reading);
    /// Throws std::out_of_range outside the years 1 to 9999.
    static DateTime Utc(std::chrono::sys_time<Ticks> instant);
    /// The machine's local time at `instant` (its time zone through the C library), with the offset
    /// it had then in whole minutes. Throws std::out_of_range when the reading falls outside the years
    /// 1 to 9999.
    static DateTime Local(std::chrono::sys_time<Ticks> instant);

    /// The JSON text form: yyyy-MM-ddTHH:mm:ss, the seven-digit fraction without trailing zeros, then
    /// "Z", the offset as +hh:mm or -hh:mm, or nothing for an unspecified time.
    static std::optional<DateTime> Parse(std::string_view text);
    std::string ToText() const;

    DateTimeKind Kind() const { return kind_; }
    /// The date and time of day as stored, whatever the kind.
    std::chrono::local_time<Ticks> Reading() const { return reading_; }
    /// The offset from UTC: zero for UTC, the kept offset for local, none for unspecified.
    std::optional<std::chrono::minutes> Offset() const;
    /// The instant, where the kind fixes one (not for unspecified).
    std::optional<std::chrono::sys_time<Ticks>> Instant() const;

    bool operator==(const DateTime&) const = default;

private:
    static constexpr std::chrono::local_time<Ticks> ZeroReading{
        std::chrono::local_days{std::chrono::year{1} / 1 / 1}.time_since_epoch()};

    constexpr DateTime(std::chrono::local_time<Ticks> reading, DateTimeKind kind, std::chrono::minutes offset)
        : reading_(reading), kind_(kind), offset_(offset) {}

    std::chrono::local_time<Ticks> reading_ = ZeroReading;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
    /// Meaningful for local times only.
    std::chrono::minutes offset_{0};
};

/// Through the program's JSON writer a time is a string in its text form.
inline void WriteJsonValue(Velmora::Core::JsonWriter& writer, const DateTime& value) {
    writer.String(value.ToText());
}

} // namespace KAVIRON::Wiki::Contracts
