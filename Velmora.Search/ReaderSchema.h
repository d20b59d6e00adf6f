#pragma once

#include "Velmora.Search/FieldConfig.h"
#include "Velmora.Search/SqliteConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Search {

/// The shape of one document type's tables as the search engine reads them: loaded once per change of
/// the file's schema and never changed afterwards, so that queries share it between threads.
class ReaderSchema {
public:
    /// The full-text and data tables, quoted, spelled as in the file.
    std::string FtsTable;
    std::string DataTable;
    /// The searchable columns of the full-text table, in table order, spelled as in the file.
    std::vector<std::string> Columns;
    /// The bm25 weight of each column.
    std::vector<float> Weights;
    /// "-bm25(<table>, @w0, @w1, …)": the score, with the weights bound as parameters.
    std::string ScoreExpression;
    /// The file's schema version (the schema cookie) when the shape was read.
    std::int64_t Cookie = 0;
    /// Older files have no doc_key column.
    bool HasKeyColumn = false;
    /// The index's CJK separation; false for a file without metadata.
    bool CjkSeparation = false;

    /// Reads the shape in the connection's open transaction. The weight of a column is that of the last
    /// configured field of its name, else that of the metadata, else 1. Throws SearchIndexFormatException
    /// when the document type has no usable tables, and the metadata reader's errors.
    static std::shared_ptr<const ReaderSchema> Load(const SqliteConnection& connection,
                                                    const std::string& databasePath,
                                                    const std::string& documentType,
                                                    const std::vector<FieldConfig>& configuredFields);
    /// "PRAGMA schema_version"; 0 when it returns nothing.
    static std::int64_t ReadCookie(const SqliteConnection& connection);

    /// The column's position, compared without regard to case, or -1.
    int IndexOfColumn(std::string_view name) const;
    /// The column's name as spelled in the file.
    std::optional<std::string> ResolveColumn(std::string_view name) const;
};

} // namespace Velmora::Search
