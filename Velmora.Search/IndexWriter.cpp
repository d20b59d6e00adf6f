#include "Velmora.Search/IndexWriter.h"

#include "Velmora.Core/JsonReader.h"
#include "Velmora.Core/JsonWriter.h"
#include "Velmora.Core/Text.h"
#include "Velmora.Search/SearchJson.h"
#include "Velmora.Search/SearchText.h"
#include "Velmora.Search/SqliteConnections.h"
#include "Velmora.Search/SqliteError.h"
#include "Velmora.Search/SqliteIndexSchema.h"
#include "Velmora.Search/UsageErrors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sqlite3.h>

namespace Velmora::Search {

namespace {

constexpr std::string_view SavepointName = "\"velmora_search_doc\"";
constexpr std::string_view BlockSavepointName = "\"velmora_search_block\"";
constexpr int AnalysisLimit = 2000;

SqliteConnectionSettings WriterConnection(const std::string& path) {
    return SqliteConnectionSettings{path, SqliteOpenMode::ReadWriteCreate, false, std::chrono::seconds(30)};
}

void RunOnce(SqliteStatement& statement) {
    const ResetOnExit reset(statement);
    statement.Run();
}

/// The table name in a line of PRAGMA optimize's report: ANALYZE "main"."name", quotes doubled.
std::optional<std::string> AnalyzedTable(std::string_view line) {
    constexpr std::string_view prefix = "ANALYZE \"main\".\"";
    if (line.size() < prefix.size() + 2 || line.substr(0, prefix.size()) != prefix || line.back() != '"')
        return std::nullopt;
    const auto inner = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    std::string name;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '"') {
            if (i + 1 >= inner.size() || inner[i + 1] != '"')
                return std::nullopt;
            ++i;
        }
        name += inner[i];
    }
    return name;
}

/// A kept statement with the positions of its parameters, found once when it is prepared, so that
/// each document binds by position instead of looking every name up again.
struct KeptStatement {
    SqliteStatement Statement;
    /// The positions of the parameters in the order they were named.
    std::vector<int> Positions;

    KeptStatement(const SqliteConnection& connection, const std::string& sql,
                  const std::vector<std::string>& parameters)
        : Statement(connection.PreparePersistent(sql)) {
        for (const auto& name : parameters)
            Positions.push_back(Statement.ParameterIndex(name));
    }
};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace

struct IndexWriter::PreparedStatements {
    struct PerType {
        KeptStatement FindDocId;          // @key
        KeptStatement InsertFts;          // @p0 …
        KeptStatement InsertFtsWithRowid; // @docId, @p0 …
        KeptStatement DeleteFts;          // @docId
        KeptStatement InsertData;         // @docId, @data, @key
        KeptStatement UpdateData;         // @data, @docId
    };
    SqliteStatement Savepoint;
    SqliteStatement Release;
    SqliteStatement RollbackTo;
    SqliteStatement BlockSavepoint;
    SqliteStatement ReleaseBlock;
    SqliteStatement RollbackToBlock;
    std::vector<PerType> Types;

    PreparedStatements(const SqliteConnection& c, const std::vector<DocumentTypeSchema>& schemas)
        : Savepoint(c.PreparePersistent("SAVEPOINT " + std::string(SavepointName))),
          Release(c.PreparePersistent("RELEASE SAVEPOINT " + std::string(SavepointName))),
          RollbackTo(c.PreparePersistent("ROLLBACK TO SAVEPOINT " + std::string(SavepointName))),
          BlockSavepoint(c.PreparePersistent("SAVEPOINT " + std::string(BlockSavepointName))),
          ReleaseBlock(c.PreparePersistent("RELEASE SAVEPOINT " + std::string(BlockSavepointName))),
          RollbackToBlock(c.PreparePersistent("ROLLBACK TO SAVEPOINT " + std::string(BlockSavepointName))) {
        for (const auto& schema : schemas) {
            const auto& f = schema.QuotedFtsTable;
            const auto& d = schema.QuotedDataTable;
            std::string columns;
            std::string values;
            std::vector<std::string> texts;
            for (std::size_t i = 0; i < schema.Fields.size(); ++i) {
                columns += (i > 0 ? ", " : "") + SqliteIndexSchema::QuoteIdentifier(schema.Fields[i].Name);
                texts.push_back("@p" + std::to_string(i));
                values += (i > 0 ? ", " : "") + texts.back();
            }
            Types.push_back(PerType{
                {c, "SELECT doc_id FROM " + d + " WHERE doc_key = @key LIMIT 1", {"@key"}},
                {c, "INSERT INTO " + f + " (" + columns + ") VALUES (" + values + ")", texts},
                {c, "INSERT INTO " + f + " (rowid, " + columns + ") VALUES (@docId, " + values + ")",
                 Joined({"@docId"}, texts)},
                {c, "DELETE FROM " + f + " WHERE rowid = @docId", {"@docId"}},
                {c,
                 "INSERT INTO " + d + " (doc_id, data, doc_key) VALUES (@docId, @data, @key)",
                 {"@docId", "@data", "@key"}},
                {c, "UPDATE " + d + " SET data = @data WHERE doc_id = @docId", {"@data", "@docId"}},
            });
        }
    }
};

