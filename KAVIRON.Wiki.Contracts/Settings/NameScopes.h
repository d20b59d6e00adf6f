#pragma once

#include <optional>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Settings {

/// Whether a name system keeps one name for all languages or its names per language.
class NameScopes {
public:
    static constexpr std::string_view Global = "global";
    static constexpr std::string_view Language = "language";

    /// Exact comparison; none is not known.
    static bool IsKnown(std::optional<std::string_view> text) { return text == Global || text == Language; }
};

} // namespace KAVIRON::Wiki::Contracts::Settings
