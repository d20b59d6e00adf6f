/*
 * Keeps parsed fields by document id under one mutex, each with its source text, which Find
 * compares so that a changed document counts as a miss.
 */
#include "Velmora.Search/StoredFieldsCache.h"

namespace Velmora::Search {

StoredFieldsCache::Fields StoredFieldsCache::Find(std::int64_t id, std::string_view text) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.Text != text)
        return nullptr;
    return found->second.Parsed;
}

void StoredFieldsCache::Store(std::int64_t id, std::string_view text, Fields fields) {
    std::unordered_map<std::int64_t, Entry> dropped;
    {
        const std::lock_guard lock(mutex_);
        auto found = entries_.find(id);
        if (found != entries_.end()) {
            found->second = Entry{std::string(text), std::move(fields)};
            return;
        }
        // With 20,000 entries held, a new id moves them all into dropped and becomes the only
        // entry.
        if (entries_.size() >= MaxEntries)
            dropped.swap(entries_);
        entries_.emplace(id, Entry{std::string(text), std::move(fields)});
    }
    // The dropped entries are freed outside the lock.
}

void StoredFieldsCache::Clear() {
    // Declared before the lock, so it is destroyed after it and the entries are freed with the
    // mutex already released.
    std::unordered_map<std::int64_t, Entry> dropped;
    const std::lock_guard lock(mutex_);
    dropped.swap(entries_);
}

std::size_t StoredFieldsCache::Count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace Velmora::Search
