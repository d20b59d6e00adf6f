#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// The 444 Pinyin syllables and the splitting of a run of letters into them, so that Pinyin typed with
/// or without tone marks, blanks or "v" for "ü" meets the library's names syllable by syllable. The
/// tables are built once, on first use.
class PinyinSyllables {
public:
    /// Texts longer than this many UTF-16 code units are not split.
    static constexpr std::size_t MaxLength = 64;

    /// Up to `maxResults` segmentations of the text into syllables, in search order (longer syllables
    /// first). The syllables are the normalised letters: lower case, without tone marks, with "ü" for
    /// "ü", "v" and "u" with a diaeresis mark. A syllable carries at most one tone mark. A first pass
    /// refuses syllables that begin with a, e or o after the first; only where it finds nothing does a
    /// second pass allow them. Empty where the text holds anything but letters and marks, or cannot be
    /// split.
    static std::vector<std::vector<std::string>> Split(std::string_view text, std::int32_t maxResults);
    static std::vector<std::vector<std::string>> Split(std::u16string_view text, std::int32_t maxResults);
};

} // namespace KAVIRON::Wiki::Contracts::Names
