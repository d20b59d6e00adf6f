/*
 * Turns one JSON value into an enumeration's number. A string is matched first against the member
 * names and then as a number, and a JSON number goes straight to the lookup by value. No branch
 * throws on a mismatch: strings and numbers warn through BlockSerializer and yield 0, other kinds
 * yield 0 without a warning.
 */
#include "TolerantEnumConverter.h"

#include "BlockSerializer.h"
#include "InvariantCase.h"
#include "NumberText.h"

#include <Velmora.Core/Text.h>
#include <optional>
#include <string>

namespace Velmora::Blocks {
namespace {

// Compares in 64 bits, so a number parsed from a string that lies outside the 32-bit range matches
// no member.
std::optional<std::int32_t> MemberWithValue(std::span<const EnumMember> members, std::int64_t number) {
    for (const auto& member : members)
        if (member.Value == number)
            return member.Value;
    return std::nullopt;
}

} // namespace

std::int32_t ReadTolerantEnum(const Core::JsonValue& value, std::span<const EnumMember> members,
                              std::string_view enumName) {
    if (value.IsString()) {
        const auto text = Core::Text::Trim(value.text);
        // Names go before digits, so " select " and "3" both end at the member named Select with
        // value 3.
        for (const auto& member : members)
            if (EqualsIgnoreCase(text, member.Name))
                return member.Value;
        if (const auto number = NumberText::IntegerFromText(text))
            if (const auto member = MemberWithValue(members, *number))
                return *member;
        BlockSerializer::ReportWarning("Unbekannter Wert '" + value.text + "' für " + std::string(enumName) +
                                       " - Standardwert verwendet");
        return 0;
    }
    if (value.IsNumber()) {
        // Read as a 64-bit integer, then narrowed to the enumeration's 32 bits.
        if (const auto number = NumberText::IntegerFromJsonNumber(value.text))
            if (const auto member = MemberWithValue(members, static_cast<std::int32_t>(*number)))
                return *member;
        BlockSerializer::ReportWarning("Unbekannter Zahlenwert für " + std::string(enumName) +
                                       " - Standardwert verwendet");
        return 0;
    }
    return 0;
}

} // namespace Velmora::Blocks
