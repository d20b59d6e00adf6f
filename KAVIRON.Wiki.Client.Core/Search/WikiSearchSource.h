#pragma once

#include <Velmora.Search/SearchEngine.h>
#include <memory>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Search {

/// One searchable shelf: its display name and its open full-text engine.
struct WikiSearchSource {
    std::string Name;
    std::shared_ptr<Velmora::Search::SearchEngine> Engine;

    bool operator==(const WikiSearchSource&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
