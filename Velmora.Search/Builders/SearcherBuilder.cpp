/*
 * Opens a SearchEngine on an index file given directly or through its folder. The setters only
 * record the place and the document type; the file is first touched in Build, which can be
 * repeated because it changes nothing in the builder.
 */
#include "Velmora.Search/Builders/SearcherBuilder.h"

#include "Velmora.Search/Builders/IndexWriterBuilder.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/SqliteIndexSchema.h"
#include "Velmora.Search/UsageErrors.h"

namespace Velmora::Search::Builders {

SearcherBuilder& SearcherBuilder::WithPath(std::string_view directory) {
    directory_ = std::string(directory);
    return *this;
}

SearcherBuilder& SearcherBuilder::WithDatabaseFile(std::string_view filePath) {
    RequireFilePath(filePath, "filePath");
    databaseFile_ = std::string(filePath);
    directory_.reset();
    return *this;
}

SearcherBuilder& SearcherBuilder::WithDefaultDocumentType(std::string_view documentType) {
    // Assigned only once the name has passed, so a rejected one keeps the previous type.
    documentType_ = SqliteIndexSchema::DocumentTypeAsGiven(documentType);
    return *this;
}

std::shared_ptr<SearchEngine> SearcherBuilder::Build() const {
    const bool hasFile = databaseFile_ && !databaseFile_->empty();
    if (!hasFile && (!directory_ || directory_->empty()))
        throw InvalidOperation("Index path must be specified with WithPath() or WithDatabaseFile()");
    // The folder is resolved by the writer's builder, so both sides agree on the file name. A
    // database file wins over a folder.
    return SearchEngine::Open(hasFile ? *databaseFile_ : IndexWriterBuilder::ResolveDatabasePath(*directory_),
                              fields_, documentType_);
}

} // namespace Velmora::Search::Builders