IndexWriter::IndexWriter(IndexWriterSettings settings, const FieldLists& fieldsByDocumentType,
                         std::string_view defaultDocumentType)
    : settings_(std::move(settings)), schemas_(BuildSchemas(fieldsByDocumentType)) {
    const std::string wanted = SqliteIndexSchema::NormalizeDocumentType(defaultDocumentType);
    const auto found = std::find_if(schemas_.begin(), schemas_.end(), [&](const auto& schema) {
        return NamesEqual(schema.DocumentType, wanted);
    });
    defaultDocumentType_ = found != schemas_.end() ? found->DocumentType : schemas_.front().DocumentType;
    for (const auto& schema : schemas_) {
        auto& unstored = unstoredFields_.emplace_back();
        for (const auto& field : schema.Fields)
            if (!field.Stored)
                unstored.push_back(field.Name);
    }

    if (settings_.Directory && !settings_.Directory->empty())
        std::filesystem::create_directories(*settings_.Directory);

    connection_ = SqliteConnections::Open(WriterConnection(settings_.DatabasePath), settings_.DatabasePath);
    try {
        InitializeSchema();
        if (settings_.WriteAheadLog)
            SqliteConnections::ExecutePragma(connection_, "journal_mode = WAL");
        statements_ = std::make_unique<PreparedStatements>(connection_, schemas_);
    } catch (...) {
        statements_.reset();
        connection_.Discard();
        throw;
    }
}

IndexWriter::~IndexWriter() {
    try {
        Dispose();
    } catch (...) {
        // Closing must not throw; what Dispose could not finish, SQLite's journal undoes on next open.
    }
}

float IndexWriter::ValidateWeight(float weight, const std::string& argumentName) {
    if (!std::isfinite(weight) || weight < 0) {
        char value[32];
        const auto end = std::to_chars(std::begin(value), std::end(value), weight).ptr;
        throw ArgumentOutOfRange(
            "Weights must be finite and >= 0 (0 = matches in the field add nothing to the score).",
            argumentName, std::string(value, end));
    }
    return weight;
}

std::string IndexWriter::ConvertToSearchText(const FieldValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            std::string text;
            if (std::isfinite(v))
                Core::AppendJsonDouble(text, v);
            return text;
        }
        std::string operator()(float v) const {
            std::string text;
            if (std::isfinite(v))
                Core::AppendJsonFloat(text, v);
            return text;
        }
        std::string operator()(const std::string& v) const { return v; }
        // Each entry of a list is text of its own for the index: blanks keep them separate words.
        std::string operator()(const std::vector<std::string>& v) const {
            std::string text;
            for (std::size_t i = 0; i < v.size(); ++i)
                text += (i > 0 ? " " : "") + v[i];
            return text;
        }
        std::string operator()(const RawJson& v) const {
            Core::JsonValue parsed;
            try {
                parsed = Core::ReadJson(v.Text);
            } catch (const Core::JsonReadError& error) {
                throw ArgumentError(std::string("The JSON value does not parse: ") + error.what(), "value");
            }
            if (parsed.IsString())
                return parsed.text;
            if (parsed.IsNull())
                return {};
            return std::string(parsed.Source(v.Text));
        }
    };
    return std::visit(Visitor{}, value.Value());
}

void IndexWriter::ThrowIfDisposed() const {
    if (disposed_)
        throw ObjectDisposed("IndexWriter");
}

