#pragma once

#include "GdtAuftrag.h"

#include <string_view>

namespace Ordavin::Kern::Gdt {

/// Reads the practice system's request file. Tolerant: whatever is unusual but usable becomes a hint;
/// only an empty file, one without an accepted record and one without the patient's surname fail.
class GdtLeser {
public:
    /// `bytes` as read from the file; `eingestellt` the workstation's configured set. Throws GdtFehler.
    static GdtAuftrag Lesen(std::string_view bytes, GdtZeichensatz eingestellt);
};

} // namespace Ordavin::Kern::Gdt
