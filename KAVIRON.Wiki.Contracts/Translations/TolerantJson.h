#pragma once

#include <Velmora.Core/JsonReader.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Translations {

/// Block JSON that cannot be read.
class TolerantJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reading of block JSON as the translation view needs it: strict syntax, but a member name may occur
/// twice in an object, and numbers keep the text they were written in.
class TolerantJson {
public:
    static constexpr std::size_t MaxDepth = 256;

    /// Exactly one JSON value, white space around it allowed; no comments, no trailing commas, at most
    /// 256 levels deep. Throws TolerantJsonError; content after the value gives the message "Nach dem
    /// JSON-Wert folgt weiterer Inhalt.".
    static Velmora::Core::JsonValue ParseElement(std::string_view text);

    /// The element as a changeable tree whose objects hold each member name once: a later member
    /// replaces the value of an earlier one of the same name and keeps the earlier one's place. None
    /// for JSON null.
    static std::optional<Velmora::Core::JsonValue> ToNode(const Velmora::Core::JsonValue& element);
};

} // namespace KAVIRON::Wiki::Contracts::Translations
