#pragma once

#include "WikiSearchNameIndex.h"
#include "WikiSearchStored.h"

#include <Velmora.Search/SearchEngine.h>
#include <Velmora.Search/SearchResult.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// The ranked hits of the names query for the prefixes that many names of a shelf begin with: a
/// two-letter query ranks thousands of hits, and the full-text index scores and sorts every one of them
/// on every keystroke; a whole word that hundreds of names share costs the index as much, since it
/// reads every use of the word in the texts as well. The lists are the engine's own answers, made once per
/// shelf release and kept in a file beside the shelf (the shelf file itself stays as it was published). The
/// file is a cache of the user's own: it serves only the very shelf file it was made from (same file, size
/// and time, the same SQLite and field weights) and only while its checksum holds; anything else is made
/// anew.
class WikiSearchPrefixTable {
public:
    /// Added to the shelf file's name.
    static constexpr std::string_view Suffix = ".praefixe";
    /// A list is kept only for a prefix with at least this many hits; shorter ones the index answers
    /// quickly itself.
    static constexpr std::size_t MinHits = 200;
    /// The file form: the magic, the checked part (the version, the identity of the shelf file, the
    /// lists) and the SHA-256 of magic and checked part in hex.
    static constexpr std::string_view Magic = "ORDAVIN-PRAEFIXE";
    static constexpr std::uint32_t Version = 2;

    using Hit = std::pair<std::uint32_t, float>;
    using ListMap = std::unordered_map<std::string, std::vector<Hit>>;

    /// A document of the shelf as every search meets it: its stored values, with their lists read
    /// once, shared by all searches.
    struct Document {
        /// The hit's key text, kept here as well, and its hash as a search's document table takes it:
        /// a search reads them for every listed document, so they come first, side by side.
        std::optional<std::string> Key;
        std::size_t KeyHash = 0;
        std::shared_ptr<const Velmora::Search::SearchResult> Hit;
        std::shared_ptr<const WikiSearchStored> Stored;
        /// The stored draft flag, none when it could not be read; and whether keyword terms are stored.
        /// The number of the document's subject in the library view that last searched it (a
        /// `WikiSearchSubjectIndex::Memo`).
        mutable std::atomic<std::uint64_t> SubjectMemo{0};
        std::optional<bool> Draft;
        bool HasKeywords = false;
    };
    /// One hit of a list: the document and the score the index gave it.
    struct Listed {
        const Document* Of = nullptr;
        float Score = 0;
    };

    /// The table of the shelf file at `shelfPath`, whose engine is `engine`: read from the file beside
    /// it when that file belongs to this shelf and is whole, else made anew and written there (through
    /// a temporary file of this process, so two processes never see each other's half file). A file
    /// that cannot be written leaves the table in memory only. Throws the engine's failures and
    /// OperationCanceled.
    static std::shared_ptr<const WikiSearchPrefixTable>
    Open(const std::filesystem::path& shelfPath, Velmora::Search::SearchEngine& engine, std::stop_token stop);
    /// Makes the table from the engine without touching any file; lists of fewer than `minHits` hits
    /// are left out.
    static std::shared_ptr<const WikiSearchPrefixTable> Build(const std::filesystem::path& shelfPath,
                                                              Velmora::Search::SearchEngine& engine,
                                                              std::stop_token stop,
                                                              std::size_t minHits = MinHits);
    /// The table from the file beside the shelf; none when it is missing, damaged, or made from another
    /// file, program or SQLite.
    static std::shared_ptr<const WikiSearchPrefixTable>
    Load(const std::filesystem::path& shelfPath, Velmora::Search::SearchEngine& engine, std::stop_token stop);
    static std::filesystem::path FileOf(const std::filesystem::path& shelfPath);
    /// The lists of a table file's checked part, the bytes between its magic and its checksum: none
    /// when that part is not whole (every byte read, no key twice, every score finite) or was made for
    /// another shelf than `identity`. Which documents the lists name is left to the caller.
    static std::optional<ListMap> ParseLists(std::string_view checked, std::string_view identity);

    /// The hits of the query with this full-text expression in the engine's order and with its scores,
    /// or null when the table holds no list for it. The list and its hits point into the table.
    const std::vector<Listed>* Find(const std::string& matchExpression) const;
    /// The hits of the names query that ANDs the groups of prefix tokens (see
    /// `WikiSearchNameIndex::Rank`), at most `limit`, as the index would give them; none when the table
    /// has no index of the names or a token is not one it can look up.
    std::optional<std::vector<Listed>> Rank(const std::vector<std::vector<std::string>>& groups,
                                            std::size_t limit, std::stop_token stop) const;

    std::size_t Lists() const { return lists_.size(); }
    /// The length of the table's file form.
    std::size_t Bytes() const { return bytes_; }

private:
    struct Key {};

public:
    WikiSearchPrefixTable(Key, std::unordered_map<std::string, std::vector<Hit>> lists,
                          std::vector<Velmora::Search::SearchResult> documents, std::size_t bytes);

private:
    const Document* DocumentOf(std::uint32_t id) const;
    void SetNames(std::shared_ptr<const WikiSearchNameIndex> names);
    static std::string Serialize(const std::filesystem::path& shelfPath,
                                 const Velmora::Search::SearchEngine& engine,
                                 const std::unordered_map<std::string, std::vector<Hit>>& lists);

    std::unordered_map<std::string, std::vector<Hit>> lists_;
    /// The shelf's documents in the order of their ids, which `ids_` holds at the same places.
    std::vector<Document> documents_;
    std::vector<std::uint32_t> ids_;
    /// The lists with their documents looked up once; a list that names a document the shelf does not
    /// store is missing here.
    std::unordered_map<std::string, std::vector<Listed>> listed_;
    /// Made beside the lists whenever the table is made or read; none for a file it cannot read so.
    std::shared_ptr<const WikiSearchNameIndex> names_;
    /// The document of each row of `names_`, null for a row without stored data; and whether it has one.
    std::vector<const Document*> rowDocuments_;
    std::vector<bool> rowStored_;
    std::size_t bytes_ = 0;
};

/// Where a shelf's prefix table appears once it is ready; every search looks again.
class WikiSearchPrefixSlot {
public:
    std::shared_ptr<const WikiSearchPrefixTable> Current() const { return table_.load(); }
    void Set(std::shared_ptr<const WikiSearchPrefixTable> table) { table_.store(std::move(table)); }

private:
    std::atomic<std::shared_ptr<const WikiSearchPrefixTable>> table_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
