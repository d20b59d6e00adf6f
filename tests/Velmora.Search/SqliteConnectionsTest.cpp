/*
 * Exercises opening index files through SqliteConnections and reusing connections through
 * SqliteConnectionPool, mostly against files in a bad or contested state. Helpers produce those
 * states for real: a forked writer that dies mid-transaction, a VFS that refuses write access,
 * overwritten bytes and a held write lock. The cases then check which exception type comes out,
 * what message it has and which SQLite code its inner cause keeps. The pool is shared by the whole
 * process, so the pool cases clear their path before they end.
 */
#include "IndexFiles.h"

#include <Velmora.Search/SqliteConnectionPool.h>
#include <Velmora.Search/SqliteConnections.h>
#include <cstring>
#include <fstream>
#include <sys/wait.h>

using namespace Velmora::Search;
using namespace IndexFiles;

namespace {

// Opens without creating, so a missing file is an error. The pool cases take a copy and switch
// Pooling on.
SqliteConnectionSettings ReadOnly(const std::string& path) {
    return SqliteConnectionSettings{path, SqliteOpenMode::ReadOnly, false, std::chrono::seconds(1)};
}

SqliteConnectionSettings Writer(const std::string& path) {
    return SqliteConnectionSettings{path, SqliteOpenMode::ReadWriteCreate, false, std::chrono::seconds(30)};
}

/// A file with 300 rows of 1000 bytes each, and the sum that tells its content.
void MakeFilled(const std::string& path) {
    RawDb db(path);
    // The recursive query counts i from 1 to 300, giving 300 * 1000 = 300000 bytes of zeros. That
    // is far more than the two-page cache of the later crash can hold.
    db.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB NOT NULL);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO t SELECT i, zeroblob(1000) FROM n;");
}

// The third number counts rows whose hex text starts with 0. A zero blob always does, so an intact
// file gives "300|300000|300". A random blob does so with a chance of 1 in 16, about 19 rows of
// 300, so changed pages that were not rolled back show up there although count and length stay the
// same.
std::string Content(const SqliteConnection& connection) {
    auto statement = connection.Prepare("SELECT count(*), sum(length(v)), sum(hex(v) GLOB '0*') FROM t");
    statement.Step();
    return *statement.Text(0) + "|" + *statement.Text(1) + "|" + *statement.Text(2);
}

/// A writer in another process changes every row and dies without commit or close, so the file keeps
/// the rollback journal of an interrupted transaction (a hot journal). A tiny page cache makes SQLite
/// spill changed pages into the file before the end, which is what makes the journal hot.
void CrashMidTransaction(const std::string& path) {
    // A separate process is needed because the transaction has to end without SQLite's own
    // cleanup: closing the connection in this process would roll back and remove the journal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // No COMMIT follows. The result code becomes the exit status, so the parent can tell a
        // failed UPDATE from the wanted crash; _exit skips exit handlers and destructors that the
        // child inherited from the test process.
        const int rc = sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; UPDATE t SET v = randomblob(1000);",
                                    nullptr, nullptr, nullptr);
        ::_exit(rc == SQLITE_OK ? 0 : 1);
    }
    // The child's file locks last until it has ended, and SQLite does not treat a journal as hot
    // while a writer still holds its lock. Waiting here removes that race.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(path + "-journal"));
    // An empty journal holds nothing to roll back and would not count as hot.
    ASSERT_GT(fs::file_size(path + "-journal"), 0u);
}

