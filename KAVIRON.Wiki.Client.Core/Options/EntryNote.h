/*
 * Holds the notes and the notes file as plain value records, and describes their members so that
 * the generic JSON code can write and read them. A NotesFile owns its notes by value, in list
 * order.
 */
#pragma once

#include <KAVIRON.Wiki.Contracts/DateTime.h>
#include <Velmora.Core/Record.h>
#include <string>
#include <tuple>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Options {

/// A note on a library entry.
struct EntryNote {
    /// The entry the note belongs to.
    std::string Key;
    std::string Html;
    Contracts::DateTime ChangedAt;

    bool operator==(const EntryNote&) const = default;
};

/// The content of the notes file "notizen.json".
struct NotesFile {
    std::vector<EntryNote> Notes;

    bool operator==(const NotesFile&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Options

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Options::EntryNote> {
    using N = KAVIRON::Wiki::Client::Core::Options::EntryNote;
    static constexpr std::string_view Name = "EntryNote";
    // These strings are the names in the JSON, written in this order. After renaming one, a file
    // with the old name still loads, but that member silently stays at its default.
    static constexpr auto Members =
        std::tuple{Member("Key", &N::Key), Member("Html", &N::Html), Member("ChangedAt", &N::ChangedAt)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Options::NotesFile> {
    using F = KAVIRON::Wiki::Client::Core::Options::NotesFile;
    static constexpr std::string_view Name = "NotesFile";
    static constexpr auto Members = std::tuple{Member("Notes", &F::Notes)};
};

} // namespace Velmora::Core
