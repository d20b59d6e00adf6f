#pragma once

#include "AktualisierungsOptionen.h"

#include <Velmora.Core/Record.h>
#include <chrono>
#include <optional>
#include <string>
#include <tuple>

namespace Ordavin::Kern::Bibliothek {

/// What a library bridge is made with.
struct BibliotheksOptionen {
    /// The library client's data folder; required.
    std::string Datenordner;
    /// Language of names and shelf names.
    std::string Sprache = "de";
    /// Display profile of names; none uses the catalog's default profile.
    std::optional<std::string> Profil;
    /// Settings of the background shelf updater; without them no updater is set up.
    std::optional<AktualisierungsOptionen> Aktualisierung;
    /// Wait after the library has loaded before the updater's first check.
    std::chrono::milliseconds ErstePruefungNach = std::chrono::seconds(60);

    bool operator==(const BibliotheksOptionen&) const = default;
};

} // namespace Ordavin::Kern::Bibliothek

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Bibliothek::BibliotheksOptionen> {
    using O = Ordavin::Kern::Bibliothek::BibliotheksOptionen;
    static constexpr std::string_view Name = "BibliotheksOptionen";
    static constexpr auto Members = std::tuple{
        Member("Datenordner", &O::Datenordner), Member("Sprache", &O::Sprache), Member("Profil", &O::Profil),
        Member("Aktualisierung", &O::Aktualisierung), Member("ErstePruefungNach", &O::ErstePruefungNach)};
};
