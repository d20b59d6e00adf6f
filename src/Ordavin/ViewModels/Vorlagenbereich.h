#pragma once

#include <cstdint>

namespace Ordavin::ViewModels {

/// The part of a print layout the designer edits: the page settings or one of the three scripts.
enum class Vorlagenbereich : std::int32_t {
    Seite = 0,
    Kopf = 1,
    Fuss = 2,
    Hintergrund = 3,
};

} // namespace Ordavin::ViewModels