std::size_t IndexWriter::SchemaIndex(std::string_view documentType) const {
    // Normalizing first refuses a type that is no UTF-8 before the blank check would trip over it.
    std::string type = SqliteIndexSchema::NormalizeDocumentType(documentType);
    if (IsBlank(documentType))
        type = defaultDocumentType_;
    for (std::size_t i = 0; i < schemas_.size(); ++i)
        if (NamesEqual(schemas_[i].DocumentType, type))
            return i;
    throw InvalidOperation("Unknown document type '" + type +
                           "'. Configure it in IndexWriterBuilder.WithDocumentType() first.");
}

const IndexWriter::DocumentTypeSchema& IndexWriter::GetSchema(std::string_view documentType) const {
    return schemas_[SchemaIndex(documentType)];
}

DocumentBuilder IndexWriter::NewDocument(std::string_view documentType) {
    {
        const std::lock_guard lock(mutex_);
        ThrowIfDisposed();
    }
    const std::size_t index = SchemaIndex(documentType);
    return DocumentBuilder(*this, schemas_[index].DocumentType, index);
}

IndexBatch IndexWriter::BeginBatch() {
    std::unique_lock lock(mutex_);
    ThrowIfDisposed();
    if (activeBatch_ != 0 && batchOwner_ == std::this_thread::get_id())
        throw InvalidOperation("A batch is already active on this writer.");
    WaitForForeignBatch(lock);
    ThrowIfDisposed();
    batchTransaction_.emplace(connection_);
    activeBatch_ = ++lastBatch_;
    batchOwner_ = std::this_thread::get_id();
    abortError_ = nullptr;
    ForgetBlock();
    return IndexBatch(*this, activeBatch_);
}

void IndexWriter::WaitForForeignBatch(std::unique_lock<std::mutex>& lock) {
    wake_.wait(
        lock, [this] { return disposed_ || activeBatch_ == 0 || batchOwner_ == std::this_thread::get_id(); });
}

void IndexWriter::ThrowIfBatchAborted() const {
    if (activeBatch_ == 0 || !abortError_)
        return;
    try {
        std::rethrow_exception(abortError_);
    } catch (const std::exception& error) {
        std::throw_with_nested(
            InvalidOperation(std::string("The batch was aborted by SQLite after an error (") + error.what() +
                             "); all its changes were rolled back. Dispose the batch and "
                             "start a new one."));
    }
}

void IndexWriter::CompleteBatch(std::uint64_t batch, bool commit) {
    const std::lock_guard lock(mutex_);
    if (batch != activeBatch_ || !batchTransaction_) {
        if (commit)
            throw InvalidOperation(
                "The batch is no longer active (already committed or rolled back, or the writer "
                "was disposed).");
        return;
    }
    if (commit)
        ThrowIfBatchAborted();

    activeBatch_ = 0;
    abortError_ = nullptr;
    batchOwner_ = {};
    // COMMIT and ROLLBACK end the open block savepoint with the transaction.
    ForgetBlock();
    // However the end goes, the transaction is released and the waiting threads may go on.
    struct Release {
        IndexWriter& writer;
        ~Release() {
            writer.batchTransaction_.reset();
            writer.wake_.notify_all();
        }
    } release{*this};
    if (commit)
        batchTransaction_->Commit();
    else
        batchTransaction_->Rollback();
}

std::unique_lock<std::mutex> IndexWriter::EnterWork() {
    std::unique_lock lock(mutex_);
    WaitForForeignBatch(lock);
    ThrowIfDisposed();
    return lock;
}

template <typename Work> void IndexWriter::Write(Work&& work) {
    const auto lock = EnterWork();
    if (!batchTransaction_) {
        SqliteTransaction transaction(connection_);
        work();
        transaction.Commit();
        return;
    }
    ThrowIfBatchAborted();
    CloseBlock();
    RunOnce(statements_->Savepoint);
    try {
        work();
        RunOnce(statements_->Release);
    } catch (...) {
        if (!connection_.InTransaction()) {
            // SQLite rolled the whole batch back: nothing of it is left to keep.
            abortError_ = std::current_exception();
        } else {
            try {
                RunOnce(statements_->RollbackTo);
                RunOnce(statements_->Release);
            } catch (const SqliteError&) {
            } catch (const InvalidOperation&) {
                // The batch's own failure is thrown below; a failed roll-back adds nothing to it.
            }
        }
        throw;
    }
}

/// A document of the block as the tables held it before a later document failed.
struct IndexWriter::ReadBackDocument {
    BlockDocument Place;
    std::vector<std::string> Texts;
    std::string Data;
    std::optional<std::string> Key;
};

