#pragma once

#include "Velmora.Search/IndexOptions.h"

#include <optional>
#include <string>

namespace Velmora::Search {

/// The resolved settings that the writer's builder hands to the writer.
struct IndexWriterSettings {
    std::string DatabasePath;
    /// Created with its parents before the file is opened, unless empty.
    std::optional<std::string> Directory;
    IndexOptions Options;
    /// Schema tag of the application that owns the index; recorded in and compared with the metadata.
    std::optional<std::string> ApplicationSchema;
    /// On a schema mismatch, drop and rebuild the search tables instead of failing.
    bool RecreateOnSchemaChange = false;
    /// Switch the file to the WAL journal mode after opening.
    bool WriteAheadLog = false;

    bool operator==(const IndexWriterSettings&) const = default;
};

} // namespace Velmora::Search

template <> struct Velmora::Core::RecordDescription<Velmora::Search::IndexWriterSettings> {
    using T = Velmora::Search::IndexWriterSettings;
    static constexpr std::string_view Name = "IndexWriterSettings";
    static constexpr auto Members = std::tuple{Member("DatabasePath", &T::DatabasePath),
                                               Member("Directory", &T::Directory),
                                               Member("Options", &T::Options),
                                               Member("ApplicationSchema", &T::ApplicationSchema),
                                               Member("RecreateOnSchemaChange", &T::RecreateOnSchemaChange),
                                               Member("WriteAheadLog", &T::WriteAheadLog)};
};
