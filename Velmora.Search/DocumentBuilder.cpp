/*
 * Collects the values and optional key of one document and passes them to the IndexWriter when
 * Upsert or Add is called. The writer is held by plain pointer and must outlive the builder.
 * Writing does not empty the builder.
 */
#include "Velmora.Search/DocumentBuilder.h"

#include "Velmora.Search/IndexWriter.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/UsageErrors.h"

#include <algorithm>

namespace Velmora::Search {

DocumentBuilder& DocumentBuilder::SetField(std::string_view fieldName, FieldValue value) {
    RequireText(fieldName, "fieldName");
    // A linear search keeps the values in the order they were first set.
    const auto existing = std::find_if(values_.begin(), values_.end(),
                                       [&](const auto& entry) { return entry.first == fieldName; });
    if (existing != values_.end())
        existing->second = std::move(value);
    else
        values_.emplace_back(std::string(fieldName), std::move(value));
    return *this;
}

DocumentBuilder& DocumentBuilder::WithKey(std::string_view key) {
    RequireText(key, "key");
    key_ = std::string(key);
    return *this;
}

void DocumentBuilder::Upsert() const {
    if (!key_)
        throw InvalidOperation("Upsert() requires a key. Call WithKey() first.");
    // The last argument alone tells replacing from plain adding; Add passes false and may pass no
    // key.
    writer_->AddDocument(schemaIndex_, values_, key_, true);
}

void DocumentBuilder::Add() const {
    writer_->AddDocument(schemaIndex_, values_, key_, false);
}

} // namespace Velmora::Search
