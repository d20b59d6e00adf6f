#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Blocks {

/// A 128-bit identifier. Its only text form is 32 hexadecimal digits in the groups 8-4-4-4-12 joined by
/// hyphens (36 characters, no braces): written in lower case, read in either case.
class Guid {
public:
    /// All digits zero.
    Guid() = default;

    /// A new random identifier (version 4).
    static Guid New();

    /// None for any text that is not exactly the 36-character form.
    static std::optional<Guid> Parse(std::string_view text);

    std::string ToString() const;

    bool operator==(const Guid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

/// A new random GUID as its text: what every new block takes as its `Id`.
std::string NewGuidText();

void PrintValue(std::string& out, const Guid& guid);

} // namespace Velmora::Blocks
