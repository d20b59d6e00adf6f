#pragma once

#include "WikiSearchPrefixTable.h"

#include <Velmora.Search/SearchEngine.h>
#include <memory>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Search {

/// One searchable shelf: its display name, its open full-text engine and where its prefix table
/// appears once it is ready (none for a shelf without one).
struct WikiSearchSource {
    std::string Name;
    std::shared_ptr<Velmora::Search::SearchEngine> Engine;
    std::shared_ptr<const WikiSearchPrefixSlot> Prefixes = nullptr;

    bool operator==(const WikiSearchSource&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
