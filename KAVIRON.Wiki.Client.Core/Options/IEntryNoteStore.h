#pragma once

#include <filesystem>

namespace KAVIRON::Wiki::Client::Core::Options {

/// The notes on library entries of the client, kept in the notes file (a NotesFile as JSON). Nothing
/// in the program reads or writes a note yet; the store fixes the file's place.
class IEntryNoteStore {
public:
    virtual ~IEntryNoteStore() = default;
    /// The notes file.
    virtual const std::filesystem::path& Path() const = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Options
