#pragma once

namespace KAVIRON::Wiki::Client::Core::Library {

/// The state of one view of the library (one per view, made anew for each): a place for what a reader
/// of the library keeps between its steps. The program's views keep nothing there yet.
struct LibraryViewState {
    bool operator==(const LibraryViewState&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Library