std::size_t IndexWriter::DocumentRow::Bytes() const {
    std::size_t bytes = Data->size() + (Key ? Key->size() : 0);
    for (const auto* text : Texts)
        bytes += text->size();
    return bytes;
}

// A document of the caller's batch, under the lock. Its block's savepoint stays open between
// documents; only a failure after the document changed something needs the block rolled back.
void IndexWriter::WriteInBlock(const DocumentRow& row) {
    ThrowIfBatchAborted();
    bool changed = false;
    try {
        const auto existing = FindExisting(row);
        // Read back after a failure, a document of this block that this one replaces could hold half
        // of this one's change: the block ends before it instead.
        if (existing && blockOpen_ && InBlock(row.SchemaIndex, *existing))
            CloseBlock();
        if (!blockOpen_) {
            RunOnce(statements_->BlockSavepoint);
            blockOpen_ = true;
        }
        changed = true;
        const std::int64_t id = WriteRow(row, existing, std::nullopt);
        const auto bytes = row.Bytes();
        if (blockBytes_ + bytes < BytesPerBlock) {
            blockBytes_ += bytes;
            block_.push_back(BlockDocument{row.SchemaIndex, id, existing.has_value()});
            if (existing)
                blockReplaced_[row.SchemaIndex].insert(id);
            else
                blockNewFrom_[row.SchemaIndex] = std::min(blockNewFrom_[row.SchemaIndex], id);
            return;
        }
        // Releasing makes FTS5 write the block's terms; failing, it counts as this document's failure.
        ReleaseBlock();
    } catch (...) {
        const auto failure = std::current_exception();
        if (!connection_.InTransaction())
            AbortBatch(failure); // SQLite rolled the whole batch back
        else if (changed)
            RewriteBlock();
        throw;
    }
}

bool IndexWriter::InBlock(std::size_t schemaIndex, std::int64_t id) const {
    // New documents get ids above every earlier one, so the block's new ones are those from the first.
    return id >= blockNewFrom_[schemaIndex] || blockReplaced_[schemaIndex].contains(id);
}

void IndexWriter::ReleaseBlock() {
    RunOnce(statements_->ReleaseBlock);
    ForgetBlock();
}

void IndexWriter::ForgetBlock() {
    blockOpen_ = false;
    block_.clear();
    blockBytes_ = 0;
    blockNewFrom_.assign(schemas_.size(), std::numeric_limits<std::int64_t>::max());
    blockReplaced_.assign(schemas_.size(), {});
}

// Before a unit of work that is not a document, so that a later failing document never rolls it back
// with the block. A failed release undoes nothing the caller was told had been written.
void IndexWriter::CloseBlock() {
    if (!blockOpen_)
        return;
    try {
        ReleaseBlock();
    } catch (...) {
        if (!connection_.InTransaction())
            AbortBatch(std::current_exception());
        else
            RewriteBlock();
        throw;
    }
}

// Reads the block's documents back as the tables hold them, undoes everything since the block's
// savepoint and writes them again under their ids, the same statements on the same state. Should that
// fail, the batch can no longer hold what its caller was told, so it is rolled back whole and refuses
// further work.
void IndexWriter::RewriteBlock() {
    try {
        const auto documents = ReadBlock();
        RunOnce(statements_->RollbackToBlock);
        for (const auto& document : documents) {
            DocumentRow row{document.Place.SchemaIndex,
                            {},
                            &document.Data,
                            document.Key ? &*document.Key : nullptr,
                            document.Place.Replaced};
            for (const auto& text : document.Texts)
                row.Texts.push_back(&text);
            const auto id = document.Place.Id;
            if (document.Place.Replaced)
                WriteRow(row, id, std::nullopt);
            else
                WriteRow(row, std::nullopt, id);
        }
    } catch (...) {
        AbortBatch(std::current_exception());
    }
}

