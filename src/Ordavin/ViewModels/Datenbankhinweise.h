#pragma once

namespace Ordavin::ViewModels {

/// What a page or dialog shows on a workstation that has no access to the practice database yet.
inline constexpr auto KeineDatenbank = "Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis "
                                       "verbunden. Bitte unter Einstellungen einrichten.";

/// The end of a page message that names a cause from the practice database in brackets.
inline constexpr auto DatenbankPruefen = "). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.";

} // namespace Ordavin::ViewModels
