#pragma once

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What changed in one shelf release. Unlike the lists of articles, books and recipes, the change list
// keeps a JSON null: `Entries` and an entry's `Kind` then stay absent.
namespace KAVIRON::Wiki::Contracts::Dto {

struct ChangelogEntryDto {
    std::optional<std::string> Kind = "correction";
    /// The article that changed; 0 is kept like any other number.
    std::int64_t DokumentId = 0;
    std::optional<std::string> Title;
    std::optional<std::string> Language;
    std::optional<std::string> Text;

    bool operator==(const ChangelogEntryDto&) const = default;
};

struct ChangelogDto {
    std::int32_t Number = 0;
    /// The release before, none when there is none; the two numbers are not compared.
    std::optional<std::int32_t> PreviousNumber;
    DateTime CreatedAt;
    std::optional<std::vector<std::optional<ChangelogEntryDto>>> Entries{std::in_place};

    bool operator==(const ChangelogDto&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Dto

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::ChangelogEntryDto> {
    using E = KAVIRON::Wiki::Contracts::Dto::ChangelogEntryDto;
    static constexpr std::string_view Name = "ChangelogEntryDto";
    static constexpr auto Members =
        std::tuple{Member("Kind", &E::Kind), Member("DokumentId", &E::DokumentId), Member("Title", &E::Title),
                   Member("Language", &E::Language), Member("Text", &E::Text)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Dto::ChangelogDto> {
    using C = KAVIRON::Wiki::Contracts::Dto::ChangelogDto;
    static constexpr std::string_view Name = "ChangelogDto";
    static constexpr auto Members =
        std::tuple{Member("Number", &C::Number), Member("PreviousNumber", &C::PreviousNumber),
                   Member("CreatedAt", &C::CreatedAt), Member("Entries", &C::Entries)};
};

} // namespace Velmora::Core
