/*
 * Turns typed text into a full-text MATCH expression made of quoted prefix phrases. Parse clips
 * the text, cuts it into tokens, drops those without words and surplus single letters, and has
 * Term collect the spellings of each remaining token, with help from Variants. Neighbouring terms
 * of single Pinyin syllables then become one group that also matches them written together.
 * ToString joins groups with AND and alternatives with OR, and typed text enters the expression
 * only through Phrase.
 */
#include "WikiSearchIndexQuery.h"

#include "Utf16Text.h"
#include "WikiSearchFolding.h"
#include "WikiSearchText.h"

#include <Velmora.Core/Text.h>
#include <algorithm>
#include <unicode/uchar.h>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

// Start and Length count UTF-16 units of the token; Text takes the place of that stretch.
struct Replacement {
    char16_t Text;
    std::size_t Start;
    std::size_t Length;
};

char16_t UmlautOf(char16_t c) {
    switch (c) {
    case u'a':
        return u'ä';
    case u'o':
        return u'ö';
    case u'u':
        return u'ü';
    case u'A':
        return u'Ä';
    case u'O':
        return u'Ö';
    case u'U':
        return u'Ü';
    default:
        // Zero means the letter has no umlaut; Variants tests for it.
        return 0;
    }
}

bool IsS(char16_t c) {
    return c == u's' || c == u'S';
}

// Needs the replacements in ascending order without overlap, or the unsigned length of the copied
// stretch would wrap. For "strasse" with ß at 4, length 2, it copies "stra", adds ß and ends with
// "e".
std::string Applied(std::u16string_view token, const std::vector<const Replacement*>& replacements) {
    std::u16string out;
    std::size_t copied = 0;
    for (const Replacement* replacement : replacements) {
        out += token.substr(copied, replacement->Start - copied);
        out.push_back(replacement->Text);
        copied = replacement->Start + replacement->Length;
    }
    out += token.substr(copied);
    return Utf16Text::ToUtf8(out);
}

// The phrase of the folded words of a text, the last word matching as a prefix. Word keys hold only
// word characters and blanks; a double quote is doubled all the same, so that no text can ever end
// the phrase early.
std::string Phrase(std::string_view text) {
    std::string phrase = "\"";
    for (const char c : WikiSearchText::WordKey(text)) {
        if (c == '"')
            phrase += '"';
        phrase += c;
    }
    // The asterisk must stand outside the quotes to be the prefix operator; inside it would be
    // part of the phrase.
    phrase += "\"*";
    return phrase;
}

std::string TermExpression(const WikiSearchIndexTerm& term) {
    if (term.Alternatives.size() == 1)
        return Phrase(term.Alternatives.front());
    // AND binds tighter than OR in FTS5, so without parentheses the alternatives would come apart
    // when joined to other terms.
    std::string text = "(";
    for (std::size_t i = 0; i < term.Alternatives.size(); ++i) {
        if (i > 0)
            text += " OR ";
        text += Phrase(term.Alternatives[i]);
    }
    return text + ")";
}

bool IsLetter(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

} // namespace

const WikiSearchIndexQuery& WikiSearchIndexQuery::Empty() {
    static const WikiSearchIndexQuery empty;
    return empty;
}

