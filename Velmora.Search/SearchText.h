#pragma once

#include <string>
#include <string_view>

// Prepares every searchable text before the writer stores it, so that the index and the query side
// cut words the same way.
namespace Velmora::Search::SearchText {

/// Sanitize, NFC, IsolateSeparators and, with CJK separation, SeparateCjk. Empty gives empty.
std::string Prepare(std::string_view text, bool cjkSeparation);
/// Prepare on a text the caller owns: one that needs no change is kept as it is, without a copy.
void PrepareInPlace(std::string& text, bool cjkSeparation);
/// Invalid UTF-8 becomes U+FFFD and noncharacters a blank, which keeps the snippet markers U+FDD0 and
/// U+FDD1 out of the index.
std::string Sanitize(std::string_view text);
/// Puts U+200B around non-ASCII separators (punctuation, symbols) that touch a word.
std::string IsolateSeparators(std::string_view text);
/// Puts U+200B between a CJK ideograph and a neighbour that is not white space.
std::string SeparateCjk(std::string_view text);
bool MustIsolate(char32_t rune);

} // namespace Velmora::Search::SearchText
