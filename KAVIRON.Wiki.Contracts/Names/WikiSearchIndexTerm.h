#pragma once

#include <Velmora.Core/Record.h>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// One typed token of a full-text query with the written forms to search for.
struct WikiSearchIndexTerm {
    /// The token as typed.
    std::string Text;
    /// The token itself first; no two with the same word key.
    std::vector<std::string> Alternatives;
    /// Every word of the token splits into Pinyin syllables.
    bool IsPinyin = false;

    bool operator==(const WikiSearchIndexTerm&) const = default;
};

/// One term, or a run of single-syllable Pinyin terms that may also stand written together.
struct WikiSearchIndexGroup {
    std::vector<WikiSearchIndexTerm> Terms;
    /// For a run: the syllables of all its terms written together; none for a single term.
    std::optional<std::string> Joined;

    bool operator==(const WikiSearchIndexGroup&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Names

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::WikiSearchIndexTerm> {
    using T = KAVIRON::Wiki::Contracts::Names::WikiSearchIndexTerm;
    static constexpr std::string_view Name = "WikiSearchIndexTerm";
    static constexpr auto Members = std::tuple{
        Member("Text", &T::Text), Member("Alternatives", &T::Alternatives), Member("IsPinyin", &T::IsPinyin)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::WikiSearchIndexGroup> {
    using G = KAVIRON::Wiki::Contracts::Names::WikiSearchIndexGroup;
    static constexpr std::string_view Name = "WikiSearchIndexGroup";
    static constexpr auto Members = std::tuple{Member("Terms", &G::Terms), Member("Joined", &G::Joined)};
};

} // namespace Velmora::Core
