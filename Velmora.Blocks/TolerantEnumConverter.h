#pragma once

#include "BlockEnum.h"

#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Record.h>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Velmora::Blocks {

struct EnumMember {
    std::int32_t Value;
    std::string_view Name;
};

/// The tolerant reading of one enumeration value: a member name in any letter case or a member's number,
/// as a string (surrounding white space ignored) or as a JSON number. Anything else gives the value 0:
/// a string or number that names no member with a warning that names `enumName`, null, a bool, an
/// object or an array silently.
std::int32_t ReadTolerantEnum(const Core::JsonValue& value, std::span<const EnumMember> members,
                              std::string_view enumName);

/// Reads and writes the enumerations of the block model by member name. A value that is no member never
/// fails a block: it falls back to the member with the value 0, which need not be the member's default.
template <TolerantEnum E> struct TolerantEnumConverter {
    static E Read(const Core::JsonValue& value) {
        return static_cast<E>(ReadTolerantEnum(value, Members, BlockEnum<E>::Name));
    }

    /// The member name; a value that is no member (set in code) as its digits, "7".
    static void Write(Core::JsonWriter& writer, E value) { writer.String(Core::EnumName(value)); }

private:
    static constexpr auto Members = [] {
        constexpr auto& names = Core::EnumNames<E>::Values;
        std::array<EnumMember, names.size()> members{};
        for (std::size_t i = 0; i < names.size(); ++i)
            members[i] = {static_cast<std::int32_t>(names[i].first), names[i].second};
        return members;
    }();
};

} // namespace Velmora::Blocks
