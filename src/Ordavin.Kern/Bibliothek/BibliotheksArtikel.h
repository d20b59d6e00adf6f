#pragma once

#include "Artikelart.h"

#include <Ordavin.Kern/Modell/Aufzaehlungen.h>
#include <Velmora.Core/Dezimal.h>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Ordavin::Kern::Bibliothek {

/// The dose of an article for one dosage form.
struct Dosis {
    /// Rohdroge, Granulat or Tropfen.
    Modell::Darreichungsform Form = Modell::Darreichungsform::Unbekannt;
    /// Always above 0.
    Velmora::Core::Dezimal Menge;
    /// As the library gives it, trimmed.
    std::optional<std::string> Einheit;

    bool operator==(const Dosis&) const = default;
};

/// One library article as the prescription side sees it.
struct BibliotheksArtikel {
    std::int64_t DokumentId = 0;
    std::string Titel;
    std::optional<std::string> Untertitel;
    Artikelart Art = Artikelart::Sonstiges;
    std::optional<std::string> Pinyin;
    /// The pharmaceutical Latin name, else the Latin name.
    std::optional<std::string> Latein;
    std::optional<std::string> Deutsch;
    std::optional<std::string> Hanzi;
    bool Wichtig = false;
    /// Caution mark set or caution text present.
    bool Warnung = false;
    std::optional<std::string> Warnhinweis;
    /// One entry per dosage form that has a dose.
    std::vector<Dosis> Dosen;
    /// Package size of a patent medicine, amount and unit.
    std::optional<std::string> Packung;
    /// Why the article cannot go onto a prescription; none when it can.
    std::optional<std::string> NichtAufsRezept;

    bool operator==(const BibliotheksArtikel&) const = default;
};

} // namespace Ordavin::Kern::Bibliothek

namespace Velmora::Core {

template <> struct RecordDescription<Ordavin::Kern::Bibliothek::Dosis> {
    using D = Ordavin::Kern::Bibliothek::Dosis;
    static constexpr std::string_view Name = "Dosis";
    static constexpr auto Members =
        std::tuple{Member("Form", &D::Form), Member("Menge", &D::Menge), Member("Einheit", &D::Einheit)};
};

template <> struct RecordDescription<Ordavin::Kern::Bibliothek::BibliotheksArtikel> {
    using A = Ordavin::Kern::Bibliothek::BibliotheksArtikel;
    static constexpr std::string_view Name = "BibliotheksArtikel";
    static constexpr auto Members = std::tuple{
        Member("DokumentId", &A::DokumentId),   Member("Titel", &A::Titel),
        Member("Untertitel", &A::Untertitel),   Member("Art", &A::Art),
        Member("Pinyin", &A::Pinyin),           Member("Latein", &A::Latein),
        Member("Deutsch", &A::Deutsch),         Member("Hanzi", &A::Hanzi),
        Member("Wichtig", &A::Wichtig),         Member("Warnung", &A::Warnung),
        Member("Warnhinweis", &A::Warnhinweis), Member("Dosen", &A::Dosen),
        Member("Packung", &A::Packung),         Member("NichtAufsRezept", &A::NichtAufsRezept),
    };
};

} // namespace Velmora::Core
