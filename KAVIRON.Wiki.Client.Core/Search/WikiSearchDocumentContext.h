#pragma once

#include <KAVIRON.Wiki.Contracts/Names/NameSearchText.h>
#include <KAVIRON.Wiki.Contracts/Names/NameSet.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Search {

/// What the document factory needs beyond the records of one shelf: its catalog, the normalisation of
/// each name system, and two optional look-ups that tie an ingredient to the article it names.
struct WikiSearchDocumentContext {
    using NamesLookup = std::function<std::optional<Contracts::Names::NameSet>(std::int64_t dokumentId)>;
    using ArticleLookup = std::function<std::optional<std::int64_t>(std::string_view substance)>;

    explicit WikiSearchDocumentContext(Contracts::Settings::WikiCatalog catalog)
        : Catalog(std::move(catalog)), SearchText(Catalog) {}

    Contracts::Settings::WikiCatalog Catalog;
    Contracts::Names::NameSearchText SearchText;
    /// The names of the article with that number; finds nothing when empty.
    NamesLookup NamesOf;
    /// The article number an ingredient's display name stands for; finds nothing when empty.
    ArticleLookup ArticleOf;
    /// Unreleased translations get documents too.
    bool IncludeDrafts = false;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
