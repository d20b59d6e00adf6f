/*
 * Turns typed text into search terms and scores a name's stored forms against them. Parse clips
 * the text, cuts it at white space and folds each token twice, once for ordinary names and once
 * for code names, so Rank only has to pick the set that fits the name. Rank tries the whole key
 * first, then the single terms through RankTerms, and for names that are not codes also the terms
 * with joined Pinyin syllables. A query does not change after Parse.
 */
#include "WikiSearchQuery.h"

#include "NameNormalizations.h"
#include "Utf16Text.h"
#include "WikiSearchFolding.h"

#include <Velmora.Core/Text.h>
#include <algorithm>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

// One split per word is enough, since only the first split is looked at. The check for an empty
// list matters because all_of is true for no elements.
bool IsSingleSyllable(std::string_view token) {
    const auto words = WikiSearchText::PinyinWords(token, 1);
    return !words.empty() &&
           std::all_of(words.begin(), words.end(), [](const auto& w) { return w.IsSingleSyllable(); });
}

// Starts count UTF-16 code units of the key, the search runs on its UTF-8 bytes.
bool IsStart(const WikiSearchForm& form, std::size_t bytePosition) {
    // In a key "lüa" the "a" is at byte 3 but at unit 2, because "ü" takes two bytes. The binary
    // search relies on Starts being ascending.
    const auto units = static_cast<std::int32_t>(
        Utf16Text::UnitsOfValidUtf8(std::string_view(form.Key).substr(0, bytePosition)));
    return std::binary_search(form.Starts.begin(), form.Starts.end(), units);
}

} // namespace

const WikiSearchQuery& WikiSearchQuery::Empty() {
    static const WikiSearchQuery empty;
    return empty;
}

WikiSearchQuery WikiSearchQuery::Parse(std::string_view text) {
    // Typed text never makes a query fail: bytes that are no UTF-8 read as U+FFFD.
    const std::string clipped = WikiSearchText::Clip(Velmora::Core::Text::ToValidUtf8(text));
    if (clipped.empty())
        return Empty();
    WikiSearchQuery query;
    std::vector<bool> singleSyllables;
    for (const auto& token : SearchFolding::Tokens(clipped)) {
        std::string key = WikiSearchText::Key(token, NameNormalizations::Text);
        // A token such as "-" folds to nothing and is skipped in all lists, so terms, code terms
        // and syllable flags keep the same index. A code key may still be empty: "+" has a text
        // key but no code key.
        if (key.empty())
            continue;
        query.key_ += key;
        query.terms_.push_back(std::move(key));
        std::string codeKey = WikiSearchText::Key(token, NameNormalizations::Code);
        query.codeKey_ += codeKey;
        query.codeTerms_.push_back(std::move(codeKey));
        singleSyllables.push_back(IsSingleSyllable(token));
    }
    if (query.terms_.empty())
        return Empty();
    query.text_ = clipped;
    query.joinedTerms_ = Joined(query.terms_, singleSyllables);
    query.countsAsSearch_ = WikiSearchText::CountsAsSearch(clipped);
    return query;
}

std::optional<std::vector<std::string>> WikiSearchQuery::Joined(const std::vector<std::string>& terms,
                                                                const std::vector<bool>& singleSyllables) {
    std::vector<std::string> result;
    bool joinedAny = false;
    // With the terms "dang", "gui", "x" and the flags true, true, false, j stops at 2, "danggui"
    // is added and i moves to 2, where "x" is copied alone. A lone syllable is copied unchanged
    // too.
    for (std::size_t i = 0; i < terms.size();) {
        std::size_t j = i;
        while (j < terms.size() && j < singleSyllables.size() && singleSyllables[j])
            ++j;
        if (j - i < 2) {
            result.push_back(terms[i]);
            ++i;
            continue;
        }
        std::string joined;
        for (std::size_t k = i; k < j; ++k)
            joined += terms[k];
        result.push_back(std::move(joined));
        joinedAny = true;
        i = j;
    }
    if (!joinedAny)
        return std::nullopt;
    return result;
}

std::int32_t WikiSearchQuery::RankTerms(const std::vector<WikiSearchForm>& forms,
                                        const std::vector<std::string>& terms) {
    bool allAtStart = true;
    for (const auto& term : terms) {
        if (term.empty())
            return -1;
        bool found = false;
        bool atStart = false;
        for (const auto& form : forms) {
            // A hit inside a word does not end the search, since a later hit or another form may
            // still be at a word start. Stepping by one byte also finds overlapping hits.
            for (auto at = form.Key.find(term); at != std::string::npos; at = form.Key.find(term, at + 1)) {
                found = true;
                if (IsStart(form, at)) {
                    atStart = true;
                    break;
                }
            }
            if (atStart)
                break;
        }
        if (!found)
            return -1;
        allAtStart = allAtStart && atStart;
    }
    return allAtStart ? 1 : 0;
}

std::int32_t WikiSearchQuery::Rank(const WikiSearchName* name) const {
    if (name == nullptr || name->Forms().empty() || terms_.empty())
        return -1;
    const bool code = name->Normalization() == NameNormalizations::Code;
    const auto& terms = code ? codeTerms_ : terms_;
    const auto& whole = code ? codeKey_ : key_;
    // Each key starts with the empty text, so without this check a query such as "+" would rank
    // every code name 2.
    if (whole.empty())
        return -1;
    const auto& forms = name->Forms();
    if (std::any_of(forms.begin(), forms.end(), [&](const auto& form) { return form.Key == whole; }))
        return 3;
    if (std::any_of(forms.begin(), forms.end(),
                    [&](const auto& form) { return form.Key.starts_with(whole); }))
        return 2;
    std::int32_t rank = RankTerms(forms, terms);
    // Joined terms are built from text keys, so they do not apply to code names. Taking the
    // maximum means they can raise a rank but never lower it.
    if (!code && joinedTerms_)
        rank = std::max(rank, RankTerms(forms, *joinedTerms_));
    return rank;
}

} // namespace KAVIRON::Wiki::Contracts::Names
