/*
 * Gathers index settings through chained calls and hands them to a new IndexWriter in Build.
 * Fields are kept per document type, and currentDocumentType_ names the list that WithField,
 * WithWeight and NotStored work on, so the order of calls matters: first the type, then a field,
 * then that field's weight or storage. Arguments that need checking are checked before they are
 * stored. Build works on copies and leaves the builder unchanged, so it can be called again.
 */
#include "Velmora.Search/Builders/IndexWriterBuilder.h"

#include "Velmora.Search/IndexWriterSettings.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/SqliteIndexSchema.h"
#include "Velmora.Search/UsageErrors.h"

#include <algorithm>
#include <filesystem>

namespace Velmora::Search::Builders {

namespace {

constexpr std::string_view DatabaseFileName = "search.db";

// Ignores case, so two spellings of a name share one entry. Returns end() when the type is absent.
FieldLists::iterator FindType(FieldLists& lists, std::string_view documentType) {
    return std::find_if(lists.begin(), lists.end(),
                        [&](const auto& entry) { return NamesEqual(entry.first, documentType); });
}

} // namespace

// The default type is entered without fields, so that WithField works before any WithDocumentType.
// Build drops it again if it stays empty.
IndexWriterBuilder::IndexWriterBuilder()
    : fields_{{std::string(SqliteIndexSchema::DefaultDocumentType), {}}},
      currentDocumentType_(SqliteIndexSchema::DefaultDocumentType),
      defaultDocumentType_(SqliteIndexSchema::DefaultDocumentType) {}

IndexWriterBuilder& IndexWriterBuilder::WithPath(std::string_view directory) {
    directory_ = std::string(directory);
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithDatabaseFile(std::string_view filePath) {
    // Checked before the members change, so a rejected path keeps the earlier file and folder.
    RequireFilePath(filePath, "filePath");
    databaseFile_ = std::string(filePath);
    directory_.reset();
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithStemming(bool stemming) {
    stemming_ = stemming;
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithDiacriticsRemoval(DiacriticsRemoval mode) {
    diacritics_ = IndexOptions::CheckDiacritics(mode, "mode");
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithPrefixIndex(const std::vector<std::int32_t>& lengths) {
    prefixLengths_ = IndexOptions::NormalizePrefixLengths(lengths);
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithCjkSeparation(bool cjkSeparation) {
    cjkSeparation_ = cjkSeparation;
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithApplicationSchema(std::string_view schemaTag) {
    RequireText(schemaTag, "schemaTag");
    applicationSchema_ = std::string(schemaTag);
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithDocumentType(std::string_view documentType) {
    const std::string type = SqliteIndexSchema::NormalizeDocumentType(documentType);
    const auto found = FindType(fields_, type);
    if (found == fields_.end()) {
        fields_.emplace_back(type, std::vector<FieldConfig>{});
        currentDocumentType_ = type;
    } else {
        // Takes the spelling already in the list, so the type keeps the name it was first added
        // under.
        currentDocumentType_ = found->first;
    }
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithDefaultDocumentType(std::string_view documentType) {
    const std::string type = SqliteIndexSchema::DocumentTypeAsGiven(documentType);
    defaultDocumentType_ = type;
    return WithDocumentType(type);
}

// Dereferences without a test, which relies on currentDocumentType_ always naming an entry of
// fields_; the constructor and WithDocumentType ensure it. Adding a type may move the lists, so
// the reference must not be held across WithDocumentType.
std::vector<FieldConfig>& IndexWriterBuilder::CurrentFields() {
    return FindType(fields_, currentDocumentType_)->second;
}

IndexWriterBuilder& IndexWriterBuilder::WithField(std::string_view fieldName) {
    auto name = SqliteIndexSchema::ValidateSearchableFieldName(fieldName, currentDocumentType_);
    CurrentFields().push_back(FieldConfig{std::move(name), true, 1.0f, true});
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithWeight(float weight) {
    // The list is that of the selected type: after a switch to a new type there is no last field,
    // even if another type has some.
    auto& fields = CurrentFields();
    if (fields.empty())
        throw InvalidOperation("WithWeight() must be called after WithField()");
    fields.back().Weight = IndexWriter::ValidateWeight(weight, "weight");
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::NotStored() {
    auto& fields = CurrentFields();
    if (fields.empty())
        throw InvalidOperation("NotStored() must be called after WithField()");
    fields.back().Stored = false;
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::RecreateOnSchemaChange() {
    recreateOnSchemaChange_ = true;
    return *this;
}

IndexWriterBuilder& IndexWriterBuilder::WithWriteAheadLog() {
    writeAheadLog_ = true;
    return *this;
}

// The empty case must come first, since back() on an empty string is undefined. "idx" and "idx/"
// both give "idx/search.db".
std::string IndexWriterBuilder::ResolveDatabasePath(const std::string& directory) {
    if (directory.empty())
        return std::string(DatabaseFileName);
    if (directory.back() == '/' || directory.back() == '\\')
        return directory + std::string(DatabaseFileName);
    return directory + '/' + std::string(DatabaseFileName);
}

std::unique_ptr<IndexWriter> IndexWriterBuilder::Build() const {
    // A database file takes precedence over a folder, even one set after it.
    const bool hasFile = databaseFile_ && !databaseFile_->empty();
    if (!hasFile && (!directory_ || directory_->empty()))
        throw InvalidOperation("Index path must be specified with WithPath() or WithDatabaseFile()");

    // Types that were selected but never given a field are left out, so the writer gets only types
    // with at least one.
    FieldLists types;
    for (const auto& [type, fields] : fields_)
        if (!fields.empty())
            types.emplace_back(type, fields);
    if (types.empty())
        throw InvalidOperation("At least one field must be specified with WithField()");
    // The default type may be among those left out; the first remaining one then takes its place.
    // With fields only for "invoice", "default" is not found and "invoice" becomes the default.
    // The check above makes front() valid.
    const auto found = FindType(types, defaultDocumentType_);
    const std::string defaultType = found != types.end() ? found->first : types.front().first;

    IndexWriterSettings settings;
    if (hasFile) {
        settings.DatabasePath = *databaseFile_;
        // Made absolute first because a bare file name has an empty parent path; "my.db" thus
        // yields the working directory.
        settings.Directory = std::filesystem::absolute(*databaseFile_).parent_path().string();
    } else {
        settings.DatabasePath = ResolveDatabasePath(*directory_);
        settings.Directory = *directory_;
    }
    settings.Options = IndexOptions(stemming_, diacritics_, prefixLengths_, cjkSeparation_);
    settings.ApplicationSchema = applicationSchema_;
    settings.RecreateOnSchemaChange = recreateOnSchemaChange_;
    settings.WriteAheadLog = writeAheadLog_;
    return std::make_unique<IndexWriter>(std::move(settings), types, defaultType);
}

} // namespace Velmora::Search::Builders
