#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Search {

/// A 64-bit integer in plain decimal digits, as the index's key and reference texts write it: white space
/// (tab to carriage return, blank) allowed before and after, one leading "+" or "-". None for anything
/// else, an empty text and a value out of range.
std::optional<std::int64_t> ParseInvariantInt64(std::string_view text);

} // namespace KAVIRON::Wiki::Client::Core::Search
