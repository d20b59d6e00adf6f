/*
 * Turns a shadow's offset, blur and spread into the margin it needs around its box.
 */
#include "Schatten.h"

#include <algorithm>

namespace Ordavin::Themes {

Abstaende Schatten::rand() const {
    if (farbe.alpha() == 0)
        return {};
    const qreal weite = unschaerfe + ausdehnung;
    // With y 8 and blur 24 the top gets 16 and the bottom 32.
    return {std::max<qreal>(0, weite - x), std::max<qreal>(0, weite - y), std::max<qreal>(0, weite + x),
            std::max<qreal>(0, weite + y)};
}

} // namespace Ordavin::Themes
