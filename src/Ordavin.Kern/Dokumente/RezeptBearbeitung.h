#pragma once

#include "Bearbeitung.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Bibliothek/Uebernahme.h>
#include <Ordavin.Kern/Modell/Aufzaehlungen.h>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Dokumente {

/// The two ways the prescription editor changes positions with the help of the library: taking an
/// article or formula over, and switching the dosage form. Both leave the lists they are given alone and
/// turn everything the library cannot supply into a hint instead of a failure.
class RezeptBearbeitung {
public:
    static constexpr std::string_view SchonImRezept = " steht schon im Rezept.";
    static constexpr std::string_view Mehrfach = " steht jetzt mehrfach im Rezept – bitte die Mengen prüfen.";
    static constexpr std::string_view Cave = "Cave: ";
    static constexpr std::string_view FehltInBibliothek =
        " fehlt in der Bibliothek; die Menge bleibt unverändert.";

    /// Appends what the library contributes for one article (the editor asks the bridge for it with the
    /// current dosage form). A single article that already stands as a single article, and a formula that
    /// already stands in the prescription, are refused with a hint.
    static Bearbeitung Hinzufuegen(const std::vector<Modell::Position>& positionen,
                                   const std::vector<Modell::RezepturVerweis>& rezepturen,
                                   const Bibliothek::Uebernahme& uebernahme);

    /// Recomputes the amounts of the library's positions for the new dosage form: a formula is taken over
    /// anew as one block at the place of its first position, a single article takes the library's amount.
    /// Failures of the library reach the caller.
    static Bearbeitung FormWechseln(const std::vector<Modell::Position>& positionen,
                                    const std::vector<Modell::RezepturVerweis>& rezepturen,
                                    Modell::Darreichungsform form, const Bibliothek::IBibliothek& bibliothek);
};

} // namespace Ordavin::Kern::Dokumente
