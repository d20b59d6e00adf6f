#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Dto {

/// Whether an article's caution text counts at all.
class CautionRules {
public:
    /// The text trimmed of white space when it holds at least one letter or decimal digit, otherwise
    /// none. Each UTF-16 code unit is judged on its own, so a character beyond the Basic Multilingual
    /// Plane never counts.
    static std::optional<std::string> Text(std::optional<std::string_view> text);
};

} // namespace KAVIRON::Wiki::Contracts::Dto
