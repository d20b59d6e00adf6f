#pragma once

#include <KAVIRON.Wiki.Contracts/TextMap.h>
#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names of one article or book entry as they travel in the library's files. The four collections
// of a name set, a source's document ids and a group's parts are never absent: JSON null reads as a
// fresh empty collection.
namespace KAVIRON::Wiki::Contracts::Names {

/// One part of a name given as a group of parts.
struct NameGroupPart {
    std::optional<std::string> Key = "";
    std::optional<std::string> Value = "";

    bool operator==(const NameGroupPart&) const = default;
};

struct NameGroup {
    std::vector<std::optional<NameGroupPart>> Parts;

    bool operator==(const NameGroup&) const = default;
};

/// A name with the library documents that attest it.
struct NameSource {
    std::optional<std::string> Key = "";
    std::optional<std::string> Value = "";
    std::vector<std::int64_t> DokumentIds;

    bool operator==(const NameSource&) const = default;
};

/// The names of one article: name key → name text, further names per key, sources and groups.
struct NameSet {
    TextMap<std::optional<std::string>> Values;
    TextMap<std::optional<std::vector<std::optional<std::string>>>> Synonyms;
    std::vector<std::optional<NameSource>> Sources;
    std::vector<std::optional<NameGroup>> Groups;

    /// The name stored under the key in display form; none where it is missing, absent or blank.
    /// Synonyms are not consulted.
    std::optional<std::string> Get(std::string_view key) const;
    /// No value and no synonym with content, and no source at all (whatever a source holds). Groups do
    /// not count.
    bool IsEmpty() const;

    bool operator==(const NameSet&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Names

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::NameGroupPart> {
    using P = KAVIRON::Wiki::Contracts::Names::NameGroupPart;
    static constexpr std::string_view Name = "NameGroupPart";
    static constexpr auto Members = std::tuple{Member("Key", &P::Key), Member("Value", &P::Value)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::NameGroup> {
    using G = KAVIRON::Wiki::Contracts::Names::NameGroup;
    static constexpr std::string_view Name = "NameGroup";
    static constexpr auto Members = std::tuple{Member("Parts", &G::Parts)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::NameSource> {
    using S = KAVIRON::Wiki::Contracts::Names::NameSource;
    static constexpr std::string_view Name = "NameSource";
    static constexpr auto Members = std::tuple{Member("Key", &S::Key), Member("Value", &S::Value),
                                               Member("DokumentIds", &S::DokumentIds)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::NameSet> {
    using N = KAVIRON::Wiki::Contracts::Names::NameSet;
    static constexpr std::string_view Name = "NameSet";
    static constexpr auto Members = std::tuple{Member("Values", &N::Values), Member("Synonyms", &N::Synonyms),
                                               Member("Sources", &N::Sources), Member("Groups", &N::Groups)};
};

} // namespace Velmora::Core
