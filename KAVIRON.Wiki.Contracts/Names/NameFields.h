#pragma once

#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Names {

class NameFields {
public:
    /// The label stored for `language` where it holds more than white space; otherwise the first such
    /// label of the dictionary in its order; otherwise `fallback` (also for no dictionary). A label is
    /// returned as stored, untrimmed.
    static std::string LabelOf(const TextMap<std::optional<std::string>>* labels, std::string_view fallback,
                               std::string_view language);
};

} // namespace KAVIRON::Wiki::Contracts::Names