std::vector<IndexWriter::ReadBackDocument> IndexWriter::ReadBlock() {
    struct Readers {
        SqliteStatement Texts;
        SqliteStatement Data;
    };
    std::vector<std::optional<Readers>> readers(schemas_.size());
    std::vector<ReadBackDocument> documents;
    documents.reserve(block_.size());
    for (const auto& place : block_) {
        const auto& schema = schemas_[place.SchemaIndex];
        auto& reader = readers[place.SchemaIndex];
        if (!reader) {
            std::string columns;
            for (const auto& field : schema.Fields)
                columns += (columns.empty() ? "" : ", ") + SqliteIndexSchema::QuoteIdentifier(field.Name);
            reader.emplace(Readers{
                connection_.Prepare("SELECT " + columns + " FROM " + schema.QuotedFtsTable +
                                    " WHERE rowid = @docId"),
                connection_.Prepare("SELECT data, doc_key FROM " + schema.QuotedDataTable +
                                    " WHERE doc_id = @docId"),
            });
        }
        auto& document = documents.emplace_back();
        document.Place = place;
        {
            const ResetOnExit reset(reader->Texts);
            if (!reader->Texts.Bind("@docId", place.Id).Step())
                throw InvalidOperation("A document of the block is missing from the full-text table.");
            for (int column = 0; column < static_cast<int>(schema.Fields.size()); ++column)
                document.Texts.emplace_back(reader->Texts.TextView(column).value_or(std::string_view()));
        }
        const ResetOnExit reset(reader->Data);
        if (!reader->Data.Bind("@docId", place.Id).Step())
            throw InvalidOperation("A document of the block is missing from the data table.");
        document.Data = reader->Data.TextView(0).value_or(std::string_view());
        document.Key = reader->Data.Text(1);
    }
    return documents;
}

void IndexWriter::AbortBatch(std::exception_ptr failure) {
    abortError_ = std::move(failure);
    ForgetBlock();
    try {
        if (connection_.InTransaction())
            connection_.Execute("ROLLBACK");
    } catch (const SqliteError&) {
        // The batch ends with its own failure; a failed roll-back adds nothing to it.
    }
}

std::optional<std::int64_t> IndexWriter::FindDocId(std::size_t schemaIndex, const std::string& key) {
    auto& [statement, positions] = statements_->Types[schemaIndex].FindDocId;
    const ResetOnExit reset(statement);
    statement.BindUncopied(positions[0], key);
    if (!statement.Step() || statement.IsNull(0))
        return std::nullopt;
    return statement.Int64(0);
}

// The texts are bound without a copy: they outlive the statement's run, which ends with its reset.
std::int64_t IndexWriter::InsertFtsRow(std::size_t schemaIndex, const std::vector<const std::string*>& texts,
                                       std::optional<std::int64_t> rowid) {
    auto& types = statements_->Types[schemaIndex];
    auto& [statement, positions] = rowid ? types.InsertFtsWithRowid : types.InsertFts;
    {
        const ResetOnExit reset(statement);
        const std::size_t first = rowid ? 1 : 0;
        if (rowid)
            statement.Bind(positions[0], *rowid);
        for (std::size_t i = 0; i < texts.size(); ++i)
            statement.BindUncopied(positions[first + i], *texts[i]);
        statement.Run();
    }
    if (sqlite3_changes(connection_.Handle()) == 0)
        throw InvalidOperation("Could not read generated document id.");
    return rowid ? *rowid : sqlite3_last_insert_rowid(connection_.Handle());
}

void IndexWriter::AddDocument(std::size_t schemaIndex,
                              const std::vector<std::pair<std::string, FieldValue>>& values,
                              const std::optional<std::string>& key, bool replace) {
    {
        const std::lock_guard lock(mutex_);
        ThrowIfDisposed();
    }
    static const std::string empty;
    const auto& schema = schemas_[schemaIndex];
    DocumentRow row{schemaIndex, {}, nullptr, key ? &*key : nullptr, replace};

    // Texts and JSON are made before the lock is taken: they need no connection. A text that
    // preparation leaves as it is goes to SQLite straight from the caller's value.
    std::vector<std::string> prepared;
    row.Texts.reserve(schema.Fields.size());
    for (const auto& field : schema.Fields) {
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& entry) { return entry.first == field.Name; });
        if (value == values.end()) {
            row.Texts.push_back(&empty);
            continue;
        }
        const auto* text = std::get_if<std::string>(&value->second.Value());
        if (text && Core::Text::IsAscii(*text)) {
            row.Texts.push_back(text);
            continue;
        }
        // The texts point into `prepared`, which therefore never grows past its first size.
        if (prepared.capacity() == 0)
            prepared.reserve(schema.Fields.size());
        auto& own = prepared.emplace_back(ConvertToSearchText(value->second));
        SearchText::PrepareInPlace(own, settings_.Options.CjkSeparation());
        row.Texts.push_back(&own);
    }
    const std::string data = SearchJson::StoredFields(values, unstoredFields_[schemaIndex]);
    row.Data = &data;

    const auto lock = EnterWork();
    if (batchTransaction_) {
        WriteInBlock(row);
        return;
    }
    SqliteTransaction transaction(connection_);
    WriteRow(row, FindExisting(row), std::nullopt);
    transaction.Commit();
}

