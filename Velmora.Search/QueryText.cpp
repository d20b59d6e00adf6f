#include "Velmora.Search/QueryText.h"

#include "Velmora.Search/Runes.h"
#include "Velmora.Search/TextRules.h"

#include <optional>

namespace Velmora::Search::QueryText {

namespace {

using Runes::Invalid;

bool IsCjk(char32_t rune, bool cjkSeparation) {
    return cjkSeparation && rune != Invalid && TextRules::IsCjkIdeograph(rune);
}

/// Whether a cut between these two runes splits a token.
bool SplitsToken(char32_t before, char32_t after, bool cjkSeparation) {
    if (before == Invalid || after == Invalid)
        return false;
    return TextRules::IsTokenRune(before, true) && TextRules::IsTokenRune(after, true) &&
           !IsCjk(before, cjkSeparation) && !IsCjk(after, cjkSeparation);
}

/// One word of the input: its bytes and its length in UTF-16 code units, with the byte offset and the
/// runes around the point where a word too long is cut.
struct Word {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t Units = 0;
    std::size_t CutEnd = 0;
    char32_t BeforeCut = Invalid;
    char32_t AtCut = Invalid;
};

QueryTerm MakeTerm(std::string_view text, const Word& word, bool cjkSeparation) {
    const bool truncated = word.Units > MaxTermUnits;
    const auto end = truncated ? word.CutEnd : word.End;
    QueryTerm term{Tokenize(text.substr(word.Begin, end - word.Begin), cjkSeparation), truncated, false};
    if (truncated)
        term.CutInsideToken = SplitsToken(word.BeforeCut, word.AtCut, cjkSeparation);
    return term;
}

} // namespace

std::vector<QueryTerm> TokenizeTerms(std::string_view text, bool cjkSeparation) {
    std::vector<QueryTerm> terms;
    std::size_t readUnits = 0;
    std::optional<Word> word;
    const auto finishWord = [&] {
        if (!word)
            return;
        auto term = MakeTerm(text, *word, cjkSeparation);
        word.reset();
        if (!term.Tokens.empty())
            terms.push_back(std::move(term));
    };
    for (std::size_t i = 0; i < text.size() && terms.size() < MaxTerms;) {
        const auto rune = Runes::Next(text, i);
        readUnits += rune.Units();
        // A character that would end beyond the limit is not read; were it a surrogate pair, its first
        // half alone would be no character either.
        if (readUnits > MaxInputUnits)
            break;
        i = rune.End;
        if (Runes::IsWhiteSpace(rune.Value)) {
            finishWord();
            continue;
        }
        if (!word)
            word = Word{rune.Begin, rune.Begin, 0, rune.Begin, Invalid, Invalid};
        word->Units += rune.Units();
        word->End = rune.End;
        // The cut keeps the first 256 code units, or 255 when the 256th would be the first half of a pair.
        if (word->Units <= MaxTermUnits) {
            word->CutEnd = rune.End;
            word->BeforeCut = rune.Value;
        } else if (word->CutEnd == rune.Begin) {
            word->AtCut = rune.Value;
        }
    }
    if (terms.size() < MaxTerms)
        finishWord();
    return terms;
}

std::vector<std::string> Tokenize(std::string_view span, bool cjkSeparation) {
    std::vector<std::string> tokens;
    std::string current;
    const auto flush = [&] {
        if (current.empty())
            return;
        tokens.push_back(Runes::Nfc(std::move(current)));
        current.clear();
    };
    for (std::size_t i = 0; i < span.size();) {
        const auto rune = Runes::Next(span, i);
        i = rune.End;
        if (rune.Value == Invalid) {
            flush();
        } else if (IsCjk(rune.Value, cjkSeparation)) {
            flush();
            current.assign(span.substr(rune.Begin, rune.End - rune.Begin));
            flush();
        } else if (TextRules::IsTokenRune(rune.Value, !current.empty())) {
            current.append(span.substr(rune.Begin, rune.End - rune.Begin));
        } else {
            flush();
        }
    }
    flush();
    return tokens;
}

bool IsCutInsideToken(std::string_view span, std::size_t index, bool cjkSeparation) {
    std::size_t units = 0;
    char32_t before = Invalid;
    for (std::size_t i = 0; i < span.size();) {
        const auto rune = Runes::Next(span, i);
        if (units == index)
            return SplitsToken(before, rune.Value, cjkSeparation);
        units += rune.Units();
        // An index between the halves of a pair leaves an unpaired surrogate before it: no character.
        if (units > index)
            return false;
        before = rune.Value;
        i = rune.End;
    }
    return false; // the end of the text
}

std::string RenderPhrase(const std::vector<std::string>& tokens, bool prefix) {
    std::string phrase = "\"";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            phrase += ' ';
        for (const char c : tokens[i]) {
            if (c == '"')
                phrase += '"';
            phrase += c;
        }
    }
    phrase += '"';
    if (prefix)
        phrase += '*';
    return phrase;
}

} // namespace Velmora::Search::QueryText
