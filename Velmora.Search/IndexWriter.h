#pragma once

#include "Velmora.Search/DocumentBuilder.h"
#include "Velmora.Search/FieldConfig.h"
#include "Velmora.Search/FieldValue.h"
#include "Velmora.Search/IndexBatch.h"
#include "Velmora.Search/IndexMeta.h"
#include "Velmora.Search/IndexOptions.h"
#include "Velmora.Search/IndexWriterSettings.h"
#include "Velmora.Search/NameComparison.h"
#include "Velmora.Search/SqliteCatalog.h"
#include "Velmora.Search/SqliteConnection.h"
#include "Velmora.Search/SqliteTransaction.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Velmora::Search {

/// Writes one index file through one SQLite connection. On construction it checks the file against
/// its configuration and creates, upgrades, rebuilds or refuses it. Documents are written by key,
/// each atomically; a batch groups them into one transaction. All work is serialised by one lock,
/// and a batch belongs to the thread that began it: other threads wait until it ends instead of
/// writing into it.
///
/// Inside a batch, documents share one savepoint per block instead of one each, because every
/// savepoint makes FTS5 write its pending terms as a new segment, which later costs merges. A block
/// ends when its documents hold BytesPerBlock bytes of prepared text and stored data, so that a corpus
/// of small documents makes as few segments as one of large ones. A document that fails after it
/// changed something rolls the block back to its savepoint, and the block's earlier documents are
/// written again, as the tables held them just before: the outcome is that of a savepoint per
/// document. The writer keeps only the ids of a block's documents, no copies of their texts; a
/// document that replaces one of its own block's documents therefore begins a new block, so that
/// its failure can never leave half of its change in what is read back.
class IndexWriter {
public:
    /// The fixed table layout of one configured document type.
    struct DocumentTypeSchema {
        std::string DocumentType;
        std::string DataTable;
        std::string QuotedFtsTable;
        std::string QuotedDataTable;
        /// The searchable fields, validated, in configured order: the columns of the full-text table.
        std::vector<FieldConfig> Fields;
    };

    /// How many bytes of prepared text and stored data the documents of one block hold at most,
    /// counting the document that fills it.
    static constexpr std::size_t BytesPerBlock = 16 * 1024 * 1024;

    /// Opens the file and checks or creates its schema before it returns. Throws the index errors of
    /// the schema check, the connection errors, and ArgumentError for a configuration it refuses.
    IndexWriter(IndexWriterSettings settings, const FieldLists& fieldsByDocumentType,
                std::string_view defaultDocumentType);
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;
    ~IndexWriter();

    /// Begins the batch of the calling thread; waits while another thread's batch is active.
    IndexBatch BeginBatch();
    DocumentBuilder NewDocument(std::string_view documentType = {});
    /// A blank type means the default document type.
    const DocumentTypeSchema& GetSchema(std::string_view documentType) const;

    /// Merges the FTS5 index of every configured document type into one segment.
    void Optimize();
    /// Refreshes SQLite's statistics of the index's own tables; not inside the caller's batch.
    void Commit();
    /// Rolls back an active batch, refreshes the statistics and closes the connection. Repeatable.
    void Dispose();

    static float ValidateWeight(float weight, const std::string& argumentName);
    /// The schema of every document type that has fields, in configured order.
    static std::vector<DocumentTypeSchema> BuildSchemas(const FieldLists& fieldsByDocumentType);
    static DocumentTypeSchema BuildDocumentTypeSchema(std::string_view documentType,
                                                      const std::vector<FieldConfig>& fields);
    /// The text a value contributes to the index, before search-text preparation.
    static std::string ConvertToSearchText(const FieldValue& value);

    const std::string& DatabasePath() const { return settings_.DatabasePath; }
    const IndexOptions& Options() const { return settings_.Options; }
    /// The own tables of every document type in the metadata, with "search_meta".
    const NameSet& SearchTableNames() const { return searchTableNames_; }

private:
    friend class IndexBatch;
    friend class DocumentBuilder;

    struct PreparedStatements;

