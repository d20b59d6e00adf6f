#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// How shelf releases are named.
class RegalFormat {
public:
    /// The format a shelf file's manifest names, and the newest version of it this client reads.
    static constexpr std::string_view Format = "kavwiki-regal";
    static constexpr std::int32_t FormatVersion = 1;

    /// Code, hyphen, number, ".regal": "tcm-arzneimittel-12.regal". The number is not checked.
    static std::string Dateiname(std::string_view code, std::int32_t number);
    /// None for a valid code (3 to 40 of "a"–"z", digits and single inner hyphens), else the German
    /// message of the first rule it breaks.
    static std::optional<std::string> PruefeCode(std::optional<std::string_view> code);
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
