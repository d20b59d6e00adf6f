#pragma once

#include <Velmora.Core/Record.h>
#include <concepts>
#include <string_view>

namespace Velmora::Blocks {

/// Marks an enumeration of the block model: block JSON writes it by member name and reads it
/// tolerantly (TolerantEnumConverter). `Name` is the type name its warnings show.
template <typename E> struct BlockEnum;

template <typename E>
concept TolerantEnum = Core::NamedEnum<E> && requires {
    { BlockEnum<E>::Name } -> std::convertible_to<std::string_view>;
};

} // namespace Velmora::Blocks

// One entry of an EnumNames table: the member and its name as stored documents spell it.
#define VELMORA_BLOCK_ENUM_MEMBER(E, m)                                                                      \
    std::pair {                                                                                              \
        Velmora::Blocks::E::m, std::string_view(#m)                                                          \
    }
