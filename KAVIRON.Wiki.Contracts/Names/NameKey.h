#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Names {

/// The two parts of a valid name key.
struct NameKeyParts {
    std::string System;
    /// None for a key without colon.
    std::optional<std::string> Language;

    bool operator==(const NameKeyParts&) const = default;
};

/// Name keys address one name of an article: a system token alone ("lat") for a system whose names
/// hold for all languages, or a system token, one colon and a language token ("name:de").
class NameKey {
public:
    /// The parts of a valid key; none for an invalid or empty one. A system token is 1 to 32 of a–z,
    /// 0–9 and "_", a language token 1 to 16 of a–z, 0–9 and "-", each starting with a–z.
    static std::optional<NameKeyParts> TryParse(std::string_view key);

    /// The part before the first colon, without validation: the whole key without a colon, the empty
    /// text for a key that starts with one.
    static std::string_view SystemOf(std::string_view key);
};

} // namespace KAVIRON::Wiki::Contracts::Names
