/*
 * Turns instants into texts and texts back into instants. Both readers pass their text to
 * Grundform, which makes whole seconds of the first 19 characters or gives nothing; each reader
 * then decides for itself what may follow them. The three display texts go the other way: Zerlegen
 * splits a time into calendar and clock numbers, and Format prints them. Bad input is reported as
 * an empty optional, and no state is kept between calls.
 */
#include "Zeittext.h"

#include <Velmora.Core/Record.h>
#include <cstdio>

namespace Velmora::Selbstupdate::Zeittext {
namespace {

using namespace std::chrono;

// `count` digits at `offset`, or -1.
int Ziffern(std::string_view text, std::size_t offset, std::size_t count) {
    // Checked before the loop, so that no index runs past the end of the text.
    if (offset + count > text.size())
        return -1;
    int wert = 0;
    for (std::size_t i = offset; i < offset + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        wert = wert * 10 + (text[i] - '0');
    }
    return wert;
}

// "yyyy-MM-ddTHH:mm:ss" at the start of `text`, checked for a real date and time.
std::optional<sys_seconds> Grundform(std::string_view text) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const int j = Ziffern(text, 0, 4);
    const int mo = Ziffern(text, 5, 2);
    const int t = Ziffern(text, 8, 2);
    const int h = Ziffern(text, 11, 2);
    const int mi = Ziffern(text, 14, 2);
    const int s = Ziffern(text, 17, 2);
    // Only the year's lower bound and the clock ranges are settled here. A month or day of 00
    // passes and is refused by datum.ok() below, as 2023-02-29 is. A second of 60 is refused.
    if (j < 1 || mo < 0 || t < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    const year_month_day datum{year(j), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(t))};
    if (!datum.ok())
        return std::nullopt;
    return sys_days(datum) + hours(h) + minutes(mi) + seconds(s);
}

template <typename... Zahlen> std::string Format(const char* muster, Zahlen... zahlen) {
    // snprintf cuts to the buffer and always ends it with a null. The longest pattern used here
    // gives 19 characters with a four-digit year.
    char puffer[48];
    std::snprintf(puffer, sizeof puffer, muster, zahlen...);
    return puffer;
}

struct Teile {
    int jahr, monat, tag, stunde, minute, sekunde;
};

template <typename Clock> Teile Zerlegen(time_point<Clock, seconds> zeit) {
    // floor rounds down before 1970 too, so the time of day is never negative: one second before
    // the epoch gives 1969-12-31 and 23:59:59.
    const auto tage = floor<days>(zeit);
    const year_month_day datum{tage};
    const hh_mm_ss uhrzeit{zeit - tage};
    return {static_cast<int>(datum.year()),
            static_cast<int>(static_cast<unsigned>(datum.month())),
            static_cast<int>(static_cast<unsigned>(datum.day())),
            static_cast<int>(uhrzeit.hours().count()),
            static_cast<int>(uhrzeit.minutes().count()),
            static_cast<int>(uhrzeit.seconds().count())};
}

} // namespace

std::string Iso(Velmora::Core::Instant utc) {
    return Velmora::Core::Json::InstantText(utc);
}

std::optional<Velmora::Core::Instant> IsoLesen(std::string_view text) {
    const auto grund = Grundform(text);
    if (!grund)
        return std::nullopt;
    Velmora::Core::Instant zeit = *grund;
    std::size_t i = 19;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::int64_t bruch = 0;
        int stellen = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Digits after the sixth are skipped but still consumed, so ".1234567" gives 123456
            // microseconds and the zone is looked for after the 7.
            if (stellen < 6) {
                bruch = bruch * 10 + (text[i] - '0');
                ++stellen;
            }
            ++i;
        }
        if (stellen == 0)
            return std::nullopt;
        // Scales short fractions to microseconds: ".5" has one digit, so 5 is multiplied by ten
        // five times and becomes 500000.
        for (int k = stellen; k < 6; ++k)
            bruch *= 10;
        zeit += microseconds(bruch);
    }
    if (i == text.size())
        return zeit;
    if (text[i] == 'Z' && i + 1 == text.size())
        return zeit;
    // The exact length is tested before text[i + 3] is read, which keeps that index inside the
    // text.
    if ((text[i] == '+' || text[i] == '-') && i + 6 == text.size() && text[i + 3] == ':') {
        const int h = Ziffern(text, i + 1, 2);
        const int m = Ziffern(text, i + 4, 2);
        if (h < 0 || h > 23 || m < 0 || m > 59)
            return std::nullopt;
        const auto versatz = hours(h) + minutes(m);
        // An offset says how far local time is ahead of UTC, so plus is subtracted: 20:30 at
        // +02:00 is 18:30 UTC.
        return text[i] == '+' ? zeit - versatz : zeit + versatz;
    }
    return std::nullopt;
}

std::optional<Velmora::Core::Instant> SignaturzeitLesen(std::string_view text) {
    // With exactly 20 characters and the last a Z, the 19 that Grundform checks are all that
    // remains.
    if (text.size() != 20 || text[19] != 'Z')
        return std::nullopt;
    const auto grund = Grundform(text);
    if (!grund)
        return std::nullopt;
    return Velmora::Core::Instant(*grund);
}

std::string DatumUhrzeitUtc(Velmora::Core::Instant utc) {
    // Fractions of a second are dropped downwards, not rounded to the nearest second.
    const auto t = Zerlegen(floor<seconds>(utc));
    return Format("%02d.%02d.%04d %02d:%02d:%02d", t.tag, t.monat, t.jahr, t.stunde, t.minute, t.sekunde);
}

std::string TagUndUhrzeit(local_seconds lokal) {
    const auto t = Zerlegen(lokal);
    return Format("%02d.%02d., %02d:%02d", t.tag, t.monat, t.stunde, t.minute);
}

std::string Protokollzeit(local_seconds lokal) {
    const auto t = Zerlegen(lokal);
    return Format("%04d-%02d-%02d %02d:%02d:%02d", t.jahr, t.monat, t.tag, t.stunde, t.minute, t.sekunde);
}

} // namespace Velmora::Selbstupdate::Zeittext
