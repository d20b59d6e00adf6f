#pragma once

#include <string>
#include <string_view>

namespace Velmora::Blocks {

/// Decodes HTML character references: the named references of HTML 4 (and "&apos;"), decimal ones
/// ("&#228;") and hexadecimal ones ("&#xE4;"), each closed by ";" and matched with letter case. A
/// reference that is not recognised, or one for a character that cannot stand in text (zero, a
/// surrogate, past U+10FFFF), stays as written.
std::string HtmlDecode(std::string_view text);

} // namespace Velmora::Blocks
