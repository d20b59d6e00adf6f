/*
 * Builds the single line that sums up a favourite in a list, from its old text or from its present
 * content.
 */
#include "FavoritZeile.h"

#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Velmora.Core/Text.h>
#include <algorithm>

namespace Ordavin::ViewModels {

std::string FavoritZeile::Inhalt(const Kern::Modell::Favorit& favorit) {
    // Formulas don't count here: a flagged favourite with formulas but no lines still shows its
    // old text.
    if (favorit.MussGeprueftWerden && favorit.Positionen.empty()) {
        auto alt = favorit.AltText.value_or("");
        std::replace(alt.begin(), alt.end(), '\n', ' ');
        return std::string(Velmora::Core::Text::Trim(alt));
    }
    // With nothing to append, the result is the dosage form followed by a bare colon and space.
    std::string inhalt = Kern::Dokumente::RezeptText::Darreichung(favorit.Darreichungsform) + ": ";
    bool erster = true;
    const auto anhaengen = [&](const std::string& name) {
        if (!erster)
            inhalt += ", ";
        inhalt += name;
        erster = false;
    };
    for (const auto& rezeptur : favorit.Rezepturen)
        anhaengen(rezeptur.Name);
    // The lines a formula brought are named by the formula already.
    for (const auto& position : favorit.Positionen)
        if (!position.AusRezeptur)
            anhaengen(position.Name);
    return inhalt;
}

} // namespace Ordavin::ViewModels
