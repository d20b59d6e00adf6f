/*
 * Builds index documents from articles and book entries by gathering name lines, keyword terms,
 * ingredient lines and text parts with the local helpers, then copying them into
 * `WikiSearchDocument` records. For an article, `Create` lists the languages through
 * `Translations`, computes the language-independent columns once and calls `TextParts` per
 * language. `CreateEntries` groups entries by the key from `IndexedEntryKey` and fills one
 * document per group. Dictionaries are read in key order, so the output doesn't depend on how they
 * iterate. Nothing is kept between calls; the context and the input records need to live only as
 * long as the call.
 */
#include "WikiSearchDocumentFactory.h"

#include "WikiSearchIngredientRef.h"

#include <KAVIRON.Wiki.Contracts/Dto/CautionRules.h>
#include <KAVIRON.Wiki.Contracts/Names/NameKey.h>
#include <KAVIRON.Wiki.Contracts/Names/NameText.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchText.h>
#include <KAVIRON.Wiki.Contracts/Translations/TranslationView.h>
#include <Velmora.Blocks/BlockInspector.h>
#include <Velmora.Blocks/BlockSerializer.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <map>
#include <set>

namespace KAVIRON::Wiki::Client::Core::Search {

using Contracts::Dto::ArticleDto;
using Contracts::Dto::BookEntryDto;
using Contracts::Names::NameSet;
using Contracts::Names::NameText;
using Contracts::Names::WikiSearchText;
using Contracts::Settings::WikiCatalog;

namespace {

// Used for titles and ingredient names, which belong to no name system, and as the fallback for a
// system that the context's map lacks.
constexpr std::string_view TextNormalization = "text";
// Compared exactly; a translation with another status, or with none, counts as a draft.
constexpr std::string_view Released = "released";
constexpr std::string_view Unreadable = "Inhalt nicht lesbar: ";

// Missing, empty and whitespace-only text all count as blank. The presence test has to come first,
// as the text is dereferenced after it.
bool IsBlank(std::optional<std::string_view> text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

// Reads a missing string as empty. The view points into the argument, so it must not outlive that
// string.
std::string_view Or(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

// The line break goes in front of a line and not behind it, so the text never gets a break of its
// own at the end.
void AppendLine(std::string& builder, std::string_view line) {
    if (!builder.empty())
        builder += '\n';
    builder += line;
}

// Keeps the folded form of a word, the same form that `KeywordTerms` looks up later.
void AddWords(std::set<std::string, std::less<>>& words, std::string_view text) {
    for (auto& word : WikiSearchText::Words(text))
        words.insert(std::move(word.Folded));
}

// Reduces the name key to its system and looks up the normalisation set for that system.
std::string NormalizationOf(const WikiSearchDocumentContext& context, std::string_view nameKey) {
    const auto& map = context.SearchText.Normalizations();
    const auto found = map.find(Contracts::Names::NameKey::SystemOf(nameKey));
    return found == map.end() ? std::string(TextNormalization) : found->second;
}

/// The entries of a dictionary in ordinal key order.
template <typename Map> std::vector<const typename Map::Entry*> SortedByKey(const Map& map) {
    // The pointers refer to the map's own entries, so the map must stay alive and unchanged while
    // the list is in use.
    std::vector<const typename Map::Entry*> entries;
    for (const auto& entry : map)
        entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
}

/// The name lines of one subject (or one group of book entries) and the words they hold.
struct NameLines {
    // Both texts feed the one `Words` set, so a keyword made of synonym words is also recognised
    // as already covered.
    std::string Names;
    std::string Synonyms;
    std::set<std::string, std::less<>> Words;

    /// The display form as a line, then each further index form as a line of its own.
    void Append(std::string& builder, std::optional<std::string_view> text, std::string_view normalization) {
        const auto display = NameText::Display(text.value_or(std::string_view()));
        if (display.empty())
            return;
        AppendLine(builder, display);
        AddWords(Words, display);
        // The words of the further forms count too, so a keyword spelt like one of these forms
        // adds nothing new.
        for (const auto& form : WikiSearchText::IndexForms(display, normalization)) {
            AppendLine(builder, form);
            AddWords(Words, form);
        }
    }

    // May be called repeatedly on the same object, which is how the entries of one group are
    // merged. Lines are not deduplicated: a title equal to a name value gives two lines. A null
    // `names` leaves the title alone.
    void Add(const NameSet* names, const std::optional<std::string>& title,
             const WikiSearchDocumentContext& context) {
        Append(Names, title, TextNormalization);
        if (!names)
            return;
        for (const auto* entry : SortedByKey(names->Values))
            if (entry->second)
                Append(Names, *entry->second, NormalizationOf(context, entry->first));
        for (const auto* entry : SortedByKey(names->Synonyms)) {
            if (!entry->second)
                continue;
            const auto normalization = NormalizationOf(context, entry->first);
            for (const auto& value : *entry->second)
                if (value)
                    Append(Synonyms, *value, normalization);
        }
    }
};

// Keeps the keywords that add at least one word to the names. With the name words "a" and "b", the
// keyword "a b" is dropped, while "a c" is kept whole. `nameWords` must be complete before the
// call.
std::vector<std::string> KeywordTerms(const std::vector<std::optional<std::string>>& keywords,
                                      const std::set<std::string, std::less<>>& nameWords) {
    std::vector<std::string> terms;
    std::set<std::string, std::less<>> taken;
    for (const auto& keyword : keywords) {
        const auto display = NameText::Display(Or(keyword));
        const auto words = WikiSearchText::Words(display);
        if (words.empty())
            continue;
        const bool onlyNames = std::all_of(words.begin(), words.end(),
                                           [&](const auto& word) { return nameWords.contains(word.Folded); });
        if (onlyNames)
            continue;
        // Keywords with the same word key count once, and the spelling met first is the one that
        // stays.
        if (!taken.insert(WikiSearchText::WordKey(display)).second)
            continue;
        terms.push_back(display);
    }
    return terms;
}

// Both members grow together, one step per accepted ingredient, in the order in which the variants
// list them.
struct IngredientColumn {
    std::string Text;
    std::vector<std::string> References;
};

// Counterpart of `NameLines::Append` for a list of terms; it records no words, as keywords are
// compared with names alone.
void AppendTerm(std::vector<std::string>& terms, std::string_view text, std::string_view normalization) {
    const auto display = NameText::Display(text);
    if (display.empty())
        return;
    terms.push_back(display);
    for (auto& form : WikiSearchText::IndexForms(display, normalization))
        terms.push_back(std::move(form));
}

// Walks the ingredients of all variants and takes each one once for the whole article. The result
// doesn't depend on the language, so `Create` calls it a single time.
IngredientColumn Ingredients(const ArticleDto& article, const WikiSearchDocumentContext& context) {
    IngredientColumn column;
    if (!article.Recipe)
        return column;
    std::set<std::string, std::less<>> seen;
    for (const auto& variant : article.Recipe->Variants) {
        if (!variant)
            continue;
        for (const auto& ingredient : variant->Ingredients) {
            if (!ingredient)
                continue;
            const auto display = NameText::Display(Or(ingredient->Substance));
            auto number = ingredient->DokumentId;
            // A number stored with the ingredient wins over the look-up. The look-up may be unset,
            // and calling an empty `std::function` throws.
            if (!number && !display.empty() && context.ArticleOf)
                number = context.ArticleOf(display);
            // Tested after the look-up, so an ingredient with a number but no name is still kept.
            if (!number && display.empty())
                continue;
            // An article that lists itself adds nothing to its own search.
            if (number && *number == article.DokumentId)
                continue;
            // The prefixes keep numbers and names apart. Two spellings that both resolve to number
            // 12 share the key "d:12" and are listed once, under the first spelling; a name
            // without a number is compared by its normalised key.
            const auto duplicateKey = number ? "d:" + std::to_string(*number)
                                             : "s:" + WikiSearchText::Key(display, TextNormalization);
            if (!seen.insert(duplicateKey).second)
                continue;
            column.References.push_back(WikiSearchIngredientRef::Format({number, display}));

            std::vector<std::string> terms;
            AppendTerm(terms, display, TextNormalization);
            // Adds the names of the linked article, so the recipe is also found by a name its
            // ingredient list doesn't use. Synonyms of that article are left out.
            if (number && context.NamesOf) {
                if (const auto names = context.NamesOf(*number))
                    for (const auto* entry : SortedByKey(names->Values))
                        if (entry->second)
                            AppendTerm(terms, *entry->second, NormalizationOf(context, entry->first));
            }
            // All terms of one ingredient share a line, so a line break separates ingredients and
            // the dot separates the names of one.
            std::string line;
            for (const auto& term : terms) {
                if (!line.empty())
                    line += " \u00B7 ";
                line += term;
            }
            AppendLine(column.Text, line);
        }
    }
    return column;
}

/// Plain text of a recipe or caution text that may carry HTML.
std::string Plain(std::optional<std::string_view> text) {
    if (IsBlank(text))
        return {};
    // Text without "<" or "&" holds neither tags nor entities and skips the HTML conversion.
    if (text->find_first_of("<&") != std::string_view::npos)
        return std::string(Velmora::Core::Text::Trim(Velmora::Blocks::BlockInspector::HtmlToText(*text)));
    return std::string(Velmora::Core::Text::Trim(*text));
}

// Adds either all readable parts of the content or none. They are collected in a local list first,
// so an exception halfway leaves `parts` as it was and yields a warning instead.
void AddBlockParts(std::vector<WikiSearchTextPart>& parts, std::optional<std::string_view> content,
                   std::vector<std::string>* warnings) {
    if (IsBlank(content))
        return;
    std::vector<WikiSearchTextPart> blockParts;
    try {
        // Only a well-formed document is read as blocks; the block reader would hide a broken one.
        Velmora::Core::ReadJson(*content);
        const auto blocks = Velmora::Blocks::BlockSerializer::Deserialize(*content);
        for (const auto& fragment : Velmora::Blocks::BlockInspector::ExtractText(blocks)) {
            // A part carries the id of its block, so a fragment of a block without id is skipped
            // like a blank one.
            if (Velmora::Core::Text::Trim(fragment.Text).empty() || !fragment.Block->Id)
                continue;
            std::optional<std::string> heading;
            if (fragment.Heading && !Velmora::Core::Text::Trim(*fragment.Heading).empty())
                heading = std::string(Velmora::Core::Text::Trim(*fragment.Heading));
            blockParts.push_back(
                {WikiSearchTextPartKind::Block, fragment.Text, std::move(heading), fragment.Block->Id});
        }
    } catch (const std::exception& failure) {
        // Callers that don't want the problems pass null.
        if (warnings)
            warnings->push_back(std::string(Unreadable) + failure.what());
        return;
    }
    parts.insert(parts.end(), std::make_move_iterator(blockParts.begin()),
                 std::make_move_iterator(blockParts.end()));
}

void AddRecipePart(std::vector<WikiSearchTextPart>& parts, const std::optional<std::string>& text,
                   std::string_view heading) {
    auto plain = Plain(text);
    if (!plain.empty())
        parts.push_back(
            {WikiSearchTextPartKind::Recipe, std::move(plain), std::string(heading), std::nullopt});
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

} // namespace

// The order of the parts is blocks, caution, recipe, and `Create` joins them in this order.
// Unreadable blocks don't stop the caution and recipe texts from being added.
std::vector<WikiSearchTextPart> WikiSearchDocumentFactory::TextParts(const ArticleDto& article,
                                                                     std::optional<std::string_view> language,
                                                                     const WikiCatalog& catalog, bool isDraft,
                                                                     std::vector<std::string>* warnings) {
    std::optional<std::string> content = article.Content;
    std::optional<std::string> caution = article.CautionText;
    const auto defaultLanguage = Or(catalog.DefaultLanguage);
    // A missing or empty language means the default one, whose content stands in the article
    // itself and needs no composing.
    if (language && !language->empty() && *language != defaultLanguage) {
        auto composed = Contracts::Translations::TranslationView::Compose(
            content, caution, &article.Translations, *language, catalog, {.IncludeDrafts = isDraft});
        content = std::move(composed.Content);
        caution = std::move(composed.CautionText);
    }

    std::vector<WikiSearchTextPart> parts;
    AddBlockParts(parts, content, warnings);
    if (const auto cautionText = Contracts::Dto::CautionRules::Text(caution)) {
        auto plain = Plain(*cautionText);
        if (!plain.empty())
            parts.push_back({WikiSearchTextPartKind::Caution, std::move(plain), std::nullopt, std::nullopt});
    }
    // The recipe texts come from the article whatever the language, so a translated document holds
    // them in the article's own wording.
    if (article.Recipe) {
        AddRecipePart(parts, article.Recipe->Dosage, "Dosierung");
        AddRecipePart(parts, article.Recipe->PreparationMethod, "Zubereitung");
        AddRecipePart(parts, article.Recipe->Notes, "Bemerkung");
    }
    return parts;
}

std::vector<WikiSearchDocumentFactory::Translation>
WikiSearchDocumentFactory::Translations(const ArticleDto& article, const WikiSearchDocumentContext& context) {
    const auto defaultLanguage = Or(context.Catalog.DefaultLanguage);
    std::vector<Translation> translations;
    for (const auto* entry : SortedByKey(article.Translations)) {
        const auto& [language, translation] = *entry;
        // The default language is skipped because `Create` adds it itself. A translation without
        // content gets no document, even if it has a caution text.
        if (language.empty() || language == defaultLanguage || !translation || IsBlank(translation->Content))
            continue;
        if (translation->Status == Released)
            translations.push_back({language, false});
        else if (context.IncludeDrafts)
            translations.push_back({language, true});
    }
    return translations;
}

std::vector<WikiSearchDocument> WikiSearchDocumentFactory::Create(const ArticleDto& article,
                                                                  const WikiSearchDocumentContext& context) {
    const std::string defaultLanguage(Or(context.Catalog.DefaultLanguage));
    const auto translations = Translations(article, context);

    // The full list goes into each document of the article. With default "de", a released "en" and
    // a draft "fr" it reads "de", "en", "fr*".
    std::vector<std::string> languages{defaultLanguage};
    for (const auto& translation : translations)
        languages.push_back(translation.Language + (translation.IsDraft ? "*" : ""));

    NameLines names;
    names.Add(&article.Names, article.Title, context);
    // Needs the words that `names.Add` has just collected; run earlier, it would find no name
    // words and drop no keyword as covered.
    const auto keywordTerms = KeywordTerms(article.Keywords, names.Words);
    const auto ingredients = Ingredients(article, context);

    // Translation keys are unique, so each language has one draft flag.
    std::vector<Translation> documentLanguages{{defaultLanguage, false}};
    documentLanguages.insert(documentLanguages.end(), translations.begin(), translations.end());

    std::vector<WikiSearchDocument> documents;
    for (const auto& [language, isDraft] : documentLanguages) {
        WikiSearchDocument document;
        // Warnings go to the document whose language was being read, so one unreadable translation
        // doesn't mark the others.
        const auto parts = TextParts(article, language, context.Catalog, isDraft, &document.Warnings);
        document.Key = WikiSearchKey::Article(article.DokumentId, language);
        document.Names = names.Names;
        document.Synonyms = names.Synonyms;
        document.Keywords = JoinLines(keywordTerms);
        document.KeywordTerms = keywordTerms;
        document.Ingredients = ingredients.Text;
        document.IngredientRefs = ingredients.References;
        std::vector<std::string> texts;
        // Takes the text of the parts but not their headings, so headings don't reach this column.
        for (const auto& part : parts)
            texts.push_back(part.Text);
        document.Text = JoinLines(texts);
        document.DokumentId = article.DokumentId;
        document.ArticleId = article.Id;
        document.Kind = article.Kind;
        // Stored without the "*" used in `Languages`; here `IsDraft` carries that information.
        document.Language = language;
        document.Languages = languages;
        document.IsDraft = isDraft;
        documents.push_back(std::move(document));
    }
    return documents;
}

// An empty article id or list id counts as missing. The number takes precedence over the list id,
// so an entry that has both is keyed by its number.
std::optional<WikiSearchKey> WikiSearchDocumentFactory::EntryKey(const BookEntryDto& entry) {
    if (entry.ArticleId && !entry.ArticleId->empty())
        return std::nullopt;
    if (entry.DokumentId)
        return WikiSearchKey::Entry(*entry.DokumentId);
    if (entry.ListId && !entry.ListId->empty())
        return WikiSearchKey::ListEntry(*entry.ListId);
    return std::nullopt;
}

std::optional<WikiSearchKey> WikiSearchDocumentFactory::IndexedEntryKey(const BookEntryDto& entry) {
    if (entry.Kind && std::find(std::begin(EntryKindsWithoutDocuments), std::end(EntryKindsWithoutDocuments),
                                *entry.Kind) != std::end(EntryKindsWithoutDocuments))
        return std::nullopt;
    return EntryKey(entry);
}

std::vector<WikiSearchDocument>
WikiSearchDocumentFactory::CreateEntries(const std::vector<std::optional<BookEntryDto>>& entries,
                                         const WikiSearchDocumentContext& context) {
    // `Entries` points into the caller's vector, which therefore must not change during the call.
    struct Group {
        WikiSearchKey Key;
        std::vector<const BookEntryDto*> Entries;
    };
    std::vector<Group> groups;
    std::map<std::string, std::size_t, std::less<>> groupByKey;
    for (const auto& entry : entries) {
        if (!entry)
            continue;
        auto key = IndexedEntryKey(*entry);
        if (!key)
            continue;
        // Maps a key to its position in `groups`, which stays valid when the vector grows. The
        // first key gets 0 and a second one 1; when the first key comes again, `added` is false
        // and the entry joins group 0. The key text is copied here, before the key is moved into
        // the group.
        const auto [found, added] = groupByKey.try_emplace(std::string(key->Text()), groups.size());
        if (added)
            groups.push_back({std::move(*key), {}});
        groups[found->second].Entries.push_back(&*entry);
    }

    std::vector<WikiSearchDocument> documents;
    for (const auto& group : groups) {
        NameLines names;
        for (const auto* entry : group.Entries)
            names.Add(entry->Names ? &*entry->Names : nullptr, entry->Title, context);
        // A group without any name or synonym could not be found by name, so it gets no document.
        if (names.Names.empty() && names.Synonyms.empty())
            continue;
        WikiSearchDocument document;
        document.Key = group.Key;
        document.Names = std::move(names.Names);
        document.Synonyms = std::move(names.Synonyms);
        // The first entry can stand for the group: entries keyed by number share that number, and
        // those keyed by list id have none.
        document.DokumentId = group.Entries.front()->DokumentId;
        // The first entry with a non-empty kind decides, in input order; without one the document
        // has no kind.
        for (const auto* entry : group.Entries)
            if (entry->Kind && !entry->Kind->empty()) {
                document.Kind = entry->Kind;
                break;
            }
        document.IsEntry = true;
        documents.push_back(std::move(document));
    }
    return documents;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
