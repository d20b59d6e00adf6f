#pragma once

#include "Velmora.Search/FieldValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Search {

class IndexWriter;

/// Collects one document for the writer. Field names compare exactly; a value set again replaces
/// the earlier one and keeps its place. The schema decides which values are indexed and which stored.
class DocumentBuilder {
public:
    /// Throws ArgumentError ("fieldName") when blank or no UTF-8. Values are checked when the document is
    /// written: text that is not UTF-8, JSON that does not parse, NaN and infinities fail there
    /// (ArgumentError).
    DocumentBuilder& SetField(std::string_view fieldName, FieldValue value);
    /// Throws ArgumentError ("key") when blank or no UTF-8.
    DocumentBuilder& WithKey(std::string_view key);

    /// Adds the document, or replaces the one with the same key. Requires a key.
    void Upsert() const;
    /// Adds the document; fails when its key exists already. The key is optional.
    void Add() const;

    const std::string& DocumentType() const { return documentType_; }
    const std::optional<std::string>& Key() const { return key_; }
    const std::vector<std::pair<std::string, FieldValue>>& Values() const { return values_; }

private:
    friend class IndexWriter;
    DocumentBuilder(IndexWriter& writer, std::string documentType, std::size_t schemaIndex)
        : writer_(&writer), documentType_(std::move(documentType)), schemaIndex_(schemaIndex) {}

    IndexWriter* writer_;
    std::string documentType_;
    /// Where the writer keeps the schema of documentType_, resolved once when the document began.
    std::size_t schemaIndex_;
    std::vector<std::pair<std::string, FieldValue>> values_;
    std::optional<std::string> key_;
};

} // namespace Velmora::Search
