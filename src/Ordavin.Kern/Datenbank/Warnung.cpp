#include "Warnung.h"

#include <iostream>
#include <string>

namespace Ordavin::Kern::Datenbank {

void Warnung(std::string_view text) {
    // One write per line, so that warnings of parallel reads do not interleave mid-line.
    std::string zeile = "Warnung: ";
    zeile += text;
    zeile += '\n';
    std::cerr << zeile << std::flush;
}

} // namespace Ordavin::Kern::Datenbank
