#pragma once

// The character classes of tokens, shared by everything that cuts text into words for the index.
namespace Velmora::Search::TextRules {

/// U+3400–U+4DBF, U+4E00–U+9FFF, U+F900–U+FAFF and U+20000–U+3FFFF.
bool IsCjkIdeograph(char32_t rune);
/// U+FDD0–U+FDEF and every code point whose low 16 bits are FFFE or FFFF.
bool IsNoncharacter(char32_t rune);
/// Letters, numbers, private use and unassigned code points (but noncharacters) are token characters;
/// a combining mark of U+0300–U+036F is one only inside a token already under way.
bool IsTokenRune(char32_t rune, bool inToken);

} // namespace Velmora::Search::TextRules
