#pragma once

#include <string_view>

namespace Velmora::Core {

/// Compares two UTF-8 texts as a German reader sorts them, without regard to letter case (accents and
/// umlauts still count): below zero when `a` comes first, zero when they sort alike, above zero when
/// `b` comes first. Safe to call from several threads at once.
int CompareGermanIgnoreCase(std::string_view a, std::string_view b);

} // namespace Velmora::Core
