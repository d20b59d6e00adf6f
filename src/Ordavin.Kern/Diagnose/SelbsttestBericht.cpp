/*
 * Turns moments into local-time texts and back, so that a self-test report can carry its time as
 * one string. A moment is kept as its instant plus the local offset from UTC: `Jetzt` cuts the
 * clock to microseconds and lets `Ortszeit` look up the offset. `Text` adds the offset to the
 * instant to get the wall-clock time. `AusText` checks its input position by position and
 * subtracts the offset again, so both directions must agree on layout and sign.
 */
#include "SelbsttestBericht.h"

#include <charconv>
#include <cstdlib>
#include <ctime>

namespace Ordavin::Kern::Diagnose {
namespace {

// Checks the bounds first, then that each character is a digit, because `from_chars` alone would
// accept "-1" or stop early at "1x". On false, `wert` keeps its former value.
bool Zahl(std::string_view text, std::size_t von, std::size_t stellen, int& wert) {
    if (von + stellen > text.size())
        return false;
    for (std::size_t i = von; i < von + stellen; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    std::from_chars(text.data() + von, text.data() + von + stellen, wert);
    return true;
}

} // namespace

SelbsttestZeit SelbsttestZeit::Jetzt() {
    return Ortszeit(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

SelbsttestZeit SelbsttestZeit::Ortszeit(Velmora::Core::Instant zeitpunkt) {
    const std::time_t sekunden =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(zeitpunkt));
    std::tm ortszeit{};
    localtime_r(&sekunden, &ortszeit);
    // `tm_gmtoff` counts seconds east of UTC; 7200 becomes 120 minutes, and seconds beyond a whole
    // minute are cut off.
    return {zeitpunkt,
            std::chrono::duration_cast<std::chrono::minutes>(std::chrono::seconds(ortszeit.tm_gmtoff))};
}

std::string SelbsttestZeit::Text() const {
    std::string text = Velmora::Core::Json::LocalDateTimeText(
        Velmora::Core::LocalDateTime{(Zeitpunkt + Versatz).time_since_epoch()});
    const auto minuten = Versatz.count();
    // The sign is written separately, so hours and minutes come from the absolute value: -210
    // gives "-03:30", where dividing the signed number would give -3 and -30.
    const auto betrag = std::abs(minuten);
    char versatz[16];
    std::snprintf(versatz, sizeof versatz, "%c%02d:%02d", minuten < 0 ? '-' : '+',
                  static_cast<int>(betrag / 60), static_cast<int>(betrag % 60));
    return text + versatz;
}

std::optional<SelbsttestZeit> SelbsttestZeit::AusText(std::string_view text) {
    int jahr = 0, monat = 0, tag = 0, stunde = 0, minute = 0, sekunde = 0;
    // The minimum of 25 is 19 characters up to the seconds plus 6 for the offset, so the fixed
    // positions and `text[19]` below exist.
    if (text.size() < 25 || !Zahl(text, 0, 4, jahr) || text[4] != '-' || !Zahl(text, 5, 2, monat) ||
        text[7] != '-' || !Zahl(text, 8, 2, tag) || text[10] != 'T' || !Zahl(text, 11, 2, stunde) ||
        text[13] != ':' || !Zahl(text, 14, 2, minute) || text[16] != ':' || !Zahl(text, 17, 2, sekunde))
        return std::nullopt;
    std::size_t pos = 19;
    // The fraction is counted in tenths of a microsecond, which is what seven digits express.
    std::int64_t zehntelMikro = 0;
    if (text[pos] == '.') {
        std::size_t stellen = 0;
        ++pos;
        // An eighth digit ends the loop and then fails as the sign of the offset.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && stellen < 7) {
            zehntelMikro = zehntelMikro * 10 + (text[pos] - '0');
            ++pos;
            ++stellen;
        }
        if (stellen == 0)
            return std::nullopt;
        // Fills up to seven places: ".5" is read as 5 and becomes 5000000 tenths, that is 500000
        // microseconds.
        for (; stellen < 7; ++stellen)
            zehntelMikro *= 10;
    }
    int vh = 0, vm = 0;
    // Exactly six characters must remain; testing this first keeps the accesses after it within
    // the text and refuses anything trailing.
    if (text.size() != pos + 6 || (text[pos] != '+' && text[pos] != '-') || !Zahl(text, pos + 1, 2, vh) ||
        text[pos + 3] != ':' || !Zahl(text, pos + 4, 2, vm))
        return std::nullopt;
    const std::chrono::year_month_day datum{std::chrono::year{jahr},
                                            std::chrono::month{static_cast<unsigned>(monat)},
                                            std::chrono::day{static_cast<unsigned>(tag)}};
    if (!datum.ok() || stunde > 23 || minute > 59 || sekunde > 59 || vm > 59)
        return std::nullopt;
    const std::chrono::minutes versatz((text[pos] == '-' ? -1 : 1) * (vh * 60 + vm));
    // Local time minus offset gives the instant: 14:00 with "+02:00" is 12:00 UTC. The seventh
    // fraction digit is dropped by the division.
    const auto ortszeit = std::chrono::sys_days(datum) + std::chrono::hours(stunde) +
                          std::chrono::minutes(minute) + std::chrono::seconds(sekunde) +
                          std::chrono::microseconds(zehntelMikro / 10);
    return SelbsttestZeit{Velmora::Core::Instant(ortszeit - versatz), versatz};
}

} // namespace Ordavin::Kern::Diagnose
