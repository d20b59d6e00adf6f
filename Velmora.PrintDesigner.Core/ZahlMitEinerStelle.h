#pragma once

#include <string>

namespace Velmora::PrintDesigner::Core {

/// A number as "0.#" in German, for widths and thicknesses in labels: at most one decimal after a
/// comma, rounded half away from zero; 0,5 and 50.
std::string ZahlMitEinerStelle(double wert);

} // namespace Velmora::PrintDesigner::Core
