#pragma once

#include "Velmora.Core/Record.h"

#include <string>
#include <utility>
#include <vector>

namespace Velmora::Search {

/// One field of a document type. Only searchable fields become columns of the full-text table; a
/// field that is not stored is indexed only and left out of the stored document.
struct FieldConfig {
    std::string Name;
    bool Searchable = true;
    /// The bm25 weight of the column; 0 means matches in the field add nothing to the score.
    float Weight = 1.0f;
    bool Stored = true;

    bool operator==(const FieldConfig&) const = default;
};

/// The field lists of the document types, in the order of configuration.
using FieldLists = std::vector<std::pair<std::string, std::vector<FieldConfig>>>;

} // namespace Velmora::Search

template <> struct Velmora::Core::RecordDescription<Velmora::Search::FieldConfig> {
    using T = Velmora::Search::FieldConfig;
    static constexpr std::string_view Name = "FieldConfig";
    static constexpr auto Members = std::tuple{Member("Name", &T::Name), Member("Searchable", &T::Searchable),
                                               Member("Weight", &T::Weight), Member("Stored", &T::Stored)};
};
