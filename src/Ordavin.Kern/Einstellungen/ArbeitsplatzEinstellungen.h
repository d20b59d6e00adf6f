#pragma once

#include "DatenbankZugang.h"
#include "GdtEinstellungen.h"

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>

namespace Ordavin::Kern::Einstellungen {

/// What one workstation keeps for itself in "arbeitsplatz.json". Settings of the whole practice live in
/// the database instead.
struct ArbeitsplatzEinstellungen {
    /// Format number of the file; written, never inspected.
    std::int32_t Format = 1;
    /// The name the user gave this workstation.
    std::optional<std::string> Arbeitsplatzname;
    /// None until the workstation is set up.
    std::optional<DatenbankZugang> Datenbank;
    GdtEinstellungen Gdt;
    /// The practice key, protected for the current user ("dpapi:…").
    std::optional<std::string> PraxisschluesselGeschuetzt;
    /// The printer last used on this workstation and its tray.
    std::optional<std::string> Drucker;
    std::optional<std::string> Druckfach;

    bool operator==(const ArbeitsplatzEinstellungen&) const = default;

    /// The workstation's name as other records carry it: `Arbeitsplatzname` without surrounding white
    /// space, or the computer's name when that leaves nothing.
    std::string Name() const;
    bool IstEingerichtet() const { return Datenbank.has_value(); }
};

} // namespace Ordavin::Kern::Einstellungen

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Einstellungen::ArbeitsplatzEinstellungen> {
    using A = Ordavin::Kern::Einstellungen::ArbeitsplatzEinstellungen;
    static constexpr std::string_view Name = "ArbeitsplatzEinstellungen";
    static constexpr auto Members = std::tuple{
        Member("Format", &A::Format),
        Member("Arbeitsplatzname", &A::Arbeitsplatzname),
        Member("Datenbank", &A::Datenbank),
        Member("Gdt", &A::Gdt),
        Secret("PraxisschluesselGeschuetzt", &A::PraxisschluesselGeschuetzt),
        Member("Drucker", &A::Drucker),
        Member("Druckfach", &A::Druckfach),
        Derived("Name", &A::Name),
        Derived("IstEingerichtet", &A::IstEingerichtet),
    };
};
