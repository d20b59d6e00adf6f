#pragma once

#include "WikiIndexSearch.h"
#include "WikiSearchRequest.h"
#include "WikiSearchResult.h"

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Library {
class LibrarySnapshot;
class ShelfLibrary;
} // namespace KAVIRON::Wiki::Client::Core::Library

namespace KAVIRON::Wiki::Client::Core::Search {

/// The library search over all installed shelves: waits for the library, turns the shelves of the
/// current snapshot into search sources once per snapshot, and lets the index search answer over all
/// of them together.
class WikiShelfSearch {
public:
    struct Prepared {
        std::shared_ptr<const Library::LibrarySnapshot> Snapshot;
        std::shared_ptr<const WikiIndexSearch> Core;
        std::vector<WikiSearchError> Errors;
    };

    static constexpr std::string_view NotSearchable =
        "Dieses Regal lässt sich nicht durchsuchen; die übrigen werden durchsucht.";
    static constexpr std::string_view NoShelves = "Es sind keine Regale installiert.";

    explicit WikiShelfSearch(std::shared_ptr<Library::ShelfLibrary> library);

    /// Throws OperationCanceled when `stop` ends it, also while the library loads.
    WikiSearchResult Search(const WikiSearchRequest& request, std::stop_token stop = {});

    /// The sources of the snapshot, made once per snapshot; display names in `language`.
    std::shared_ptr<const Prepared> Prepare(const std::shared_ptr<const Library::LibrarySnapshot>& snapshot,
                                            const std::optional<std::string>& language);

private:
    std::shared_ptr<Library::ShelfLibrary> library_;
    std::mutex lock_;
    std::shared_ptr<const Prepared> prepared_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
