#include "WikiSearchPrefixTable.h"

#include "WikiIndexSearch.h"
#include "WikiSearchSchema.h"

#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Search/SearchBuilder.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KAVIRON::Wiki::Client::Core::Search {

namespace {

using Velmora::Search::SearchEngine;
using Velmora::Search::SearchResult;

constexpr std::size_t ChecksumLength = 64;
// Far above any shelf's table; a longer file is not one of ours.
constexpr std::size_t MaxFileBytes = std::size_t{512} << 20;

void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutU64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

/// Reads the file form front to back; every read checks the bounds, and a failed read leaves the
/// reader failed for good.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    bool Ok() const { return ok_; }
    bool AtEnd() const { return at_ == data_.size(); }

    std::uint64_t Number(int bytes) {
        if (!Have(static_cast<std::size_t>(bytes)))
            return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
        at_ += static_cast<std::size_t>(bytes);
        return value;
    }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
    std::uint64_t U64() { return Number(8); }
    std::string_view Text() {
        const auto length = U32();
        if (!Have(length))
            return {};
        const auto text = data_.substr(at_, length);
        at_ += length;
        return text;
    }
    bool Have(std::size_t bytes) {
        ok_ = ok_ && data_.size() - at_ >= bytes;
        return ok_;
    }

private:
    std::string_view data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

/// What makes the lists right for one shelf file: the file itself (device, inode, size, modification
/// time), the SQLite that scored them and the weights of the fields.
std::optional<std::string> Identity(const std::filesystem::path& shelfPath, const SearchEngine& engine) {
    struct ::stat info {};
    if (::stat(shelfPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string out;
    PutU64(out, static_cast<std::uint64_t>(info.st_dev));
    PutU64(out, static_cast<std::uint64_t>(info.st_ino));
    PutU64(out, static_cast<std::uint64_t>(info.st_size));
    PutU64(out, static_cast<std::uint64_t>(info.st_mtim.tv_sec));
    PutU64(out, static_cast<std::uint64_t>(info.st_mtim.tv_nsec));
    PutText(out, sqlite3_libversion());
    PutText(out, sqlite3_sourceid());
    const auto schema = engine.CurrentSchema();
    PutU32(out, static_cast<std::uint32_t>(schema->Weights.size()));
    for (const float weight : schema->Weights)
        PutU32(out, std::bit_cast<std::uint32_t>(weight));
    return out;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    const Velmora::Core::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0)
        return std::nullopt;
    struct ::stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > MaxFileBytes)
        return std::nullopt;
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const auto got = ::read(file.Get(), data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return data;
}

/// The first `count` characters of a UTF-8 term, or none when it is shorter.
std::optional<std::string_view> Head(std::string_view term, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (at >= term.size())
            return std::nullopt;
        const auto lead = static_cast<unsigned char>(term[at]);
        at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    if (at > term.size())
        return std::nullopt;
    return term.substr(0, at);
}

std::vector<std::string> NameFields() {
    return {WikiSearchSchema::NameFields.begin(), WikiSearchSchema::NameFields.end()};
}

} // namespace

WikiSearchPrefixTable::WikiSearchPrefixTable(Key, std::unordered_map<std::string, std::vector<Hit>> lists,
                                             std::vector<SearchResult> documents, std::size_t bytes)
    : lists_(std::move(lists)), bytes_(bytes) {
    // The documents lie side by side in the order of their ids: a search reads thousands of them in
    // the order of a list, and few pages of memory hold them all.
    std::ranges::stable_sort(documents, {}, [](const SearchResult& document) { return document.Id(); });
    const auto twice =
        std::ranges::unique(documents, {}, [](const SearchResult& document) { return document.Id(); });
    documents.erase(twice.begin(), twice.end());
    documents_ = std::vector<Document>(documents.size());
    ids_.reserve(documents.size());
    for (std::size_t at = 0; at < documents.size(); ++at) {
        auto& document = documents[at];
        ids_.push_back(document.Id());
        auto hit = std::make_shared<const SearchResult>(std::move(document));
        auto stored = std::make_shared<const WikiSearchStored>(*hit);
        // Read now, so that searches on several threads only ever read them. A value that cannot be
        // read is not kept: each search meets its failure as it would in the index's own hit.
        stored->Languages();
        stored->IngredientRefs();
        const bool hasKeywords = !stored->KeywordTerms().empty();
        try {
            stored->Language();
        } catch (const std::exception&) {
        }
        std::optional<bool> draft;
        try {
            draft = stored->IsDraft();
        } catch (const std::exception&) {
        }
        auto& entry = documents_[at];
        entry.Key = hit->Key();
        entry.KeyHash = entry.Key ? WikiIndexSearch::DocMap::HashOf(*entry.Key) : 0;
        entry.Hit = std::move(hit);
        entry.Stored = std::move(stored);
        entry.Draft = draft;
        entry.HasKeywords = hasKeywords;
    }
    for (const auto& [match, list] : lists_) {
        std::vector<Listed> hits;
        hits.reserve(list.size());
        for (const auto& [id, score] : list) {
            const auto* document = DocumentOf(id);
            if (document == nullptr)
                break;
            hits.push_back(Listed{document, score});
        }
        if (hits.size() == list.size())
            listed_.emplace(match, std::move(hits));
    }
}

std::filesystem::path WikiSearchPrefixTable::FileOf(const std::filesystem::path& shelfPath) {
    auto path = shelfPath;
    path += std::string(Suffix);
    return path;
}

std::shared_ptr<const WikiSearchPrefixTable>
WikiSearchPrefixTable::Build(const std::filesystem::path& shelfPath, SearchEngine& engine,
                             std::stop_token stop, std::size_t minHits) {
    using Contracts::Names::WikiSearchIndexQuery;
    // Every prefix of the names' terms from two letters on, with an upper bound of its hits: the sum of
    // the documents of every term that begins with it. Few prefixes past the third letter reach the
    // bound that earns a list.
    std::map<std::string, std::int64_t, std::less<>> prefixes;
    for (const auto& term : engine.Terms(NameFields(), stop))
        for (int length = 2;; ++length) {
            const auto head = Head(term.Text, length);
            if (!head)
                break;
            prefixes[std::string(*head)] += term.Documents;
        }

    std::unordered_map<std::string, std::vector<Hit>> lists;
    std::unordered_map<std::string, bool> tried;
    for (const auto& [prefix, bound] : prefixes) {
        if (bound < static_cast<std::int64_t>(minHits))
            continue;
        Velmora::Core::ThrowIfStopRequested(stop);
        const auto query = WikiSearchIndexQuery::Parse(prefix);
        if (query.Groups().empty() || !query.CountsAsSearch())
            continue;
        auto builder = WikiIndexSearch::Query(engine, WikiIndexSearch::Fts::Names, query);
        const auto plan = builder.CreatePlan();
        if (!plan || !tried.emplace(plan->MatchExpression, true).second)
            continue;
        const auto hits = builder.Run(stop);
        if (hits.size() < minHits)
            continue;
        std::vector<Hit> list;
        list.reserve(hits.size());
        for (const auto& hit : hits)
            list.emplace_back(hit.Id(), hit.Score());
        lists.emplace(plan->MatchExpression, std::move(list));
    }
    const auto bytes = Serialize(shelfPath, engine, lists).size();
    auto table =
        std::make_shared<WikiSearchPrefixTable>(Key{}, std::move(lists), engine.Documents(stop), bytes);
    table->SetNames(WikiSearchNameIndex::Build(engine, NameFields(), stop));
    return table;
}

std::string WikiSearchPrefixTable::Serialize(const std::filesystem::path& shelfPath,
                                             const SearchEngine& engine,
                                             const std::unordered_map<std::string, std::vector<Hit>>& lists) {
    std::string out(Magic);
    PutU32(out, Version);
    PutText(out, Identity(shelfPath, engine).value_or(""));
    // In the order of the keys, so that the same lists give the same file.
    std::vector<const std::pair<const std::string, std::vector<Hit>>*> ordered;
    for (const auto& entry : lists)
        ordered.push_back(&entry);
    std::ranges::sort(ordered, [](const auto* a, const auto* b) { return a->first < b->first; });
    PutU32(out, static_cast<std::uint32_t>(ordered.size()));
    for (const auto* entry : ordered) {
        PutText(out, entry->first);
        PutU32(out, static_cast<std::uint32_t>(entry->second.size()));
        for (const auto& [id, score] : entry->second) {
            PutU32(out, id);
            PutU32(out, std::bit_cast<std::uint32_t>(score));
        }
    }
    out += Velmora::Selbstupdate::Paket::Sha256Hex(std::string_view(out));
    return out;
}

std::optional<WikiSearchPrefixTable::ListMap> WikiSearchPrefixTable::ParseLists(std::string_view checked,
                                                                                std::string_view identity) {
    Reader reader(checked);
    if (reader.U32() != Version || reader.Text() != identity || !reader.Ok())
        return std::nullopt;
    const auto count = reader.U32();
    ListMap lists;
    for (std::uint32_t i = 0; i < count && reader.Ok(); ++i) {
        std::string key(reader.Text());
        const auto hits = reader.U32();
        if (!reader.Have(std::size_t{hits} * 8))
            break;
        std::vector<Hit> list;
        list.reserve(hits);
        for (std::uint32_t h = 0; h < hits; ++h) {
            const auto id = reader.U32();
            const auto score = std::bit_cast<float>(reader.U32());
            // The index never scores NaN or infinity; such a score would break the order of the hits
            // and reach the results as it is.
            if (!std::isfinite(score))
                return std::nullopt;
            list.emplace_back(id, score);
        }
        lists.emplace(std::move(key), std::move(list));
    }
    if (!reader.Ok() || !reader.AtEnd() || lists.size() != count)
        return std::nullopt;
    return lists;
}

std::shared_ptr<const WikiSearchPrefixTable>
WikiSearchPrefixTable::Load(const std::filesystem::path& shelfPath, SearchEngine& engine,
                            std::stop_token stop) {
    const auto identity = Identity(shelfPath, engine);
    const auto data = identity ? ReadWhole(FileOf(shelfPath)) : std::nullopt;
    if (!data || data->size() < Magic.size() + ChecksumLength)
        return nullptr;
    const std::string_view whole(*data);
    const auto body = whole.substr(0, whole.size() - ChecksumLength);
    if (!body.starts_with(Magic) ||
        Velmora::Selbstupdate::Paket::Sha256Hex(body) != whole.substr(body.size()))
        return nullptr;
    auto lists = ParseLists(body.substr(Magic.size()), *identity);
    if (!lists)
        return nullptr;
    auto table = std::make_shared<WikiSearchPrefixTable>(Key{}, std::move(*lists), engine.Documents(stop),
                                                         data->size());
    // Every listed document must be one the shelf stores; a list that names another is not this
    // shelf's, whatever its header says.
    for (const auto& [key, list] : table->lists_)
        for (const auto& hit : list)
            if (table->DocumentOf(hit.first) == nullptr)
                return nullptr;
    table->SetNames(WikiSearchNameIndex::Build(engine, NameFields(), stop));
    return table;
}

std::shared_ptr<const WikiSearchPrefixTable>
WikiSearchPrefixTable::Open(const std::filesystem::path& shelfPath, SearchEngine& engine,
                            std::stop_token stop) {
    if (auto table = Load(shelfPath, engine, stop))
        return table;
    auto table = Build(shelfPath, engine, stop);
    try {
        // Another process that makes the same table at the same moment writes a temporary file of its own
        // and renames it over the same target.
        Velmora::Core::WriteFileAtomically(FileOf(shelfPath), Serialize(shelfPath, engine, table->lists_),
                                           ".tmp", 0600);
    } catch (const std::exception&) {
        // A folder that takes no file leaves the table in memory; the next open makes it again.
    }
    return table;
}

const WikiSearchPrefixTable::Document* WikiSearchPrefixTable::DocumentOf(std::uint32_t id) const {
    const auto found = std::ranges::lower_bound(ids_, id);
    if (found == ids_.end() || *found != id)
        return nullptr;
    return &documents_[static_cast<std::size_t>(found - ids_.begin())];
}

const std::vector<WikiSearchPrefixTable::Listed>*
WikiSearchPrefixTable::Find(const std::string& matchExpression) const {
    const auto found = listed_.find(matchExpression);
    return found == listed_.end() ? nullptr : &found->second;
}

std::optional<std::vector<WikiSearchPrefixTable::Listed>>
WikiSearchPrefixTable::Rank(const std::vector<std::vector<std::string>>& groups, std::size_t limit,
                            std::stop_token stop) const {
    if (!names_)
        return std::nullopt;
    const auto ranked = names_->Rank(groups, limit, rowStored_, stop);
    if (!ranked)
        return std::nullopt;
    std::vector<Listed> hits;
    hits.reserve(ranked->size());
    for (const auto& hit : *ranked)
        hits.push_back(Listed{rowDocuments_[hit.Row], static_cast<float>(hit.Score)});
    return hits;
}

void WikiSearchPrefixTable::SetNames(std::shared_ptr<const WikiSearchNameIndex> names) {
    names_ = std::move(names);
    if (!names_)
        return;
    // A ranking of the names meets ten thousand rows: each finds its document at its place.
    rowDocuments_.reserve(names_->Ids().size());
    for (const auto id : names_->Ids()) {
        rowDocuments_.push_back(DocumentOf(id));
        rowStored_.push_back(rowDocuments_.back() != nullptr);
    }
}

} // namespace KAVIRON::Wiki::Client::Core::Search
