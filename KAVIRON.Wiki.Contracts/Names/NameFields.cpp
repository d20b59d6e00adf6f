/*
 * Picks the label to show from a dictionary by language, passing over absent and blank ones.
 */
#include "NameFields.h"

#include <Velmora.Core/Text.h>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

bool IsUsable(const std::optional<std::string>* label) {
    // The null test comes first because `Find` yields null for a language without entry.
    return label != nullptr && label->has_value() && !Velmora::Core::Text::Trim(**label).empty();
}

} // namespace

std::string NameFields::LabelOf(const TextMap<std::optional<std::string>>* labels, std::string_view fallback,
                                std::string_view language) {
    if (labels == nullptr)
        return std::string(fallback);
    if (const auto* wanted = labels->Find(language); IsUsable(wanted))
        return **wanted;
    // The wanted label, if blank, is met again here and skipped by the same test.
    for (const auto& [key, label] : *labels)
        if (IsUsable(&label))
            return *label;
    return std::string(fallback);
}

} // namespace KAVIRON::Wiki::Contracts::Names
