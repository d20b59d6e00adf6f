#pragma once

#include "Velmora.Search/FieldConfig.h"
#include "Velmora.Search/SearchEngine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Search::Builders {

/// Finds the index file and the document type to search, and opens the SearchEngine. Every call but
/// Build returns the same builder; a call that fails leaves the builder as it was.
class SearcherBuilder {
public:
    /// The index file is "search.db" in this folder.
    SearcherBuilder& WithPath(std::string_view directory);
    /// The index file itself; clears the folder. Throws ArgumentError ("filePath") when blank; the path is
    /// bytes and need not be UTF-8.
    SearcherBuilder& WithDatabaseFile(std::string_view filePath);
    /// Blank is "default"; any other name must be an identifier as it stands ("documentType").
    SearcherBuilder& WithDefaultDocumentType(std::string_view documentType);

    /// Throws InvalidOperation without a path, and the engine's errors of opening the file.
    std::shared_ptr<SearchEngine> Build() const;

private:
    std::optional<std::string> directory_;
    std::optional<std::string> databaseFile_;
    std::string documentType_ = "default";
    /// No weights of its own: the engine takes them from the index's metadata.
    std::vector<FieldConfig> fields_;
};

} // namespace Velmora::Search::Builders
