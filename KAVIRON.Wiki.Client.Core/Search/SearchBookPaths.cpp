/*
 * Turns the books of a library view into two maps of places, one by article id and one by entry
 * key, and one merged search subject per entry key. Build fills them once: it sorts the books,
 * finds the parents of an entry through Ancestors and files a node under the entry's article id
 * or, lacking one, under its indexed key. Paths later leads a search key to its nodes and joins
 * book title, ancestor titles and entry title into one text. The order in which Build visits books
 * and entries is the order of the places in a result.
 */
#include "SearchBookPaths.h"

#include "WikiSearchDocumentFactory.h"

#include <Velmora.Core/GermanCollation.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <set>

namespace KAVIRON::Wiki::Client::Core::Search {

using Contracts::Dto::BookDto;
using Contracts::Dto::BookEntryDto;

namespace {

bool HasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

bool HasVisibleText(const std::optional<std::string>& text) {
    return text && !Velmora::Core::Text::Trim(*text).empty();
}

/// The separator between the levels of a path: blank, U+203A, blank.
constexpr std::string_view PathSeparator = " \u203A ";

} // namespace

void SearchBookPaths::Add(NodeMap& map, const std::string& key, std::shared_ptr<const Node> node) {
    map[key].push_back(std::move(node));
}

SearchBookPaths SearchBookPaths::Build(const std::vector<const BookDto*>& books) {
    std::vector<const BookDto*> taken;
    for (const BookDto* book : books)
        if (book && HasText(book->Id))
            taken.push_back(book);
    // The id breaks ties between equal titles, so the order of the input matters only for books
    // that share both. Reading the ids unchecked relies on the filter above, which took no book
    // without one.
    std::stable_sort(taken.begin(), taken.end(), [](const BookDto* a, const BookDto* b) {
        const int byTitle =
            Velmora::Core::CompareGermanIgnoreCase(a->Title.value_or(""), b->Title.value_or(""));
        if (byTitle != 0)
            return byTitle < 0;
        return *a->Id < *b->Id;
    });

    SearchBookPaths paths;
    paths.bookCount_ = taken.size();
    std::vector<std::string> keyOrder;
    std::map<std::string, std::vector<const BookEntryDto*>, std::less<>> groups;
    for (const BookDto* book : taken) {
        std::vector<const BookEntryDto*> entries;
        for (const auto& entry : book->Entries)
            if (entry)
                entries.push_back(&*entry);
        // Filled before the sort below: of two entries with the same list id, the one that stands
        // first in the book becomes the parent that Ancestors finds, whatever its SortOrder.
        std::map<std::string, const BookEntryDto*, std::less<>> byListId;
        for (const BookEntryDto* entry : entries)
            if (HasText(entry->ListId))
                byListId.emplace(*entry->ListId, entry);
        std::stable_sort(entries.begin(), entries.end(), [](const BookEntryDto* a, const BookEntryDto* b) {
            return a->SortOrder < b->SortOrder;
        });
        for (const BookEntryDto* entry : entries) {
            // The node holds its own copies of book, entry and ancestors, so the finished object
            // keeps no pointer to the caller's books.
            auto node = std::make_shared<const Node>(Node{*book, *entry, Ancestors(*entry, byListId)});
            if (HasText(entry->ArticleId)) {
                Add(paths.articlePaths_, *entry->ArticleId, std::move(node));
                continue;
            }
            const auto key = WikiSearchDocumentFactory::IndexedEntryKey(*entry);
            if (!key)
                continue;
            const std::string text(key->Text());
            Add(paths.entryPaths_, text, std::move(node));
            // The groups span the books: entries with the same key in two books end up in one
            // subject, while each keeps its own place in entryPaths_.
            auto& group = groups[text];
            if (group.empty())
                keyOrder.push_back(text);
            group.push_back(entry);
        }
    }
    for (const auto& key : keyOrder)
        paths.entrySubjects_.emplace(key, std::make_shared<const WikiSearchSubject>(Subject(groups[key])));
    return paths;
}

std::vector<BookEntryDto>
SearchBookPaths::Ancestors(const BookEntryDto& entry,
                           const std::map<std::string, const BookEntryDto*, std::less<>>& byListId) {
    // The entry's own id counts as seen, so a circle ends the walk. If A has parent B and B has
    // parent A, the walk from A takes B, meets A again and gives just B.
    std::set<std::string, std::less<>> seen{entry.ListId.value_or("")};
    std::vector<BookEntryDto> fromEntryUp;
    std::string parent = entry.ParentId.value_or("");
    // The walk goes from the entry upwards, so a chain that is too long loses the ancestors
    // nearest the root.
    while (!parent.empty() && fromEntryUp.size() < MaxAncestors) {
        if (!seen.insert(parent).second)
            break;
        const auto found = byListId.find(parent);
        if (found == byListId.end())
            break;
        fromEntryUp.push_back(*found->second);
        parent = found->second->ParentId.value_or("");
    }
    return {fromEntryUp.rbegin(), fromEntryUp.rend()};
}

// An entry with an article shows its override, then the article's title, then a fixed word; one
// without shows its own title, then the first visible name, then a fixed word.
std::string SearchBookPaths::TitleOf(const BookEntryDto& entry, const TitleLookup& titleOf) {
    if (HasText(entry.ArticleId)) {
        if (HasText(entry.TitleOverride))
            return *entry.TitleOverride;
        // An empty std::function would throw when called, hence the test before the call.
        if (auto title = titleOf ? titleOf(entry.ArticleId) : std::nullopt; HasText(title))
            return *title;
        return "Artikel";
    }
    if (HasVisibleText(entry.Title))
        return *entry.Title;
    if (entry.Names)
        for (const auto& [key, value] : entry.Names->Values)
            if (HasVisibleText(value))
                return *value;
    return "Eintrag";
}

// Merges in the order given: for a name the first entry with visible text wins, while synonyms are
// gathered from the entries without repeats.
WikiSearchSubject SearchBookPaths::Subject(const std::vector<const BookEntryDto*>& entries) {
    Contracts::Names::NameSet names;
    for (const BookEntryDto* entry : entries) {
        if (!entry->Names)
            continue;
        for (const auto& [key, value] : entry->Names->Values)
            if (!names.Values.Find(key) && HasVisibleText(value))
                names.Values.Set(key, value);
        for (const auto& [key, synonyms] : entry->Names->Synonyms) {
            auto* list = names.Synonyms.Find(key);
            if (!list) {
                names.Synonyms.Set(key, std::vector<std::optional<std::string>>{});
                list = names.Synonyms.Find(key);
            }
            // A key whose synonyms are absent still gets an empty list, so the push below has
            // something to write to.
            if (!*list)
                *list = std::vector<std::optional<std::string>>{};
            if (!synonyms)
                continue;
            for (const auto& synonym : *synonyms)
                if (HasVisibleText(synonym) &&
                    std::find((*list)->begin(), (*list)->end(), synonym) == (*list)->end())
                    (*list)->push_back(synonym);
        }
    }
    WikiSearchSubject subject;
    // The DokumentId comes from the first entry even if it has none there; kind and title come
    // from the first entry that has one.
    subject.DokumentId = entries.front()->DokumentId;
    for (const BookEntryDto* entry : entries)
        if (!subject.Kind && entry->Kind)
            subject.Kind = entry->Kind;
    for (const BookEntryDto* entry : entries)
        if (!subject.Title && HasVisibleText(entry->Title))
            subject.Title = entry->Title;
    subject.Names = std::move(names);
    return subject;
}

std::vector<WikiSearchPath> SearchBookPaths::Paths(const WikiSearchKey& key,
                                                   const ArticleIdLookup& articleIdOf,
                                                   const TitleLookup& titleOf) const {
    const std::vector<std::shared_ptr<const Node>>* nodes = nullptr;
    if (key.IsEntry()) {
        if (const auto found = entryPaths_.find(key.Text()); found != entryPaths_.end())
            nodes = &found->second;
    } else if (const auto id = key.DokumentId(); id && key.Text().starts_with("a:")) {
        // The nodes are filed by article id, but the key carries a DokumentId, so an article takes
        // this extra step. A missing lookup function or an unknown id leaves the result empty.
        if (const auto articleId = articleIdOf ? articleIdOf(*id) : std::nullopt; HasText(articleId))
            if (const auto found = articlePaths_.find(*articleId); found != articlePaths_.end())
                nodes = &found->second;
    }
    std::vector<WikiSearchPath> result;
    if (!nodes)
        return result;
    for (const auto& node : *nodes) {
        std::string text = node->Book.Title.value_or("Buch");
        for (const auto& ancestor : node->Ancestors)
            text.append(PathSeparator).append(TitleOf(ancestor, titleOf));
        text.append(PathSeparator).append(TitleOf(node->Entry, titleOf));
        result.push_back(WikiSearchPath{node->Book.Id.value_or(""),
                                        HasText(node->Entry.ListId) ? node->Entry.ListId : std::nullopt,
                                        std::move(text)});
    }
    return result;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
