#pragma once

#include <string_view>

namespace Ordavin::Kern::Datenbank {

/// Reports something the storage layer tolerated but should not have found (an enumeration number
/// that names no member): one line on stderr, so a damaged document is noticed without failing the read.
void Warnung(std::string_view text);

} // namespace Ordavin::Kern::Datenbank
