#pragma once

#include "WikiSearchName.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// What a user typed into the library search, cut into terms folded like the names, and the ranking of
/// a name against it: 3 exact, 2 prefix, 1 all terms at word starts, 0 all terms somewhere, −1 a term
/// missing. Immutable; one query is ranked from many threads at once.
class WikiSearchQuery {
public:
    /// The query without terms; it ranks every name −1.
    static const WikiSearchQuery& Empty();

    /// Never fails: bytes that are no UTF-8 read as U+FFFD; `Empty` where nothing is left to search for.
    static WikiSearchQuery Parse(std::string_view text);

    /// The name may be absent (nullptr).
    std::int32_t Rank(const WikiSearchName* name) const;

    /// Runs of two or more single Pinyin syllables joined into one term ("dang gui" → "danggui"); none
    /// where no run was joined.
    static std::optional<std::vector<std::string>> Joined(const std::vector<std::string>& terms,
                                                          const std::vector<bool>& singleSyllables);

    /// 1 when every term occurs at a word start of some form, 0 when every term occurs somewhere, −1
    /// when a term is missing or empty.
    static std::int32_t RankTerms(const std::vector<WikiSearchForm>& forms,
                                  const std::vector<std::string>& terms);

    /// The query after trimming and cutting to 200 code units.
    const std::string& Text() const { return text_; }
    /// The search key ("text") of each kept token; never empty texts.
    const std::vector<std::string>& Terms() const { return terms_; }
    /// The search key with "code" of the same tokens, index for index; an entry may be empty.
    const std::vector<std::string>& CodeTerms() const { return codeTerms_; }
    const std::optional<std::vector<std::string>>& JoinedTerms() const { return joinedTerms_; }
    /// All terms concatenated.
    const std::string& Key() const { return key_; }
    /// All code terms concatenated.
    const std::string& CodeKey() const { return codeKey_; }
    bool CountsAsSearch() const { return countsAsSearch_; }

    bool operator==(const WikiSearchQuery&) const = default;

private:
    WikiSearchQuery() = default;

    std::string text_;
    std::vector<std::string> terms_;
    std::vector<std::string> codeTerms_;
    std::optional<std::vector<std::string>> joinedTerms_;
    std::string key_;
    std::string codeKey_;
    bool countsAsSearch_ = false;
};

} // namespace KAVIRON::Wiki::Contracts::Names
