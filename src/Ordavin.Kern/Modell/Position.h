/*
 * Holds the lines of a prescription and its references to library formulas as plain values, and
 * describes both to Velmora.Core. A line can carry an article id, the id of the formula it came
 * from, both or neither, and AusBibliothek works out its answer from these two.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>

namespace Ordavin::Kern::Modell {

/// One line of a prescription or favourite.
struct Position {
    /// The library article the line stands for.
    std::optional<std::int64_t> DokumentId;
    std::string Name;
    /// Amount per daily dose.
    std::optional<Velmora::Core::Dezimal> Menge;
    std::optional<std::string> Einheit;
    std::optional<std::string> Rolle;
    std::optional<std::string> Hinweis;
    /// The library formula that contributed the line.
    std::optional<std::int64_t> AusRezeptur;

    // The ids and notes count too, so lines with the same name and amount can still differ.
    bool operator==(const Position&) const = default;

    // An id counts only when present and above 0: DokumentId 0 without AusRezeptur gives false,
    // while AusRezeptur 12 alone gives true.
    bool AusBibliothek() const {
        return (DokumentId && *DokumentId > 0) || (AusRezeptur && *AusRezeptur > 0);
    }
};

/// A library formula used in a prescription.
struct RezepturVerweis {
    // Starts at 0, a value AusBibliothek does not accept as a library id.
    std::int64_t DokumentId = 0;
    std::string Name;

    bool operator==(const RezepturVerweis&) const = default;
};

} // namespace Ordavin::Kern::Modell

// AusBibliothek is entered as Derived because it is computed by a method and has no field behind
// it.
template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Modell::Position> {
    using P = Ordavin::Kern::Modell::Position;
    static constexpr std::string_view Name = "Position";
    static constexpr auto Members = std::tuple{
        Member("DokumentId", &P::DokumentId),
        Member("Name", &P::Name),
        Member("Menge", &P::Menge),
        Member("Einheit", &P::Einheit),
        Member("Rolle", &P::Rolle),
        Member("Hinweis", &P::Hinweis),
        Member("AusRezeptur", &P::AusRezeptur),
        Derived("AusBibliothek", &P::AusBibliothek),
    };
};

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Modell::RezepturVerweis> {
    using R = Ordavin::Kern::Modell::RezepturVerweis;
    static constexpr std::string_view Name = "RezepturVerweis";
    static constexpr auto Members =
        std::tuple{Member("DokumentId", &R::DokumentId), Member("Name", &R::Name)};
};