/// Test seam for write protection: CI runs as root, where file modes do not stop writes, so this VFS
/// opens the protected file read-only whatever the caller asks for, the way SQLite opens a file whose
/// mode refuses writing. Registered as the default VFS while it lives.
class WriteProtection {
public:
    // Takes a copy of the current default VFS and replaces just its name and xOpen, so other file
    // operations run the base implementation unchanged. Path and base are static because the
    // static Open callback reads them; two instances alive together would overwrite each other's.
    explicit WriteProtection(std::string path) {
        protectedPath_ = std::move(path);
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "velmora-write-protected";
        // SQLite links registered VFS objects through pNext, so the link copied from the base must
        // not be kept.
        vfs_.pNext = nullptr;
        vfs_.xOpen = &Open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // SQLite holds the address of vfs_ while it is registered, so the object must stay where it
    // is.
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;
    // The own VFS leaves SQLite's list before its memory goes away, then the base is registered
    // again to become the default. Connections opened through this VFS must be closed by then.
    ~WriteProtection() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }

private:
    // Rewrites the flags just for the main database file at the protected path; its journal and
    // other files pass through as asked. The name can be null for temporary files, hence the check
    // before the comparison. READWRITE and CREATE are cleared as READONLY is set, because the
    // access modes exclude each other. The base gets its own pointer, not the copy, as it would
    // without this layer.
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        if (name != nullptr && (flags & SQLITE_OPEN_MAIN_DB) && protectedPath_ == name)
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        return base_->xOpen(base_, name, file, flags, outFlags);
    }

    static inline std::string protectedPath_;
    static inline sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
};

} // namespace

// Contrasts the two entry points on the same file: OpenOnce reports the hot journal as an error,
// while Open gets past it and returns a usable read-only connection whose content matches the
// state before the crash.
TEST(SqliteConnections, ReadOnlyOpenRecoversAHotJournalLeftByACrashedWriter) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    MakeFilled(path);
    // The lambda closes this connection before the fork, so the child inherits no open SQLite
    // handle on the file.
    const std::string before = [&] {
        const auto connection = SqliteConnections::Open(ReadOnly(path), path);
        return Content(connection);
    }();
    EXPECT_EQ(before, "300|300000|300");
    CrashMidTransaction(path);

    // One attempt without recovery sees the hot journal with its exact code, not plain SQLITE_READONLY.
    try {
        SqliteConnections::OpenOnce(ReadOnly(path), path);
        ADD_FAILURE() << "hot journal not seen";
    } catch (const SqliteError& error) {
        // 776 is SQLITE_READONLY_ROLLBACK, built as 8 + 3 * 256. The low byte is the primary code:
        // 776 & 255 = 8, SQLITE_READONLY.
        EXPECT_EQ(error.ExtendedCode(), 776);
        EXPECT_EQ(error.PrimaryCode(), 8);
        EXPECT_TRUE(SqliteConnections::IsReadOnlyRollback(error));
    }

    const auto connection = SqliteConnections::Open(ReadOnly(path), path);
    EXPECT_EQ(Content(connection), before);
}

TEST(SqliteConnections, HotJournalOnAWriteProtectedFileFailsWithTheRecoveryErrorAsCause) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    MakeFilled(path);
    CrashMidTransaction(path);
    // Must come after the crash, since the writer needs write access to leave its journal. Being
    // declared after the folder, it is also undone before the folder goes.
    const WriteProtection protection(path);
    try {
        SqliteConnections::Open(ReadOnly(path), path);
        ADD_FAILURE() << "no error";
    } catch (const SearchIndexFormatException&) {
        // An interrupted transaction is not damage, so the format exception counts as a failure
        // even though the file cannot be opened.
        ADD_FAILURE() << "wrong kind";
    } catch (const SearchIndexException& error) {
        EXPECT_EQ(error.what(),
                  "The index file '" + path +
                      "' contains an interrupted write transaction (hot journal) that a read-only "
                      "connection cannot roll back. Open the index once with an IndexWriter, or make "
                      "the file writable.");
        EXPECT_EQ(error.DatabasePath(), path);
        try {
            // Inner is an exception pointer, so rethrowing is the way to look at the cause. Any
            // type other than SqliteError would escape and fail the test.
            std::rethrow_exception(error.Inner());
        } catch (const SqliteError& cause) {
            EXPECT_EQ(cause.ExtendedCode(), 776);
        }
    }
    // The journal holds the only copy of the old pages, so a failed recovery must leave it in
    // place for a later writer.
    EXPECT_TRUE(fs::exists(path + "-journal"));
}

