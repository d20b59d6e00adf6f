#pragma once

#include <Velmora.Core/Record.h>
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

    bool operator==(const BibliotheksOptionen&) const = default;
};

} // namespace Ordavin::Kern::Bibliothek

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Bibliothek::BibliotheksOptionen> {
    using O = Ordavin::Kern::Bibliothek::BibliotheksOptionen;
    static constexpr std::string_view Name = "BibliotheksOptionen";
    static constexpr auto Members = std::tuple{Member("Datenordner", &O::Datenordner),
                                               Member("Sprache", &O::Sprache), Member("Profil", &O::Profil)};
};
