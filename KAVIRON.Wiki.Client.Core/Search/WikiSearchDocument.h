#pragma once

#include "WikiSearchKey.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// One document of a shelf's full-text index: five searchable texts and the values stored with it.
/// Built by the document factory, then only read.
struct WikiSearchDocument {
    std::optional<WikiSearchKey> Key;
    std::string Names;
    std::string Synonyms;
    std::string Keywords;
    std::string Ingredients;
    std::string Text;
    std::optional<std::string> ArticleId;
    std::optional<std::string> Language;
    /// All languages of the article; a draft language ends in "*".
    std::vector<std::string> Languages;
    std::optional<std::string> Kind;
    /// Ingredient references in their text form.
    std::vector<std::string> IngredientRefs;
    std::vector<std::string> KeywordTerms;
    /// Problems met while the text was made; never written to the index.
    std::vector<std::string> Warnings;
    bool IsEntry = false;
    bool IsDraft = false;
    std::optional<std::int64_t> DokumentId;

    bool operator==(const WikiSearchDocument&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
