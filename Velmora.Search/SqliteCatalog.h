#pragma once

#include "Velmora.Core/Record.h"
#include "Velmora.Search/SqliteConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads SQLite's catalog to find out which tables a file holds. Every statement runs in whatever
// transaction the connection has open. A table that is not usable is reported as a Conflict with a
// message, never as an error; SQLite's own errors pass unchanged.
namespace Velmora::Search {

enum class DocumentTablesState {
    Missing = 0,
    Valid = 1,
    Conflict = 2,
};

/// The existing tables of one document type.
struct DocumentTables {
    /// As asked for.
    std::string DocumentType;
    /// The names and the creation text as stored in the file.
    std::string FtsTable;
    std::string DataTable;
    std::string FtsSql;
    /// The full-text table's columns in table order.
    std::vector<std::string> Columns;
    bool HasKeyColumn = false;

    bool operator==(const DocumentTables&) const = default;
};

struct CatalogTable {
    std::string Name;
    /// Empty when the catalog holds no creation text.
    std::string Sql;
};

struct CatalogColumn {
    std::string Name;
    std::string Type;
    std::int32_t PrimaryKeyPosition = 0;
    bool NotNull = false;
};

struct DocumentTypeInspection {
    std::optional<DocumentTables> Tables;
    std::optional<std::string> Conflict;
    DocumentTablesState State = DocumentTablesState::Missing;
};

namespace SqliteCatalog {

/// The table of that name, compared without regard to case.
std::optional<CatalogTable> FindTable(const SqliteConnection& connection, std::string_view name);
/// All table names in name order.
std::vector<std::string> TableNames(const SqliteConnection& connection);
std::vector<CatalogColumn> Columns(const SqliteConnection& connection, std::string_view table);
DocumentTypeInspection InspectDocumentType(const SqliteConnection& connection, std::string_view documentType);
/// The valid document types of a file without metadata, in the order of discovery.
std::vector<DocumentTables> DetectDocumentTypes(const SqliteConnection& connection);

} // namespace SqliteCatalog

} // namespace Velmora::Search

template <> struct Velmora::Core::EnumNames<Velmora::Search::DocumentTablesState> {
    static constexpr std::array Values = {
        std::pair{Velmora::Search::DocumentTablesState::Missing, std::string_view("Missing")},
        std::pair{Velmora::Search::DocumentTablesState::Valid, std::string_view("Valid")},
        std::pair{Velmora::Search::DocumentTablesState::Conflict, std::string_view("Conflict")},
    };
};

template <> struct Velmora::Core::RecordDescription<Velmora::Search::DocumentTables> {
    using T = Velmora::Search::DocumentTables;
    static constexpr std::string_view Name = "DocumentTables";
    static constexpr auto Members =
        std::tuple{Member("DocumentType", &T::DocumentType), Member("FtsTable", &T::FtsTable),
                   Member("DataTable", &T::DataTable),       Member("FtsSql", &T::FtsSql),
                   Member("Columns", &T::Columns),           Member("HasKeyColumn", &T::HasKeyColumn)};
};
