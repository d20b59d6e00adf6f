/*
 * Turns a query into groups of folded phrases, finds them in a text's words and cuts a marked HTML
 * snippet. From prepares the groups once; Match splits a text into words, counts the matched terms
 * and records the matched word positions; Snippet then takes that result together with the same
 * text, because the positions mean nothing in another one. Words are compared in folded form,
 * while spans and snippets refer to the text as given.
 */
#include "WikiSearchMatcher.h"

#include <KAVIRON.Wiki.Contracts/Names/Utf16Text.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchText.h>
#include <algorithm>
#include <set>

namespace KAVIRON::Wiki::Client::Core::Search {

namespace {

using Contracts::Names::WikiSearchText;
using Contracts::Names::WikiSearchWord;
namespace Utf16Text = Contracts::Names::Utf16Text;

// The phrase must not be empty, or size() - 1 would wrap around, and at + phrase.size() must not
// exceed the number of words. Find ensures both.
bool RunMatches(const std::vector<WikiSearchWord>& words, std::size_t at,
                const WikiSearchMatcher::PhraseWords& phrase) {
    const auto last = phrase.size() - 1;
    for (std::size_t i = 0; i < last; ++i)
        if (words[at + i].Folded != phrase[i])
            return false;
    return words[at + last].Folded.starts_with(phrase[last]);
}

// Does not stop at the first hit: every place of every alternative goes into hits, so that all of
// them can be marked later. The set merges words that several phrases share.
bool Find(const std::vector<WikiSearchWord>& words,
          const std::vector<WikiSearchMatcher::PhraseWords>& alternatives, std::set<std::int32_t>& hits) {
    bool found = false;
    for (const auto& phrase : alternatives) {
        const auto n = phrase.size();
        if (n == 0 || words.size() < n)
            continue;
        for (std::size_t at = 0; at + n <= words.size(); ++at) {
            if (!RunMatches(words, at, phrase))
                continue;
            found = true;
            for (std::size_t i = 0; i < n; ++i)
                hits.insert(static_cast<std::int32_t>(at + i));
        }
    }
    return found;
}

// Escapes the text so that the mark tags remain the only tags in the snippet. Tabs and line breaks
// become spaces, which keeps it on one line.
void AppendEncoded(std::u16string& out, std::u16string_view text) {
    for (const char16_t c : text) {
        switch (c) {
        case u'\t':
        case u'\n':
        case u'\r':
            out += u' ';
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
        }
    }
}

// Positions of words are counted in the text as given; a cut past its end stops at the end.
std::u16string_view Range(std::u16string_view text, std::size_t from, std::size_t to) {
    from = std::min(from, text.size());
    to = std::clamp(to, from, text.size());
    return text.substr(from, to - from);
}

} // namespace

const WikiSearchTextMatch& WikiSearchTextMatch::Empty() {
    static const WikiSearchTextMatch empty;
    return empty;
}

WikiSearchMatcher::PhraseWords WikiSearchMatcher::Phrase(std::string_view text) {
    PhraseWords phrase;
    for (auto& word : WikiSearchText::Words(text))
        phrase.push_back(std::move(word.Folded));
    return phrase;
}

WikiSearchMatcher WikiSearchMatcher::From(const Contracts::Names::WikiSearchIndexQuery& query) {
    WikiSearchMatcher matcher;
    for (const auto& group : query.Groups()) {
        Group made;
        for (const auto& term : group.Terms) {
            std::vector<PhraseWords> alternatives;
            for (const auto& alternative : term.Alternatives) {
                auto phrase = Phrase(alternative);
                if (!phrase.empty())
                    alternatives.push_back(std::move(phrase));
            }
            // A term is kept even when none of its alternatives has a word. It still counts in
            // termCount_, but then only the group's joined phrase can match it.
            made.Terms.push_back(std::move(alternatives));
        }
        if (group.Joined)
            made.Joined = Phrase(*group.Joined);
        matcher.termCount_ += static_cast<std::int32_t>(group.Terms.size());
        matcher.groups_.push_back(std::move(made));
    }
    return matcher;
}

WikiSearchTextMatch WikiSearchMatcher::Match(const std::optional<std::string>& text) const {
    if (groups_.empty() || !text || text->empty())
        return WikiSearchTextMatch::Empty();
    auto words = WikiSearchText::Words(*text);
    if (words.empty())
        return WikiSearchTextMatch::Empty();

    std::set<std::int32_t> hits;
    std::int32_t terms = 0;
    for (const auto& group : groups_) {
        std::int32_t found = 0;
        for (const auto& alternatives : group.Terms)
            if (Find(words, alternatives, hits))
                ++found;
        // A hit of the joined phrase sets the count to the whole group instead of adding to it:
        // with two terms, one of them found, the result is 2 and not 3.
        if (group.Joined && !group.Joined->empty() && Find(words, {*group.Joined}, hits))
            found = static_cast<std::int32_t>(group.Terms.size());
        terms += found;
    }
    if (terms == 0)
        return WikiSearchTextMatch::Empty();

    WikiSearchTextMatch match;
    match.Terms = terms;
    // The set iterates in ascending order without repeats, which gives WordIndexes the order that
    // the binary search in Snippet needs.
    for (const auto index : hits) {
        match.WordIndexes.push_back(index);
        const auto& word = words[static_cast<std::size_t>(index)];
        match.Spans.push_back(WikiSearchSpan{word.Start, word.Length});
    }
    match.Words = std::move(words);
    return match;
}

std::optional<std::string> WikiSearchMatcher::Snippet(std::string_view text, const WikiSearchTextMatch& match,
                                                      std::int32_t window) {
    if (match.WordIndexes.empty() || text.empty())
        return std::nullopt;
    window = std::max(window, 1);
    const auto& words = match.Words;
    const auto wordCount = static_cast<std::int32_t>(words.size());
    const auto& indexes = match.WordIndexes;

    std::int32_t start = 0;
    std::int32_t bestScore = -1;
    for (const auto i : indexes) {
        // Each match proposes a window that begins three words before it, pulled back so that it
        // stays full at the end of the text. With 100 words and a window of 16, a match at 95
        // gives min(92, 84) = 84, and one at 1 gives 0.
        const auto candidate = std::max(std::min(i - 3, wordCount - window), 0);
        const auto score =
            static_cast<std::int32_t>(std::count_if(indexes.begin(), indexes.end(), [&](std::int32_t x) {
                return x >= candidate && x < candidate + window;
            }));
        // Only a strictly better window replaces an earlier one.
        if (score > bestScore) {
            bestScore = score;
            start = candidate;
        }
    }
    const auto end = std::min(start + window, wordCount);

    // Word positions count UTF-16 code units, so the cuts are made in a UTF-16 copy and not in the
    // UTF-8 bytes.
    const auto source = Utf16Text::FromUtf8(text);
    const auto wordAt = [&](std::int32_t i) -> const WikiSearchWord& {
        return words[static_cast<std::size_t>(i)];
    };
    // At either end of the text the range takes in what lies outside the words, such as a closing
    // full stop; inside the text it is cut exactly at a word.
    const std::size_t rangeBegin = start == 0 ? 0 : static_cast<std::size_t>(wordAt(start).Start);
    const std::size_t rangeEnd =
        end == wordCount ? source.size()
                         : static_cast<std::size_t>(wordAt(end - 1).Start + wordAt(end - 1).Length);

    std::u16string out;
    if (start > 0)
        out += u"\u2026 ";
    auto position = rangeBegin;
    for (auto i = start; i < end; ++i) {
        if (!std::binary_search(indexes.begin(), indexes.end(), i))
            continue;
        const auto& word = wordAt(i);
        const auto wordStart = static_cast<std::size_t>(word.Start);
        const auto wordEnd = wordStart + static_cast<std::size_t>(word.Length);
        AppendEncoded(out, Range(source, position, wordStart));
        out += u"<mark>";
        AppendEncoded(out, Range(source, wordStart, wordEnd));
        out += u"</mark>";
        // The position never moves back, so text already written is not repeated between marks.
        position = std::max(position, wordEnd);
    }
    AppendEncoded(out, Range(source, position, rangeEnd));
    if (end < wordCount)
        out += u" \u2026";

    std::size_t first = 0;
    auto last = out.size();
    while (first < last && Utf16Text::IsWhiteSpace(out[first]))
        ++first;
    while (last > first && Utf16Text::IsWhiteSpace(out[last - 1]))
        --last;
    return Utf16Text::ToUtf8(std::u16string_view(out).substr(first, last - first));
}

} // namespace KAVIRON::Wiki::Client::Core::Search
