#pragma once

#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Diagnose {

/// A moment as the local clock showed it: the instant and the offset of the local time from UTC.
struct SelbsttestZeit {
    Velmora::Core::Instant Zeitpunkt{};
    std::chrono::minutes Versatz{0};

    /// Two readings of the same moment are equal, whatever their offsets.
    bool operator==(const SelbsttestZeit& andere) const { return Zeitpunkt == andere.Zeitpunkt; }

    /// Now, with this computer's offset at this moment (TZ honoured).
    static SelbsttestZeit Jetzt();
    /// The moment with this computer's offset at that moment.
    static SelbsttestZeit Ortszeit(Velmora::Core::Instant zeitpunkt);
    /// "yyyy-MM-ddTHH:mm:ss", up to seven fraction digits without trailing zeros, then the offset as
    /// "+hh:mm" or "-hh:mm" ("+00:00" for UTC).
    std::string Text() const;
    /// The form of `Text`; the fraction may have one to seven digits. None for anything else.
    static std::optional<SelbsttestZeit> AusText(std::string_view text);
};

/// The outcome of one check of the self-test.
struct SelbsttestPruefung {
    std::string Name;
    /// True only when the check returned its result text.
    bool Ok = false;
    /// The result text; on failure the failure's type name, ": " and its message; the skip text.
    std::string Meldung;
    /// Elapsed time of the check, truncated to whole milliseconds.
    std::int64_t Millisekunden = 0;

    bool operator==(const SelbsttestPruefung&) const = default;
};

/// The whole report of one self-test run.
struct SelbsttestBericht {
    std::optional<std::string> Version;
    /// Local time with its offset, taken after the last check.
    SelbsttestZeit Zeit;
    /// Every entry is Ok.
    bool Ok = false;
    /// In the order in which the checks ran.
    std::vector<SelbsttestPruefung> Pruefungen;

    bool operator==(const SelbsttestBericht&) const = default;
};

// The printable and the JSON form write the time as its text.
inline void PrintValue(std::string& out, const SelbsttestZeit& zeit) {
    out += zeit.Text();
}
inline void WriteJsonValue(Velmora::Core::JsonWriter& w, const SelbsttestZeit& zeit) {
    w.String(zeit.Text());
}

} // namespace Ordavin::Kern::Diagnose

namespace Velmora::Core {

template <> struct RecordDescription<Ordavin::Kern::Diagnose::SelbsttestPruefung> {
    using P = Ordavin::Kern::Diagnose::SelbsttestPruefung;
    static constexpr std::string_view Name = "SelbsttestPruefung";
    static constexpr auto Members =
        std::tuple{Member("Name", &P::Name), Member("Ok", &P::Ok), Member("Meldung", &P::Meldung),
                   Member("Millisekunden", &P::Millisekunden)};
};

template <> struct RecordDescription<Ordavin::Kern::Diagnose::SelbsttestBericht> {
    using B = Ordavin::Kern::Diagnose::SelbsttestBericht;
    static constexpr std::string_view Name = "SelbsttestBericht";
    static constexpr auto Members = std::tuple{Member("Version", &B::Version), Member("Zeit", &B::Zeit),
                                               Member("Ok", &B::Ok), Member("Pruefungen", &B::Pruefungen)};
};

} // namespace Velmora::Core
