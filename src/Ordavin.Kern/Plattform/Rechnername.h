#pragma once

#include <string>

namespace Ordavin::Kern::Plattform {

/// The name of this computer as the system knows it (the host name); empty when the system gives none.
std::string Rechnername();

} // namespace Ordavin::Kern::Plattform
