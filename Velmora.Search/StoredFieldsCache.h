#pragma once

#include "Velmora.Search/SearchResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Velmora::Search {

/// The parsed stored documents of one index file, by document id, so that a search that meets a
/// document again does not parse its JSON again. An entry serves only while the file still holds the
/// very text it was parsed from: a document that a writer replaced is parsed anew, never served stale.
/// Safe to use from any thread.
class StoredFieldsCache {
public:
    /// Bound on the entries; the cache empties itself when a new entry would pass it. An entry of a
    /// library shelf (about 80 bytes of JSON, five values) takes about 1.9 KB, so the bound is about
    /// 38 MB per index file; a shelf of ten thousand articles (12,500 documents) fills at most 24 MB.
    static constexpr std::size_t MaxEntries = 20'000;

    using Fields = std::shared_ptr<const SearchResult::FieldMap>;

    /// The fields parsed from exactly this text for this document; none when not cached or changed.
    Fields Find(std::int64_t id, std::string_view text) const;
    void Store(std::int64_t id, std::string_view text, Fields fields);
    void Clear();
    std::size_t Count() const;

private:
    struct Entry {
        std::string Text;
        Fields Parsed;
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::int64_t, Entry> entries_;
};

} // namespace Velmora::Search
