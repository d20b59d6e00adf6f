#pragma once

#include "IDokumentArt.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Dokumente {

/// The register of document kinds. Built once on first use; further kinds go beside `Standard`.
class DokumentArten {
public:
    /// The kind used when nothing else selects one: the prescription.
    static const IDokumentArt& Standard();
    static const std::vector<const IDokumentArt*>& Alle();

    /// The kind whose key equals the trimmed word, ignoring case; none for a blank word.
    static const IDokumentArt* Finden(std::optional<std::string_view> wort);
    /// The kind asked for by the value of GDT field 8402, ignoring case; none for a blank value.
    static const IDokumentArt* AusGdtKennfeld(std::optional<std::string_view> wert);
};

} // namespace Ordavin::Kern::Dokumente
