/*
 * Reads block JSON with the library's reader under a depth limit, turns its errors into
 * TolerantJsonError, and can rebuild a parsed tree so that repeated member names collapse into
 * one.
 */
#include "TolerantJson.h"

#include <algorithm>

namespace KAVIRON::Wiki::Contracts::Translations {
namespace {

using Velmora::Core::JsonValue;

Velmora::Core::JsonReadOptions Options() {
    Velmora::Core::JsonReadOptions options;
    options.maxDepth = TolerantJson::MaxDepth;
    return options;
}

// Recurses through arrays and objects, so names are merged at every level: {"a":1,"b":2,"a":3}
// becomes {"a":3,"b":2}. The input tree stays untouched, as the work is done on a copy.
JsonValue Converted(const JsonValue& element) {
    JsonValue node = element;
    if (element.IsArray()) {
        for (auto& entry : node.elements)
            entry = Converted(entry);
    } else if (element.IsObject()) {
        node.members.clear();
        for (const auto& [name, value] : element.members) {
            auto existing = std::find_if(node.members.begin(), node.members.end(),
                                         [&](const auto& member) { return member.first == name; });
            if (existing == node.members.end())
                node.members.emplace_back(name, Converted(value));
            else
                existing->second = Converted(value);
        }
    }
    return node;
}

} // namespace

JsonValue TolerantJson::ParseElement(std::string_view text) {
    try {
        return Velmora::Core::ReadJson(text, Options());
    } catch (const Velmora::Core::JsonReadError& error) {
        // Where the text up to the failure is a whole value, what failed is the content after it.
        bool valueBefore = true;
        // Only the success of this second read counts. Its value is dropped and its own error
        // swallowed, so the message passed on below is that of the first failure.
        try {
            Velmora::Core::ReadJson(text.substr(0, error.Offset()), Options());
        } catch (const Velmora::Core::JsonReadError&) {
            valueBefore = false;
        }
        if (valueBefore)
            throw TolerantJsonError("Nach dem JSON-Wert folgt weiterer Inhalt.");
        throw TolerantJsonError(error.what());
    }
}

std::optional<JsonValue> TolerantJson::ToNode(const JsonValue& element) {
    if (element.IsNull())
        return std::nullopt;
    return Converted(element);
}

} // namespace KAVIRON::Wiki::Contracts::Translations
