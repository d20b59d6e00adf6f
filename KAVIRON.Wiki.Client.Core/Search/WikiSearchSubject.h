#pragma once

#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Search {

/// What a hit is about: an article of the library, or a book entry without article (no `ArticleId`).
struct WikiSearchSubject {
    std::optional<std::string> ArticleId;
    std::optional<std::int64_t> DokumentId;
    /// Article kind key.
    std::optional<std::string> Kind;
    std::optional<std::string> Title;
    Contracts::Names::NameSet Names;

    bool operator==(const WikiSearchSubject&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Client::Core::Search::WikiSearchSubject> {
    using S = KAVIRON::Wiki::Client::Core::Search::WikiSearchSubject;
    static constexpr std::string_view Name = "WikiSearchSubject";
    static constexpr auto Members =
        std::tuple{Member("ArticleId", &S::ArticleId), Member("DokumentId", &S::DokumentId),
                   Member("Kind", &S::Kind), Member("Title", &S::Title), Member("Names", &S::Names)};
};
