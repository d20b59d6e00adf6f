#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// One word of a text, folded for search. Positions count UTF-16 code units of the source text.
struct WikiSearchWord {
    std::int32_t Start = 0;
    std::int32_t Length = 0;
    /// Lower case without marks, Latin letters folded to their base letter, "ß" kept; a CJK word is its
    /// source character unchanged.
    std::string Folded;

    bool operator==(const WikiSearchWord&) const = default;
};

/// A compact key of a name with the positions (UTF-16 code units of `Key`) at which words begin in it.
struct WikiSearchForm {
    std::string Key;
    /// Ascending, without repeats.
    std::vector<std::int32_t> Starts;

    bool operator==(const WikiSearchForm&) const = default;
};

/// A word with its splits into Pinyin syllables; no splits where the word is no Pinyin.
struct WikiSearchPinyinWord {
    WikiSearchWord Word;
    std::vector<std::vector<std::string>> Splits;

    /// There are splits and the first has exactly one syllable.
    bool IsSingleSyllable() const { return !Splits.empty() && Splits.front().size() == 1; }

    bool operator==(const WikiSearchPinyinWord&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Names

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::WikiSearchWord> {
    using W = KAVIRON::Wiki::Contracts::Names::WikiSearchWord;
    static constexpr std::string_view Name = "WikiSearchWord";
    static constexpr auto Members =
        std::tuple{Member("Start", &W::Start), Member("Length", &W::Length), Member("Folded", &W::Folded)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::WikiSearchForm> {
    using F = KAVIRON::Wiki::Contracts::Names::WikiSearchForm;
    static constexpr std::string_view Name = "WikiSearchForm";
    static constexpr auto Members = std::tuple{Member("Key", &F::Key), Member("Starts", &F::Starts)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::WikiSearchPinyinWord> {
    using P = KAVIRON::Wiki::Contracts::Names::WikiSearchPinyinWord;
    static constexpr std::string_view Name = "WikiSearchPinyinWord";
    static constexpr auto Members = std::tuple{Member("Word", &P::Word), Member("Splits", &P::Splits),
                                               Derived("IsSingleSyllable", &P::IsSingleSyllable)};
};

} // namespace Velmora::Core
