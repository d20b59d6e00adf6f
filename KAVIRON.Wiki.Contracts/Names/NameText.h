#pragma once

#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Contracts::Names {

/// The display form and the sort key of a name. White space means the characters of the Unicode
/// White_Space property; lower-casing is invariant.
class NameText {
public:
    /// Runs of white space become one blank between content and disappear at both ends; a text already
    /// in that form comes back unchanged. The empty text for a text of white space only.
    static std::string Display(std::string_view text);

    /// The key by which names sort, for one of the normalisation keys: marks removed, lower case, "ß"
    /// as "ss", and without a leading run of double quotes, apostrophes, opening parentheses and blanks.
    /// A Pinyin name is first reduced to its compact form with "u" for "ü".
    static std::string SortKey(std::string_view text, std::string_view normalization);

    /// A Pinyin name in lower case without tone marks, white space, apostrophes and hyphens; other
    /// marks stay, so "ǘ" becomes "ü".
    static std::string PinyinKey(std::string_view text);
};

} // namespace KAVIRON::Wiki::Contracts::Names
