/*
 * Holds the outcome of a backup as a plain value with member-wise equality, and lists its members
 * by name for code that works on records generically.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>

namespace Ordavin::Kern::Sicherung {

/// The outcome of the last nightly backup, the document "sicherung" in "einstellungen".
struct Sicherungsstand {
    // StandSchreiben throws if this or Uhrzeit is empty.
    std::string Datum;
    std::string Uhrzeit;
    bool Ok = false;
    // Unset means that the stored document has no such field.
    std::optional<std::string> Datei;
    std::optional<std::string> Rechner;
    std::optional<std::string> Meldung;
    std::int64_t Dokumente = 0;

    bool operator==(const Sicherungsstand&) const = default;
};

} // namespace Ordavin::Kern::Sicherung

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Sicherung::Sicherungsstand> {
    using T = Ordavin::Kern::Sicherung::Sicherungsstand;
    static constexpr std::string_view Name = "Sicherungsstand";
    // A new member must be added here by hand, and in StandSchreiben and StandLesen too; only the
    // defaulted comparison picks it up by itself.
    static constexpr auto Members = std::tuple{
        Member("Datum", &T::Datum),        Member("Uhrzeit", &T::Uhrzeit), Member("Ok", &T::Ok),
        Member("Datei", &T::Datei),        Member("Rechner", &T::Rechner), Member("Meldung", &T::Meldung),
        Member("Dokumente", &T::Dokumente)};
};