std::optional<std::int64_t> IndexWriter::FindExisting(const DocumentRow& row) {
    if (!row.Key)
        return std::nullopt;
    const auto existing = FindDocId(row.SchemaIndex, *row.Key);
    if (existing && !row.Replace)
        throw InvalidOperation("A document with key '" + *row.Key + "' already exists in document type '" +
                               schemas_[row.SchemaIndex].DocumentType + "'. Use Upsert() to replace it.");
    return existing;
}

std::int64_t IndexWriter::WriteRow(const DocumentRow& row, std::optional<std::int64_t> existing,
                                   std::optional<std::int64_t> newId) {
    const std::size_t index = row.SchemaIndex;
    auto& statements = statements_->Types[index];
    if (existing) {
        {
            auto& [deleteFts, at] = statements.DeleteFts;
            const ResetOnExit reset(deleteFts);
            deleteFts.Bind(at[0], *existing).Run();
        }
        InsertFtsRow(index, row.Texts, existing);
        auto& [updateData, at] = statements.UpdateData;
        const ResetOnExit reset(updateData);
        updateData.BindUncopied(at[0], *row.Data).Bind(at[1], *existing).Run();
        return *existing;
    }
    const std::int64_t id = InsertFtsRow(index, row.Texts, newId);
    auto& [insertData, at] = statements.InsertData;
    const ResetOnExit reset(insertData);
    insertData.Bind(at[0], id).BindUncopied(at[1], *row.Data);
    if (row.Key)
        insertData.BindUncopied(at[2], *row.Key);
    else
        insertData.BindNull(at[2]);
    insertData.Run();
    return id;
}

void IndexWriter::Optimize() {
    Write([&] {
        for (const auto& schema : schemas_)
            connection_.Execute("INSERT INTO " + schema.QuotedFtsTable + "(" + schema.QuotedFtsTable +
                                ") VALUES ('optimize')");
    });
}

void IndexWriter::Commit() {
    std::unique_lock lock(mutex_);
    WaitForForeignBatch(lock);
    ThrowIfDisposed();
    if (activeBatch_ != 0)
        throw InvalidOperation("A batch is active. Call IndexBatch.Commit() instead.");
    OptimizeSearchTables();
}

void IndexWriter::OptimizeSearchTables() {
    std::vector<std::string> tables;
    {
        // Report mode: SQLite changes nothing and names each table it would analyse.
        auto report = connection_.Prepare("PRAGMA optimize(65535)");
        while (report.Step()) {
            const auto line = report.Text(0);
            if (!line)
                continue;
            // Only the index's own tables: the other tables of a shared file are not ours to analyse.
            if (auto name = AnalyzedTable(*line); name && searchTableNames_.contains(*name))
                tables.push_back(std::move(*name));
        }
    }
    if (tables.empty())
        return;
    SqliteTransaction transaction(connection_);
    connection_.Execute("PRAGMA analysis_limit = " + std::to_string(AnalysisLimit));
    for (const auto& table : tables)
        connection_.Execute("ANALYZE \"main\"." + SqliteIndexSchema::QuoteIdentifier(table));
    transaction.Commit();
}

void IndexWriter::Dispose() {
    const std::lock_guard lock(mutex_);
    if (disposed_)
        return;
    disposed_ = true;
    if (batchTransaction_) {
        try {
            batchTransaction_->Rollback();
        } catch (const SqliteError&) {
        } catch (const InvalidOperation&) {
            // Disposing ends the batch either way; SQLite drops what a failed roll-back left on close.
        }
        batchTransaction_.reset();
        activeBatch_ = 0;
        abortError_ = nullptr;
        ForgetBlock();
    }
    wake_.notify_all();
    try {
        OptimizeSearchTables();
    } catch (const SqliteError&) {
        // Statistics are a help for the planner, never a reason to fail the close.
    }
    statements_.reset();
    connection_.Discard();
}

} // namespace Velmora::Search
