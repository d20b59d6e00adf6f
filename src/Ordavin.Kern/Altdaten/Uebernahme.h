#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <string>
#include <vector>

namespace Ordavin::Kern::Altdaten {

/// The progress of a take-over: the running step and how far the run is, 0 to 100.
struct UebernahmeStand {
    std::string Schritt;
    std::int32_t Prozent = 0;

    bool operator==(const UebernahmeStand&) const = default;
};

/// What a take-over brought over and what it found there already.
struct UebernahmeErgebnis {
    std::int32_t Rezepte = 0;
    std::int32_t Behandler = 0;
    std::int32_t Empfaenger = 0;
    std::int32_t Textbausteine = 0;
    std::int32_t Favoriten = 0;
    /// Of the favourites, those marked for checking.
    std::int32_t FavoritenZuPruefen = 0;
    std::int32_t Versand = 0;
    std::int32_t Notizen = 0;
    /// Old notes whose library article does not exist; not taken over.
    std::int32_t NotizenOhneArtikel = 0;
    /// Old rows taken over before (notes: whose article has a note already).
    std::int32_t SchonDa = 0;
    /// Hints for the user, in the order they arose.
    std::vector<std::string> Hinweise;

    bool operator==(const UebernahmeErgebnis&) const = default;

    /// Every record created.
    std::int32_t Neu() const {
        return Rezepte + Behandler + Empfaenger + Textbausteine + Favoriten + Versand + Notizen;
    }
};

} // namespace Ordavin::Kern::Altdaten

namespace Velmora::Core {

template <> struct RecordDescription<Ordavin::Kern::Altdaten::UebernahmeStand> {
    using S = Ordavin::Kern::Altdaten::UebernahmeStand;
    static constexpr std::string_view Name = "UebernahmeStand";
    static constexpr auto Members =
        std::tuple{Member("Schritt", &S::Schritt), Member("Prozent", &S::Prozent)};
};

template <> struct RecordDescription<Ordavin::Kern::Altdaten::UebernahmeErgebnis> {
    using E = Ordavin::Kern::Altdaten::UebernahmeErgebnis;
    static constexpr std::string_view Name = "UebernahmeErgebnis";
    static constexpr auto Members = std::tuple{
        Member("Rezepte", &E::Rezepte),
        Member("Behandler", &E::Behandler),
        Member("Empfaenger", &E::Empfaenger),
        Member("Textbausteine", &E::Textbausteine),
        Member("Favoriten", &E::Favoriten),
        Member("FavoritenZuPruefen", &E::FavoritenZuPruefen),
        Member("Versand", &E::Versand),
        Member("Notizen", &E::Notizen),
        Member("NotizenOhneArtikel", &E::NotizenOhneArtikel),
        Member("SchonDa", &E::SchonDa),
        Member("Hinweise", &E::Hinweise),
        Derived("Neu", &E::Neu),
    };
};

} // namespace Velmora::Core
