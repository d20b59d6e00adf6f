#pragma once

#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace KAVIRON::Wiki::Contracts::Translations {

/// A text chosen along a language chain, and the language it is in.
struct LocalizedValue {
    std::optional<std::string> Text;
    std::string Language;

    bool operator==(const LocalizedValue&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Translations

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Contracts::Translations::LocalizedValue> {
    using V = KAVIRON::Wiki::Contracts::Translations::LocalizedValue;
    static constexpr std::string_view Name = "LocalizedValue";
    static constexpr auto Members = std::tuple{Member("Text", &V::Text), Member("Language", &V::Language)};
};
