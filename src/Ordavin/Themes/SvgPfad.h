#pragma once

#include <QPainterPath>
#include <string_view>

namespace Ordavin::Themes {

/// Reads SVG path data into a painter path: the commands M, L, C, S and Z in absolute and relative form,
/// and relative arcs. Malformed data throws std::invalid_argument.
QPainterPath svgPfadLesen(std::string_view daten);

} // namespace Ordavin::Themes
