/*
 * Maps the kind of a search hit to its German word and its icon name for the hit list.
 */
#include "TrefferViewModel.h"

namespace Ordavin::ViewModels {

using Kern::Bibliothek::Artikelart;

QString TrefferViewModel::art() const {
    switch (m_treffer.Art) {
    case Artikelart::Arznei:
        return QStringLiteral("Arznei");
    case Artikelart::Rezeptur:
        return QStringLiteral("Rezeptur");
    case Artikelart::Fertigarznei:
        return QStringLiteral("Fertigarznei");
    default:
        return {};
    }
}

QString TrefferViewModel::symbol() const {
    switch (m_treffer.Art) {
    case Artikelart::Rezeptur:
        return QStringLiteral("fa-mortar-pestle");
    case Artikelart::Fertigarznei:
        return QStringLiteral("fa-prescription");
    // Arznei and unlisted kinds share the leaf, although art() gives the latter no word.
    default:
        return QStringLiteral("fa-leaf");
    }
}

} // namespace Ordavin::ViewModels
