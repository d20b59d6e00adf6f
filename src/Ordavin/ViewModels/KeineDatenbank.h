#pragma once

namespace Ordavin::ViewModels {

/// What a page or dialog says while this workstation has no access to the practice's database.
inline constexpr char KeineDatenbank[] = "Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis "
                                         "verbunden. Bitte unter Einstellungen einrichten.";

} // namespace Ordavin::ViewModels