// The two files fail at different depths. The text file has no SQLite header and gives 26,
// SQLITE_NOTADB; the damaged one keeps a valid header but has an unreadable schema page and gives
// 11, SQLITE_CORRUPT. Each is opened read-only and for writing, and the outcome must be the same.
TEST(SqliteConnections, FilesThatAreNoUsableDatabaseFailWithTheEnginesMessage) {
    TempFolder folder;
    const auto text = folder.File("notes.txt");
    std::ofstream(text)
        << "This is a text file and no SQLite database at all, but long enough to have a header. "
           "It goes on for a while so that SQLite reads a full header from it.\n";

    const auto damaged = folder.File("damaged.db");
    RawDb(damaged).Exec("CREATE TABLE a (x); CREATE TABLE b (y);");
    {
        // The schema page's b-tree header starts after the 100-byte file header; a page type of 0xFF
        // does not exist.
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        const char garbage[8] = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
        file.write(garbage, sizeof garbage);
    }

    struct Case {
        std::string path;
        std::string message;
        int code;
    };
    const Case cases[] = {
        {text, "The file '" + text + "' is a damaged SQLite database.", 26},
        {damaged, "The index file '" + damaged + "' is damaged.", 11},
    };
    for (const auto& c : cases) {
        for (const auto& settings : {ReadOnly(c.path), Writer(c.path)}) {
            try {
                SqliteConnections::Open(settings, c.path);
                ADD_FAILURE() << c.path;
            } catch (const SearchIndexFormatException& error) {
                EXPECT_EQ(error.what(), c.message);
                EXPECT_EQ(error.DatabasePath(), c.path);
                try {
                    std::rethrow_exception(error.Inner());
                } catch (const SqliteError& cause) {
                    EXPECT_EQ(cause.PrimaryCode(), c.code);
                }
            }
        }
    }
}

TEST(SqliteConnections, WriterSettingsCreateAMissingFileAndPragmaReportsTheJournalMode) {
    TempFolder folder;
    const auto path = folder.File("new.db");
    auto connection = SqliteConnections::Open(Writer(path), path);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(SqliteConnections::ExecutePragma(connection, "journal_mode = WAL"), "wal");
    EXPECT_EQ(SqliteConnections::ExecutePragma(connection, "user_version"), "0");
    EXPECT_EQ(SqliteConnections::ExecutePragma(connection, "optimize(65535)"), "");

    // A missing file surfaces as the plain SqliteError, not as a damaged index, and the failed
    // attempt must not leave a new file behind.
    EXPECT_THROW(SqliteConnections::Open(ReadOnly(folder.File("missing.db")), folder.File("missing.db")),
                 SqliteError);
    EXPECT_FALSE(fs::exists(folder.File("missing.db")));
}

TEST(SqliteConnections, ErrorClassification) {
    struct Case {
        int code;
        bool busy;
        bool readOnlyRollback;
    };
    // Extended codes have to be classed by their low byte for busy: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 255 = 5, SQLITE_BUSY. The rollback check needs the full code, since plain
    // SQLITE_READONLY must not match.
    const Case cases[] = {
        {SQLITE_BUSY, true, false},          {SQLITE_LOCKED, true, false},
        {SQLITE_BUSY_SNAPSHOT, true, false}, {SQLITE_LOCKED_SHAREDCACHE, true, false},
        {SQLITE_READONLY, false, false},     {SQLITE_READONLY_ROLLBACK, false, true},
        {SQLITE_CORRUPT, false, false},
    };
    for (const auto& c : cases) {
        const SqliteError error(c.code, "x");
        EXPECT_EQ(SqliteConnections::IsBusy(error), c.busy) << c.code;
        EXPECT_EQ(SqliteConnections::IsReadOnlyRollback(error), c.readOnlyRollback) << c.code;
        // Fails if a code other than SQLITE_CORRUPT is translated; the six others must stay
        // untranslated so that callers see the original error.
        EXPECT_FALSE(SqliteConnections::TranslateFileError(error, "p") && c.code != SQLITE_CORRUPT);
    }
    // Recognition goes by message text in any case and for any standard exception. The word
    // "parser" is needed: a bare "stack overflow" does not match.
    EXPECT_TRUE(SqliteConnections::IsParserStackOverflow(SqliteError(SQLITE_ERROR, "PARSER STACK OVERFLOW")));
    EXPECT_TRUE(SqliteConnections::IsParserStackOverflow(std::runtime_error("a parser stack overflow here")));
    EXPECT_FALSE(SqliteConnections::IsParserStackOverflow(SqliteError(SQLITE_ERROR, "stack overflow")));
}

