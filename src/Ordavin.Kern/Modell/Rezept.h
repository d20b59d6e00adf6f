#pragma once

#include "Aufzaehlungen.h"
#include "PatientDaten.h"
#include "Position.h"

#include <Velmora.Core/Time.h>

namespace Ordavin::Kern::Modell {

/// One prescription.
struct Rezept {
    /// 24 hexadecimal digits of the stored document; none before the first save.
    std::optional<std::string> Id;
    /// Key of the document kind.
    std::string Art = "rezept";
    RezeptHerkunft Herkunft = RezeptHerkunft::Ordavin;
    std::optional<PatientDaten> Patient;
    std::chrono::year_month_day Datum = std::chrono::year{1} / 1 / 1;
    Velmora::Core::TimeOfDay Uhrzeit;
    std::optional<std::string> BehandlerId;
    /// The practitioner's name at the time of writing.
    std::optional<std::string> BehandlerName;
    Modell::Rezeptart Rezeptart = Modell::Rezeptart::Arzneimittel;
    Modell::Darreichungsform Darreichungsform = Modell::Darreichungsform::Granulat;
    std::vector<Position> Positionen;
    std::vector<RezepturVerweis> Rezepturen;
    std::optional<std::int32_t> AnzahlTagesdosen;
    std::optional<std::string> Einnahmehinweis;
    std::optional<std::string> Zubereitungshinweis;
    /// Full text and row id of a prescription taken over from the predecessor program.
    std::optional<std::string> AltText;
    std::optional<std::int32_t> AltOid;
    std::optional<std::string> DrucklayoutId;
    Velmora::Core::Instant Angelegt = Velmora::Core::ZeroInstant;
    Velmora::Core::Instant Geaendert = Velmora::Core::ZeroInstant;
    /// The workstation that saved it.
    std::optional<std::string> Arbeitsplatz;
    /// Version counter for optimistic concurrency.
    std::int32_t Stand = 0;
    /// Set while the prescription is in the recycle bin.
    std::optional<Velmora::Core::Instant> Geloescht;

    bool operator==(const Rezept&) const = default;

    bool IstAltrezept() const { return Herkunft == RezeptHerkunft::Altversion; }
};

} // namespace Ordavin::Kern::Modell

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Modell::Rezept> {
    using R = Ordavin::Kern::Modell::Rezept;
    static constexpr std::string_view Name = "Rezept";
    static constexpr auto Members = std::tuple{
        Member("Id", &R::Id),
        Member("Art", &R::Art),
        Member("Herkunft", &R::Herkunft),
        Member("Patient", &R::Patient),
        Member("Datum", &R::Datum),
        Member("Uhrzeit", &R::Uhrzeit),
        Member("BehandlerId", &R::BehandlerId),
        Member("BehandlerName", &R::BehandlerName),
        Member("Rezeptart", &R::Rezeptart),
        Member("Darreichungsform", &R::Darreichungsform),
        Member("Positionen", &R::Positionen),
        Member("Rezepturen", &R::Rezepturen),
        Member("AnzahlTagesdosen", &R::AnzahlTagesdosen),
        Member("Einnahmehinweis", &R::Einnahmehinweis),
        Member("Zubereitungshinweis", &R::Zubereitungshinweis),
        Member("AltText", &R::AltText),
        Member("AltOid", &R::AltOid),
        Member("DrucklayoutId", &R::DrucklayoutId),
        Member("Angelegt", &R::Angelegt),
        Member("Geaendert", &R::Geaendert),
        Member("Arbeitsplatz", &R::Arbeitsplatz),
        Member("Stand", &R::Stand),
        Member("Geloescht", &R::Geloescht),
        Derived("IstAltrezept", &R::IstAltrezept),
    };
};
