/*
 * Holds the short forms of article and name rows as plain values, each paired with a
 * RecordDescription that lists its members by text name and member pointer. Generic record code
 * can thus reach the fields without knowing the struct. A new field has to be added in both
 * places.
 */
#pragma once

#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// The head of one article row: what the library needs of every article without reading it whole.
struct RegalArtikelKopf {
    std::int64_t DokumentId = 0;
    std::optional<std::string> ArticleId;
    std::optional<std::string> Kind;
    std::optional<std::string> Title;
    // Held as a whole set rather than one finished text, so a display name can still be resolved
    // from it for a given profile and language.
    Contracts::Names::NameSet Names;
    bool IsImportant = false;
    bool IsCaution = false;
    std::optional<std::string> CautionText;

    // The defaulted comparison takes in new fields by itself, which the member list below does
    // not.
    bool operator==(const RegalArtikelKopf&) const = default;
};

/// One name reference of a shelf file.
struct RegalNamenKopf {
    std::int64_t DokumentId = 0;
    std::optional<std::string> ArticleId;
    std::optional<std::string> Kind;
    std::optional<std::string> Title;
    // A name reference shares its first five fields with the article head but carries no
    // importance or caution data.
    Contracts::Names::NameSet Names;

    bool operator==(const RegalNamenKopf&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale

namespace Velmora::Core {

// This specialization must be visible before the description is first used for the type, which is
// why it stands in the same header as the struct.
template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Regale::RegalArtikelKopf> {
    using K = KAVIRON::Wiki::Client::Core::Regale::RegalArtikelKopf;
    static constexpr std::string_view Name = "RegalArtikelKopf";
    // The text names are independent of the C++ names: renaming a field changes the pointer but
    // leaves the text as it is. A tuple is needed because the member pointers differ in type.
    static constexpr auto Members = std::tuple{Member("DokumentId", &K::DokumentId),
                                               Member("ArticleId", &K::ArticleId),
                                               Member("Kind", &K::Kind),
                                               Member("Title", &K::Title),
                                               Member("Names", &K::Names),
                                               Member("IsImportant", &K::IsImportant),
                                               Member("IsCaution", &K::IsCaution),
                                               Member("CautionText", &K::CautionText)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Regale::RegalNamenKopf> {
    using K = KAVIRON::Wiki::Client::Core::Regale::RegalNamenKopf;
    static constexpr std::string_view Name = "RegalNamenKopf";
    static constexpr auto Members =
        std::tuple{Member("DokumentId", &K::DokumentId), Member("ArticleId", &K::ArticleId),
                   Member("Kind", &K::Kind), Member("Title", &K::Title), Member("Names", &K::Names)};
};

} // namespace Velmora::Core
