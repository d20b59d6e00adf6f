#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velmora::Blocks {

/// A map that keeps its entries in the order they were added and is written in that order, so a map
/// read from JSON goes back out in the document's order. Two keys are the same key when `IndexKey`
/// gives them the same text (exact, or ignoring case); setting an existing key replaces only its value,
/// and the entry keeps its place and its key as first written.
template <typename Key, typename Value, typename IndexKey> class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    void Set(Key key, Value value) {
        const auto [it, added] = index_.try_emplace(IndexKey{}(key), entries_.size());
        if (added)
            entries_.emplace_back(std::move(key), std::move(value));
        else
            entries_[it->second].second = std::move(value);
    }

    const Value* Find(const Key& key) const {
        const auto it = index_.find(IndexKey{}(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    Value* Find(const Key& key) {
        const auto it = index_.find(IndexKey{}(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    // Index key → position in entries_, so that reading a large object stays linear.
    std::unordered_map<std::string, std::size_t> index_;
};

/// Maps show what they are, never their entries.
template <typename K, typename V, typename I> void PrintValue(std::string& out, const OrderedMap<K, V, I>&) {
    out += "Liste";
}

} // namespace Velmora::Blocks
