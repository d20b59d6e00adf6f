/*
 * Turns the stored time into local display text ending in "Uhr".
 */
#include "VersandZeile.h"

#include "Ortszeit.h"

namespace Ordavin::ViewModels {

QString VersandZeile::zeit() const {
    return QString::fromStdString(Ortszeit(m_eintrag.Zeit)) + QStringLiteral(" Uhr");
}

} // namespace Ordavin::ViewModels
