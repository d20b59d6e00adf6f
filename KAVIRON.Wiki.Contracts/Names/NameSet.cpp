/*
 * Judges names by their display form, so a text that NameText::Display reduces to nothing counts
 * as no name, in lookup as well as in the emptiness test.
 */
#include "NameSet.h"

#include "NameText.h"

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

bool HasContent(const std::optional<std::string>& text) {
    return text && !NameText::Display(*text).empty();
}

} // namespace

std::optional<std::string> NameSet::Get(std::string_view key) const {
    const auto* value = Values.Find(key);
    // A key can be missing, or present with an absent text; both are ruled out before the double
    // dereference below.
    if (value == nullptr || !value->has_value())
        return std::nullopt;
    std::string display = NameText::Display(**value);
    if (display.empty())
        return std::nullopt;
    return display;
}

bool NameSet::IsEmpty() const {
    for (const auto& [key, value] : Values)
        if (HasContent(value))
            return false;
    for (const auto& [key, synonyms] : Synonyms) {
        if (!synonyms)
            continue;
        for (const auto& synonym : *synonyms)
            if (HasContent(synonym))
                return false;
    }
    return Sources.empty();
}

} // namespace KAVIRON::Wiki::Contracts::Names
