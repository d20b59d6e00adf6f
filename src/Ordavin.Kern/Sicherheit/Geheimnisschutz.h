#pragma once

#include "IGeheimnisschutz.h"

#include <memory>

namespace Ordavin::Kern::Sicherheit {

class Geheimnisschutz {
public:
    Geheimnisschutz() = delete;

    /// The protector of the logged-in user, with the user's default key file. The work environment
    /// asks for it once at start.
    static std::unique_ptr<IGeheimnisschutz> FuerDiesenBenutzer();
};

} // namespace Ordavin::Kern::Sicherheit
