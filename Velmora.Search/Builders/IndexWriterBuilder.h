#pragma once

#include "Velmora.Search/FieldConfig.h"
#include "Velmora.Search/IndexOptions.h"
#include "Velmora.Search/IndexWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Search::Builders {

/// Collects the options, document types and fields of an index and the place of its file, checking each
/// setting as it is made, and opens the IndexWriter. Every call but Build returns the same builder; a
/// call that fails leaves the builder as it was.
class IndexWriterBuilder {
public:
    IndexWriterBuilder();

    /// The index file is "search.db" in this folder.
    IndexWriterBuilder& WithPath(std::string_view directory);
    /// The index file itself; clears the folder. Throws ArgumentError ("filePath") when blank; the path is
    /// bytes and need not be UTF-8.
    IndexWriterBuilder& WithDatabaseFile(std::string_view filePath);
    IndexWriterBuilder& WithStemming(bool stemming);
    /// Throws ArgumentOutOfRange ("mode") for a value that is no mode.
    IndexWriterBuilder& WithDiacriticsRemoval(DiacriticsRemoval mode);
    /// Stores the lengths ascending and without repeats; throws ArgumentOutOfRange ("lengths").
    IndexWriterBuilder& WithPrefixIndex(const std::vector<std::int32_t>& lengths);
    IndexWriterBuilder& WithCjkSeparation(bool cjkSeparation);
    /// Throws ArgumentError ("schemaTag") when blank or no UTF-8.
    IndexWriterBuilder& WithApplicationSchema(std::string_view schemaTag);
    /// Selects, and adds when new, the document type that the following fields go to; blank is
    /// "default". Throws ArgumentError ("documentType") for a name that is no identifier.
    IndexWriterBuilder& WithDocumentType(std::string_view documentType);
    /// The type that documents without a type go to; it is also selected like WithDocumentType.
    IndexWriterBuilder& WithDefaultDocumentType(std::string_view documentType);
    /// Adds a searchable, stored field of weight 1 to the current type. Throws the field name errors.
    IndexWriterBuilder& WithField(std::string_view fieldName);
    /// The weight of the current type's last field. Throws InvalidOperation without a field, then
    /// ArgumentOutOfRange ("weight") for a weight that is not finite or below 0.
    IndexWriterBuilder& WithWeight(float weight);
    /// The current type's last field goes only into the full-text table. Throws InvalidOperation
    /// without a field.
    IndexWriterBuilder& NotStored();
    /// Drops and rebuilds the search tables when the file's schema differs, instead of failing.
    IndexWriterBuilder& RecreateOnSchemaChange();
    IndexWriterBuilder& WithWriteAheadLog();

    /// Opens the file and checks or creates its schema. Throws InvalidOperation without a path or
    /// without a field, and the writer's errors.
    std::unique_ptr<IndexWriter> Build() const;

    /// The file inside the folder: "search.db" alone for an empty folder, never a doubled separator.
    static std::string ResolveDatabasePath(const std::string& directory);

private:
    std::vector<FieldConfig>& CurrentFields();

    std::optional<std::string> directory_;
    std::optional<std::string> databaseFile_;
    bool stemming_ = true;
    DiacriticsRemoval diacritics_ = DiacriticsRemoval::Full;
    std::vector<std::int32_t> prefixLengths_;
    bool cjkSeparation_ = false;
    std::optional<std::string> applicationSchema_;
    /// In the order the types were added; names compare without regard to case.
    FieldLists fields_;
    std::string currentDocumentType_;
    std::string defaultDocumentType_;
    bool recreateOnSchemaChange_ = false;
    bool writeAheadLog_ = false;
};

} // namespace Velmora::Search::Builders
