#pragma once

#include "WikiSearchText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The search text's operations on the UTF-16 working copy of a text, shared by its source files; the
// public operations of WikiSearchText wrap them for UTF-8.
namespace KAVIRON::Wiki::Contracts::Names::SearchFolding {

/// The text cut at runs of white space, without empty tokens.
std::vector<std::string> Tokens(std::string_view text);

/// Below U+0100 the ASCII digits; from U+0100 general category Nd.
bool IsDigit(char16_t c);

std::u16string FoldDisplay(std::u16string_view text);
std::u16string FoldWord(std::u16string_view text);
std::u16string Strip(std::u16string_view text, WikiSearchText::StripCharacter strip);
std::u16string Composed(std::u16string_view text);
bool HasUmlaut(std::u16string_view text);
std::u16string WithUmlautPairs(std::u16string_view text);
std::u16string WithoutSharpS(std::u16string_view text);
std::u16string SplitDigits(std::u16string_view text, char16_t separator);

struct Word {
    std::int32_t Start = 0;
    std::int32_t Length = 0;
    std::u16string Folded;
};

std::vector<Word> Words(std::u16string_view text);
WikiSearchForm Build(std::u16string_view folded, WikiSearchText::StripCharacter strip, bool splitDigits);
std::vector<WikiSearchForm> BuildForms(std::u16string_view display, std::string_view normalization);

} // namespace KAVIRON::Wiki::Contracts::Names::SearchFolding