    /// A document as its statements bind it. The texts, data and key are not copied: they belong to
    /// the caller and live until the document is written.
    struct DocumentRow {
        std::size_t SchemaIndex = 0;
        /// The prepared text of each searchable field, in schema order.
        std::vector<const std::string*> Texts;
        const std::string* Data = nullptr;
        /// None for a document without key.
        const std::string* Key = nullptr;
        bool Replace = false;
        /// What the document writes: its texts, its stored data and its key.
        std::size_t Bytes() const;
    };
    /// A document written under the open block savepoint: enough to read it back from the tables.
    struct BlockDocument {
        std::size_t SchemaIndex = 0;
        std::int64_t Id = 0;
        bool Replaced = false;
    };
    struct ReadBackDocument;

    void AddDocument(std::size_t schemaIndex, const std::vector<std::pair<std::string, FieldValue>>& values,
                     const std::optional<std::string>& key, bool replace);
    std::unique_lock<std::mutex> EnterWork();
    template <typename Work> void Write(Work&& work);
    /// The id of the document with the row's key, or none; fails when it exists and the row does not
    /// replace.
    std::optional<std::int64_t> FindExisting(const DocumentRow& row);
    /// Replaces the document `existing`, or adds the row as a new document, under `newId` when given.
    /// Returns the document's id.
    std::int64_t WriteRow(const DocumentRow& row, std::optional<std::int64_t> existing,
                          std::optional<std::int64_t> newId);
    void WriteInBlock(const DocumentRow& row);
    bool InBlock(std::size_t schemaIndex, std::int64_t id) const;
    void ReleaseBlock();
    void CloseBlock();
    void RewriteBlock();
    std::vector<ReadBackDocument> ReadBlock();
    void ForgetBlock();
    void AbortBatch(std::exception_ptr failure);
    void CompleteBatch(std::uint64_t batch, bool commit);
    void WaitForForeignBatch(std::unique_lock<std::mutex>& lock);
    void ThrowIfBatchAborted() const;
    void ThrowIfDisposed() const;
    void OptimizeSearchTables();
    std::int64_t InsertFtsRow(std::size_t schemaIndex, const std::vector<const std::string*>& texts,
                              std::optional<std::int64_t> rowid);
    std::optional<std::int64_t> FindDocId(std::size_t schemaIndex, const std::string& key);
    std::size_t SchemaIndex(std::string_view documentType) const;

    // The schema check, run once by the constructor.
    void InitializeSchema();
    std::vector<std::string> FindDifferences(const std::optional<IndexMeta>& meta,
                                             const std::vector<DocumentTables>& detected,
                                             const std::vector<std::optional<DocumentTables>>& tables) const;
    std::vector<std::string> FindTableNameCollisions(const std::vector<std::string>& otherTypes) const;
    void DropSearchTables(const std::optional<IndexMeta>& meta, const std::vector<DocumentTables>& detected,
                          const std::vector<std::optional<DocumentTables>>& tables);
    void CreateTables(const DocumentTypeSchema& schema);
    void EnsureKeyColumn(const std::string& dataTable, bool hasKeyColumn);

    IndexWriterSettings settings_;
    std::vector<DocumentTypeSchema> schemas_;
    std::string defaultDocumentType_;
    /// Per schema, the names of its fields that are indexed but not stored.
    std::vector<std::vector<std::string>> unstoredFields_;
    NameSet searchTableNames_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    SqliteConnection connection_;
    std::unique_ptr<PreparedStatements> statements_;
    std::optional<SqliteTransaction> batchTransaction_;
    std::uint64_t activeBatch_ = 0;
    std::uint64_t lastBatch_ = 0;
    std::thread::id batchOwner_;
    std::exception_ptr abortError_;
    /// The documents written under the open block savepoint, in order.
    std::vector<BlockDocument> block_;
    /// Per schema, the first id that the block gave a new document: later ones are the block's too.
    std::vector<std::int64_t> blockNewFrom_;
    /// Per schema, the documents from before the block that the block replaced.
    std::vector<std::unordered_set<std::int64_t>> blockReplaced_;
    /// The bytes that the documents of block_ wrote.
    std::size_t blockBytes_ = 0;
    bool blockOpen_ = false;
    bool disposed_ = false;
};

} // namespace Velmora::Search
