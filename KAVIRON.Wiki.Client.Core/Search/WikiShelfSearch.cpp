/*
 * Answers a search over the shelves of the library's current snapshot. Search waits for the
 * library, lets Prepare turn the shelves into sources, and hands the request to the index search
 * built over them. Prepare keeps its last result under the lock, so searches on the same snapshot
 * share one index search. A shelf that fails to open costs only its own hits: its error is kept
 * with the prepared sources and put in front of the errors of each result.
 */
#include "WikiShelfSearch.h"

#include <KAVIRON.Wiki.Client.Core/Library/LibraryShelf.h>
#include <KAVIRON.Wiki.Client.Core/Library/LibrarySnapshot.h>
#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Search {

WikiShelfSearch::WikiShelfSearch(std::shared_ptr<Library::ShelfLibrary> library)
    : library_(std::move(library)) {
    if (!library_)
        throw std::invalid_argument("library");
}

std::shared_ptr<const WikiShelfSearch::Prepared>
WikiShelfSearch::Prepare(const std::shared_ptr<const Library::LibrarySnapshot>& snapshot,
                         const std::optional<std::string>& language) {
    // Held while the sources are built, so searches that arrive together wait for one build
    // instead of each making their own.
    std::scoped_lock guard(lock_);
    // Compares the pointers, not the contents. prepared_ keeps its snapshot alive, so a new
    // snapshot cannot turn up at the same address and be taken for the old one.
    if (prepared_ && prepared_->Snapshot == snapshot)
        return prepared_;
    std::vector<WikiSearchSource> sources;
    std::vector<WikiSearchError> errors;
    for (const auto& shelf : snapshot->Shelves()) {
        auto name = shelf->Name(language ? std::optional<std::string_view>(*language) : std::nullopt,
                                snapshot->CatalogOrNull());
        try {
            auto engine = shelf->Search();
            // The name is copied here, not moved, because the handler below still needs it when
            // Prefixes() throws.
            sources.push_back(WikiSearchSource{name, std::move(engine), shelf->Prefixes()});
        } catch (const std::exception&) {
            errors.push_back(WikiSearchError{std::move(name), std::string(NotSearchable)});
        }
    }
    // The function owns its copy of the list and returns the same sources at each call.
    auto core = std::make_shared<const WikiIndexSearch>([sources] { return sources; });
    prepared_ = std::make_shared<const Prepared>(Prepared{snapshot, std::move(core), std::move(errors)});
    return prepared_;
}

WikiSearchResult WikiShelfSearch::Search(const WikiSearchRequest& request, std::stop_token stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    const auto snapshot = library_->EnsureLoaded(stop);
    if (snapshot->Shelves().empty()) {
        // Unicode white space, as everywhere in query handling: a query of ideographic spaces is blank.
        const bool blank = !request.Query || Velmora::Core::Text::TrimBytes(*request.Query).empty();
        return WikiSearchResult::Empty(blank ? std::nullopt : std::optional<std::string>(NoShelves));
    }
    const auto prepared = Prepare(snapshot, request.Language);
    auto result = prepared->Core->Search(request, *snapshot, stop);
    if (!prepared->Errors.empty()) {
        // Prepared is shared and const, so its errors are copied before those of this search are
        // added behind them.
        auto errors = prepared->Errors;
        errors.insert(errors.end(), result.Errors.begin(), result.Errors.end());
        result.Errors = std::move(errors);
    }
    return result;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
