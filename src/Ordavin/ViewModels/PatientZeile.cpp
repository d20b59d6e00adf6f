/*
 * Builds the texts of a patient row that depend on which values are present and on singular or
 * plural.
 */
#include "PatientZeile.h"

#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>

namespace Ordavin::ViewModels {

std::string PatientZeile::Details(const Kern::Modell::PatientDaten& patient) {
    std::string details;
    if (patient.Geburtsdatum)
        details = "geb. " + Velmora::Core::GermanFormat::Date(*patient.Geburtsdatum);
    // Trimming only decides whether there is a number; blanks alone count as none. The separator
    // appears only after a birth date.
    if (patient.Nummer && !Velmora::Core::Text::Trim(*patient.Nummer).empty())
        details += (details.empty() ? "Nr. " : " · Nr. ") + *patient.Nummer;
    return details;
}

std::string PatientZeile::Anzahl(std::int32_t anzahl) {
    return anzahl == 1 ? std::string("1 Rezept") : std::to_string(anzahl) + " Rezepte";
}

} // namespace Ordavin::ViewModels
