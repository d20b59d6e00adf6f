#pragma once

#include <string>
#include <string_view>

namespace Velmora::Blocks {

/// The text with each UTF-16 character replaced by its invariant (simple) upper-case mapping. A
/// character beyond U+FFFF is two UTF-16 characters, surrogates, which have no case: it stays as it is.
/// Two texts that give the same result are equal "ordinally ignoring case". Bytes that are no valid
/// UTF-8 are kept unchanged.
std::string UpperInvariant(std::string_view text);
/// The same with the invariant (simple) lower-case mapping.
std::string LowerInvariant(std::string_view text);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

} // namespace Velmora::Blocks