TEST(SqliteConnections, BusyFileFailsAfterTheBusyWaitWithTheBusyError) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    auto holder = SqliteConnections::Open(Writer(path), path);
    holder.Execute("CREATE TABLE t (x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);");
    auto settings = Writer(path);
    // With no wait, the second writer fails at once instead of after the 30 seconds that Writer
    // sets. Opening still succeeds beside the held transaction; the lock is met at BEGIN
    // IMMEDIATE.
    settings.BusyTimeout = std::chrono::milliseconds(0);
    const auto other = SqliteConnections::Open(settings, path);
    try {
        other.Execute("BEGIN IMMEDIATE");
        ADD_FAILURE();
    } catch (const SqliteError& error) {
        EXPECT_TRUE(SqliteConnections::IsBusy(error));
    }
}

TEST(SqliteConnectionPool, ReusesCleanConnectionsPerFileAndMode) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    RawDb(path).Exec("CREATE TABLE t (x);");
    auto pooled = ReadOnly(path);
    pooled.Pooling = true;
    auto& pool = SqliteConnectionPool::Shared();

    sqlite3* first = nullptr;
    {
        const auto connection = SqliteConnections::Open(pooled, path);
        // The raw handle is kept just to compare addresses later: an equal handle proves that the
        // second open reused this connection.
        first = connection.Handle();
    }
    EXPECT_EQ(pool.IdleCount(pooled), 1u);
    {
        auto again = SqliteConnections::Open(pooled, path);
        EXPECT_EQ(again.Handle(), first);
        EXPECT_EQ(pool.IdleCount(pooled), 0u);
        // A connection left inside a transaction is not handed to the next user.
        again.Execute("BEGIN; SELECT * FROM t;");
    }
    EXPECT_EQ(pool.IdleCount(pooled), 0u);

    {
        // Two connections in use at once cannot share a handle, so the pool grows, and both are
        // idle once the block ends.
        const auto a = SqliteConnections::Open(pooled, path);
        const auto b = SqliteConnections::Open(pooled, path);
        EXPECT_NE(a.Handle(), b.Handle());
    }
    EXPECT_EQ(pool.IdleCount(pooled), 2u);
    // Settings that differ only in Pooling bypass the pool in both directions: the count stays 2,
    // so nothing was taken and nothing returned.
    auto unpooled = pooled;
    unpooled.Pooling = false;
    { const auto c = SqliteConnections::Open(unpooled, path); }
    EXPECT_EQ(pool.IdleCount(pooled), 2u);
    pool.Clear(path);
    EXPECT_EQ(pool.IdleCount(pooled), 0u);
}

TEST(SqliteConnectionPool, KeepsConnectionsWithPreparedStatementsButNotWithRunningOnes) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    RawDb(path).Exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);"
                     "CREATE VIRTUAL TABLE f USING fts5(a); INSERT INTO f VALUES ('word');");
    auto pooled = ReadOnly(path);
    pooled.Pooling = true;
    auto& pool = SqliteConnectionPool::Shared();
    {
        // FTS5 keeps statements of its own prepared on the connection after the query.
        auto connection = SqliteConnections::Open(pooled, path);
        connection.Prepare("SELECT rowid FROM f WHERE f MATCH 'word'").Run();
        // Guards the premise: without a leftover statement the next check would say nothing about
        // connections that still have prepared ones.
        ASSERT_NE(sqlite3_next_stmt(connection.Handle(), nullptr), nullptr);
    }
    EXPECT_EQ(pool.IdleCount(pooled), 1u);
    {
        auto connection = SqliteConnections::Open(pooled, path);
        auto running = connection.Prepare("SELECT x FROM t");
        // The table has two rows, so after one step the statement is still in the middle of its
        // result. Close must then drop the connection, because the next user would inherit an open
        // read.
        ASSERT_TRUE(running.Step());
        connection.Close();
        EXPECT_EQ(pool.IdleCount(pooled), 0u);
    }
    pool.Clear(path);
}
