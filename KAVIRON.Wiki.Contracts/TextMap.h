#pragma once

#include <Velmora.Core/Record.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KAVIRON::Wiki::Contracts {

/// Entries keyed by a text, kept in the order in which they were added. Keys compare exactly (ordinal,
/// case-sensitive). Setting a key that is already there replaces its value in place, so a later value
/// wins without moving the entry.
template <typename V> class TextMap {
public:
    using Entry = std::pair<std::string, V>;

    TextMap() = default;
    TextMap(std::initializer_list<Entry> entries) {
        for (const auto& entry : entries)
            Set(entry.first, entry.second);
    }

    void Set(std::string key, V value) {
        if (V* existing = Find(key)) {
            *existing = std::move(value);
            return;
        }
        entries_.emplace_back(std::move(key), std::move(value));
    }

    const V* Find(std::string_view key) const {
        for (const auto& entry : entries_)
            if (entry.first == key)
                return &entry.second;
        return nullptr;
    }
    V* Find(std::string_view key) {
        for (auto& entry : entries_)
            if (entry.first == key)
                return &entry.second;
        return nullptr;
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const TextMap&) const = default;

private:
    std::vector<Entry> entries_;
};

/// In a record's printable form a map shows what it is, like a list, never its entries.
template <typename V> void PrintValue(std::string& out, const TextMap<V>&) {
    out += "Liste";
}

/// Through the program's JSON writer a map is an object of its entries in the order they were added.
template <typename V> void WriteJsonValue(Velmora::Core::JsonWriter& writer, const TextMap<V>& map) {
    writer.BeginObject();
    for (const auto& [key, value] : map) {
        writer.Name(key);
        Velmora::Core::Json::Write(writer, value);
    }
    writer.EndObject();
}

} // namespace KAVIRON::Wiki::Contracts
