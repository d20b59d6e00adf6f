#pragma once

#include "Aufzaehlungen.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Modell {

/// The practice's address block for prints.
struct Praxisdaten {
    std::optional<std::string> Name;
    std::optional<std::string> Namenszusatz;
    std::optional<std::string> Strasse;
    std::optional<std::string> Plz;
    std::optional<std::string> Ort;
    std::optional<std::string> Telefon;
    std::optional<std::string> Fax;
    std::optional<std::string> Email;
    std::optional<std::string> Web;
    /// The logo image file.
    std::optional<std::vector<std::uint8_t>> Logo;

    bool operator==(const Praxisdaten&) const = default;

    /// Street · postcode town, leaving out what is blank; nothing trimmed.
    std::string Adresszeile() const;
};

/// Settings that hold for the whole practice.
struct PraxisEinstellungen {
    /// Practitioner proposed for a new prescription.
    std::optional<std::string> StandardBehandlerId;
    Darreichungsform StandardDarreichungsform = Darreichungsform::Granulat;
    /// The GDT answer carries the prescription text as result lines.
    bool GdtBefundzeilen = false;
    /// The GDT answer refers to the filed PDF.
    bool GdtPdfVerweis = false;
    std::optional<std::string> PdfOrdner;
    std::optional<Praxisdaten> Praxis = Praxisdaten{};

    bool operator==(const PraxisEinstellungen&) const = default;
};

} // namespace Ordavin::Kern::Modell

namespace Velmora::Core {

template <> struct RecordDescription<Ordavin::Kern::Modell::Praxisdaten> {
    using P = Ordavin::Kern::Modell::Praxisdaten;
    static constexpr std::string_view Name = "Praxisdaten";
    static constexpr auto Members = std::tuple{
        Member("Name", &P::Name),
        Member("Namenszusatz", &P::Namenszusatz),
        Member("Strasse", &P::Strasse),
        Member("Plz", &P::Plz),
        Member("Ort", &P::Ort),
        Member("Telefon", &P::Telefon),
        Member("Fax", &P::Fax),
        Member("Email", &P::Email),
        Member("Web", &P::Web),
        Member("Logo", &P::Logo),
        Derived("Adresszeile", &P::Adresszeile),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Modell::PraxisEinstellungen> {
    using P = Ordavin::Kern::Modell::PraxisEinstellungen;
    static constexpr std::string_view Name = "PraxisEinstellungen";
    static constexpr auto Members = std::tuple{
        Member("StandardBehandlerId", &P::StandardBehandlerId),
        Member("StandardDarreichungsform", &P::StandardDarreichungsform),
        Member("GdtBefundzeilen", &P::GdtBefundzeilen),
        Member("GdtPdfVerweis", &P::GdtPdfVerweis),
        Member("PdfOrdner", &P::PdfOrdner),
        Member("Praxis", &P::Praxis),
    };
};

} // namespace Velmora::Core
