#pragma once

#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Ordavin::Kern::Bibliothek {

/// The state of the library.
struct BibliotheksStand {
    /// The library has been loaded at least once.
    bool Geladen = false;
    /// One line per open shelf, in display order.
    std::vector<std::string> Regale;
    /// Distinct articles in the library.
    std::int32_t Artikel = 0;
    /// When the current state was built.
    std::optional<Velmora::Core::Instant> GeladenAm;
    /// One message per shelf release that was skipped.
    std::vector<std::string> Probleme;

    /// Loaded, and no shelf is open; false while not loaded.
    bool Leer() const { return Geladen && Regale.empty(); }

    /// The state before the first load.
    static const BibliotheksStand NichtGeladen;

    bool operator==(const BibliotheksStand&) const = default;
};

inline const BibliotheksStand BibliotheksStand::NichtGeladen{};

} // namespace Ordavin::Kern::Bibliothek

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Bibliothek::BibliotheksStand> {
    using S = Ordavin::Kern::Bibliothek::BibliotheksStand;
    static constexpr std::string_view Name = "BibliotheksStand";
    static constexpr auto Members = std::tuple{
        Member("Geladen", &S::Geladen),     Member("Regale", &S::Regale),     Member("Artikel", &S::Artikel),
        Member("GeladenAm", &S::GeladenAm), Member("Probleme", &S::Probleme), Derived("Leer", &S::Leer)};
};