WikiSearchIndexQuery WikiSearchIndexQuery::Parse(std::string_view text) {
    // Typed text never makes a query fail: bytes that are no UTF-8 read as U+FFFD.
    const std::string clipped = WikiSearchText::Clip(Velmora::Core::Text::ToValidUtf8(text));
    if (clipped.empty())
        return Empty();
    std::vector<std::string> tokens;
    for (auto& token : SearchFolding::Tokens(clipped))
        if (!WikiSearchText::Words(token).empty())
            tokens.push_back(std::move(token));
    // Runs before the cut to MaxTokens, so dropped letters do not use up places.
    tokens = WithoutSingleLetters(std::move(tokens));
    if (tokens.size() > MaxTokens)
        tokens.resize(MaxTokens);
    if (tokens.empty())
        return Empty();

    WikiSearchIndexQuery query;
    std::vector<TermAndJoinable> terms;
    for (const auto& token : tokens) {
        if (!query.text_.empty())
            query.text_ += ' ';
        query.text_ += token;
        terms.push_back(Term(token));
    }
    // Collects the longest run of joinable terms from i. "ren shen" becomes one group of two terms
    // with "renshen" as Joined.
    for (std::size_t i = 0; i < terms.size();) {
        std::size_t j = i;
        while (j < terms.size() && terms[j].Joinable)
            ++j;
        // A run of none or one forms a plain group without Joined; stepping by one keeps the loop
        // moving in both cases.
        if (j - i < 2) {
            query.groups_.push_back({{terms[i].Term}, std::nullopt});
            ++i;
            continue;
        }
        WikiSearchIndexGroup group;
        std::string joined;
        for (std::size_t k = i; k < j; ++k) {
            group.Terms.push_back(terms[k].Term);
            joined += *terms[k].Joinable;
        }
        group.Joined = std::move(joined);
        query.groups_.push_back(std::move(group));
        i = j;
    }
    // Judged on the kept tokens, not on everything typed.
    query.countsAsSearch_ = !query.groups_.empty() && WikiSearchText::CountsAsSearch(query.text_);
    return query;
}

std::string WikiSearchIndexQuery::ToString() const {
    std::string expression;
    for (const auto& group : groups_) {
        if (!expression.empty())
            expression += " AND ";
        if (!group.Joined) {
            expression += TermExpression(group.Terms.front());
            continue;
        }
        // The outer parentheses keep the OR inside the group: "ren shen" gives (("ren"* AND
        // "shen"*) OR "renshen"*).
        expression += "((";
        for (std::size_t i = 0; i < group.Terms.size(); ++i) {
            if (i > 0)
                expression += " AND ";
            expression += TermExpression(group.Terms[i]);
        }
        expression += ") OR " + Phrase(*group.Joined) + ")";
    }
    return expression;
}

bool WikiSearchIndexQuery::IsSingleLetter(std::string_view token) {
    const auto words = WikiSearchText::Words(token);
    if (words.size() != 1)
        return false;
    const std::u16string folded = Utf16Text::FromUtf8(words.front().Folded);
    // A digit or a lone CJK character does not count as a single letter, so it is not dropped as
    // one.
    return folded.size() == 1 && IsLetter(folded[0]) && !WikiSearchText::IsCjk(folded[0]);
}

std::vector<std::string> WikiSearchIndexQuery::WithoutSingleLetters(std::vector<std::string> tokens) {
    std::vector<bool> single;
    for (const auto& token : tokens)
        single.push_back(IsSingleLetter(token));
    if (std::none_of(single.begin(), single.end(), [](bool b) { return b; }))
        return tokens;
    // Another token has to count as a search by itself to push out the single letters; merely
    // being longer is not enough.
    bool otherSearches = false;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        otherSearches = otherSearches || (!single[i] && WikiSearchText::CountsAsSearch(tokens[i]));
    std::vector<std::string> kept;
    std::size_t singlesKept = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // The counter moves only for single letters, and only when no other token searches: "a b
        // c" keeps "a" and "b".
        if (single[i] && (otherSearches || singlesKept++ >= MaxSingleLetters))
            continue;
        kept.push_back(std::move(tokens[i]));
    }
    return kept;
}

