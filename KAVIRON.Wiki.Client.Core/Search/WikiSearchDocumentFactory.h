#pragma once

#include "WikiSearchDocument.h"
#include "WikiSearchDocumentContext.h"
#include "WikiSearchKey.h"
#include "WikiSearchTextPart.h"

#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/BookDto.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// Turns a shelf's articles and book entries into the documents of its full-text index: one per
/// article and language (the catalog's default language and each usable translation), and one per
/// indexed book entry without article of its own. Names, synonyms, keywords and ingredients are the
/// same in every language; only the text follows the language. Stateless.
class WikiSearchDocumentFactory {
public:
    /// One language an article gets a document in besides the default language.
    struct Translation {
        std::string Language;
        bool IsDraft = false;

        bool operator==(const Translation&) const = default;
    };

    /// Entry kinds that never get a document of their own.
    static constexpr std::string_view EntryKindsWithoutDocuments[] = {"Gruppen", "Fachbereiche"};

    static std::vector<WikiSearchDocument> Create(const Contracts::Dto::ArticleDto& article,
                                                  const WikiSearchDocumentContext& context);
    static std::vector<WikiSearchDocument>
    CreateEntries(const std::vector<std::optional<Contracts::Dto::BookEntryDto>>& entries,
                  const WikiSearchDocumentContext& context);
    /// The key of the entry's document; none for an entry of a kind without documents.
    static std::optional<WikiSearchKey> IndexedEntryKey(const Contracts::Dto::BookEntryDto& entry);
    /// None for an entry with an article (its article's documents stand for it) and for one without
    /// number and list id.
    static std::optional<WikiSearchKey> EntryKey(const Contracts::Dto::BookEntryDto& entry);
    /// The text parts of an article in a language: its blocks with their headings, its caution text and
    /// its recipe texts. Content that cannot be read adds "Inhalt nicht lesbar: …" to `warnings`.
    static std::vector<WikiSearchTextPart> TextParts(const Contracts::Dto::ArticleDto& article,
                                                     std::optional<std::string_view> language,
                                                     const Contracts::Settings::WikiCatalog& catalog,
                                                     bool isDraft, std::vector<std::string>* warnings);
    /// The translations that get a document, by language key.
    static std::vector<Translation> Translations(const Contracts::Dto::ArticleDto& article,
                                                 const WikiSearchDocumentContext& context);
};

} // namespace KAVIRON::Wiki::Client::Core::Search

template <>
struct Velmora::Core::RecordDescription<
    KAVIRON::Wiki::Client::Core::Search::WikiSearchDocumentFactory::Translation> {
    using T = KAVIRON::Wiki::Client::Core::Search::WikiSearchDocumentFactory::Translation;
    static constexpr std::string_view Name = "Translation";
    static constexpr auto Members =
        std::tuple{Member("Language", &T::Language), Member("IsDraft", &T::IsDraft)};
};
