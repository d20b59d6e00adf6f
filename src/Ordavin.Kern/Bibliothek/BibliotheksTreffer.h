#pragma once

#include "Artikelart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace Ordavin::Kern::Bibliothek {

/// One hit of a library search.
struct BibliotheksTreffer {
    std::int64_t DokumentId = 0;
    /// Display title of the hit.
    std::string Titel;
    std::optional<std::string> Untertitel;
    Artikelart Art = Artikelart::Sonstiges;
    /// The article carries a caution mark or a caution text.
    bool Warnung = false;
    bool Wichtig = false;

    bool operator==(const BibliotheksTreffer&) const = default;
};

} // namespace Ordavin::Kern::Bibliothek

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Bibliothek::BibliotheksTreffer> {
    using T = Ordavin::Kern::Bibliothek::BibliotheksTreffer;
    static constexpr std::string_view Name = "BibliotheksTreffer";
    static constexpr auto Members =
        std::tuple{Member("DokumentId", &T::DokumentId), Member("Titel", &T::Titel),
                   Member("Untertitel", &T::Untertitel), Member("Art", &T::Art),
                   Member("Warnung", &T::Warnung),       Member("Wichtig", &T::Wichtig)};
};