WikiSearchIndexQuery::TermAndJoinable WikiSearchIndexQuery::Term(std::string_view token) {
    const auto words = WikiSearchText::PinyinWords(token, MaxSplits);
    // One word without a split makes the whole token non-Pinyin, and all() of an empty list is
    // true, hence the check for no words.
    const bool pinyin = !words.empty() && std::all_of(words.begin(), words.end(),
                                                      [](const auto& w) { return !w.Splits.empty(); });
    const bool single =
        pinyin && std::all_of(words.begin(), words.end(), [](const auto& w) { return w.IsSingleSyllable(); });

    TermAndJoinable result{{std::string(token), {}, pinyin}, std::nullopt};
    std::vector<std::string> keys;
    // Compares word keys rather than spellings, because Phrase writes the key and equal keys would
    // repeat the same phrase.
    const auto add = [&](std::string alternative) {
        std::string key = WikiSearchText::WordKey(alternative);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return;
        keys.push_back(std::move(key));
        result.Term.Alternatives.push_back(std::move(alternative));
    };
    for (auto& variant : Variants(token, pinyin))
        add(std::move(variant));

    if (pinyin) {
        // Uses the first split of each word; further splits add no alternatives.
        std::vector<std::string> syllables;
        for (const auto& word : words)
            syllables.insert(syllables.end(), word.Splits.front().begin(), word.Splits.front().end());
        std::string together;
        for (const auto& syllable : syllables)
            together += syllable;
        if (!single) {
            // Holds only if some word has more than one syllable, as in "renshen", which adds
            // "ren-shen". MaxAlternatives limits Variants alone, so this form may be a fifth.
            if (syllables.size() >= 2 && syllables.size() > words.size()) {
                std::string hyphenated;
                for (const auto& syllable : syllables)
                    hyphenated += (hyphenated.empty() ? "" : "-") + syllable;
                add(std::move(hyphenated));
            }
        } else {
            // Set even for one syllable, since Parse may join it with its neighbours. A token such
            // as "ren-shen" also gets "renshen" as an alternative of its own.
            result.Joinable = together;
            if (syllables.size() >= 2)
                add(together);
        }
    }
    return result;
}

std::vector<std::string> WikiSearchIndexQuery::Variants(std::string_view token, bool pinyin) {
    const std::u16string units = Utf16Text::FromUtf8(token);
    std::vector<Replacement> replacements;
    // Stepping over both letters of a match keeps replacements from overlapping: "sss" yields one
    // ß. In Pinyin the pairs with e are left alone, as "ue" there is part of syllables such as
    // "xue".
    for (std::size_t i = 0; i + 1 < units.size();) {
        if (IsS(units[i]) && IsS(units[i + 1])) {
            replacements.push_back({u'ß', i, 2});
            i += 2;
        } else if (!pinyin && (units[i + 1] == u'e' || units[i + 1] == u'E') && UmlautOf(units[i]) != 0) {
            replacements.push_back({UmlautOf(units[i]), i, 2});
            i += 2;
        } else {
            ++i;
        }
    }
    if (pinyin) {
        for (std::size_t i = 0; i < units.size(); ++i)
            if (units[i] == u'v' || units[i] == u'V')
                replacements.push_back({units[i] == u'v' ? u'ü' : u'Ü', i, 1});
        // The v entries were appended after the ß entries, but Applied needs them by position.
        std::stable_sort(replacements.begin(), replacements.end(),
                         [](const Replacement& a, const Replacement& b) { return a.Start < b.Start; });
    }

    std::vector<std::string> result{std::string(token)};
    const auto add = [&](std::string form) {
        if (result.size() < MaxAlternatives && std::find(result.begin(), result.end(), form) == result.end())
            result.push_back(std::move(form));
    };
    if (!replacements.empty()) {
        // Points into replacements, which must not grow from here on.
        std::vector<const Replacement*> all;
        for (const auto& replacement : replacements)
            all.push_back(&replacement);
        // All replacements together come before the single ones, so the limit cuts single ones
        // first. "suessholz" gives itself, "süßholz", "süssholz" and "sueßholz", which fills the
        // four places.
        add(Applied(units, all));
        for (const auto& replacement : replacements) {
            if (result.size() >= MaxAlternatives)
                break;
            add(Applied(units, {&replacement}));
        }
    }
    return result;
}

} // namespace KAVIRON::Wiki::Contracts::Names
