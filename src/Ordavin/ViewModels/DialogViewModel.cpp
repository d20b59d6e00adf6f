/*
 * Stores a dialog's error text, announcing it through two signals, and hands its optional height
 * on as a QVariant.
 */
#include "DialogViewModel.h"

namespace Ordavin::ViewModels {

void DialogViewModel::setFehler(const std::optional<QString>& fehler) {
    setzen(m_fehler, fehler, &DialogViewModel::fehlerChanged, &DialogViewModel::hatFehlerChanged);
}

QVariant DialogViewModel::hoeheWert() const {
    const auto wert = hoehe();
    return wert ? QVariant(*wert) : QVariant();
}

} // namespace Ordavin::ViewModels
