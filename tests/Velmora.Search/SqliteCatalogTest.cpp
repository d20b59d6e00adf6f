/*
 * Builds small SQLite files from raw SQL and checks what SqliteCatalog reads back from their
 * schema. RawDb writes the tables, a separate SqliteConnection then opens the same path, and the
 * static catalog functions run on that connection. Inspection sorts a document type into missing,
 * conflicting or valid, and detection collects the valid types of a whole file. Names are looked
 * up without regard to case but reported in their stored spelling, which is why many tables here
 * mix upper and lower case. Each case works in a TempFolder of its own, so no schema carries over.
 */
#include "IndexFiles.h"

#include <Velmora.Search/SqliteCatalog.h>

using namespace Velmora::Search;
using namespace IndexFiles;

namespace {

SqliteConnection Connect(const std::string& path) {
    return SqliteConnection::Open(SqliteConnectionSettings{path, SqliteOpenMode::ReadWriteCreate, false});
}

// Full-text half of the default type. Other cases rely on its two columns, title and body, and on
// finding its tokenize clause unchanged in FtsSql.
constexpr const char* Fts5Default = "CREATE VIRTUAL TABLE documents_fts USING fts5(title, body, "
                                    "tokenize='porter unicode61 remove_diacritics 2');";

} // namespace

// Covers the two states other than Valid, so Tables must stay unset in each case. A lone half of
// the table pair is a conflict and not Missing, because creating the other half would adopt a
// table of unknown origin.
TEST(SqliteCatalog, InspectionStatesOfTheDefaultType) {
    struct Case {
        const char* name;
        std::string sql;
        DocumentTablesState state;
        std::string conflict;
    };
    // The messages quote a table as the schema spells it: the FTS4 case creates Documents_Fts and
    // expects that spelling, although the lookup is for "default". The last two cases differ in
    // what breaks the layout: one lacks the data column, the other has doc_id but makes k the
    // primary key.
    const Case cases[] = {
        {"empty", "", DocumentTablesState::Missing, ""},
        {"foreign data table", "CREATE TABLE documents (id INTEGER, x TEXT);", DocumentTablesState::Conflict,
         "table 'documents' exists without its full text table 'documents_fts' (foreign table?)"},
        {"full-text table alone", Fts5Default, DocumentTablesState::Conflict,
         "table 'documents_fts' exists without its data table 'documents' (foreign table?)"},
        {"FTS4 table",
         "CREATE VIRTUAL TABLE Documents_Fts USING fts4(title, body);"
         "CREATE TABLE documents (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL);",
         DocumentTablesState::Conflict, "table 'Documents_Fts' is not an FTS5 table (foreign table?)"},
        {"plain table as full-text table",
         "CREATE TABLE documents_fts (title, body);"
         "CREATE TABLE documents (doc_id INTEGER PRIMARY KEY, data TEXT);",
         DocumentTablesState::Conflict, "table 'documents_fts' is not an FTS5 table (foreign table?)"},
        {"data table without data column",
         std::string(Fts5Default) + "CREATE TABLE documents (doc_id INTEGER PRIMARY KEY, x);",
         DocumentTablesState::Conflict,
         "table 'documents' has no (doc_id INTEGER PRIMARY KEY, data) layout (foreign table?)"},
        {"doc_id not the key",
         std::string(Fts5Default) + "CREATE TABLE documents (k INTEGER PRIMARY KEY, doc_id, data);",
         DocumentTablesState::Conflict,
         "table 'documents' has no (doc_id INTEGER PRIMARY KEY, data) layout (foreign table?)"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto path = folder.File("index.db");
        RawDb(path).Exec(c.sql);
        const auto connection = Connect(path);
        const auto inspection = SqliteCatalog::InspectDocumentType(connection, "default");
        EXPECT_EQ(inspection.State, c.state) << c.name;
        // An absent conflict and an empty text compare equal here, which lets the "empty" case
        // share the table with the others.
        EXPECT_EQ(inspection.Conflict.value_or(""), c.conflict) << c.name;
        EXPECT_FALSE(inspection.Tables) << c.name;
    }
}

// A data table without doc_key still counts as Valid, and HasKeyColumn tells callers the
// difference. DocumentType repeats the requested spelling "DEFAULT", while FtsTable and DataTable
// carry the stored ones.
TEST(SqliteCatalog, Version1TablesAreValidWithoutKeyColumn) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    RawDb(path).Exec(std::string(Fts5Default) +
                     "CREATE TABLE Documents (DOC_ID INTEGER PRIMARY KEY, Data TEXT NOT NULL);");
    const auto connection = Connect(path);
    const auto inspection = SqliteCatalog::InspectDocumentType(connection, "DEFAULT");
    ASSERT_EQ(inspection.State, DocumentTablesState::Valid);
    const auto& tables = *inspection.Tables;
    EXPECT_EQ(tables.DocumentType, "DEFAULT");
    EXPECT_EQ(tables.FtsTable, "documents_fts");
    EXPECT_EQ(tables.DataTable, "Documents");
    EXPECT_EQ(tables.Columns, (std::vector<std::string>{"title", "body"}));
    EXPECT_FALSE(tables.HasKeyColumn);
    EXPECT_NE(tables.FtsSql.find("tokenize='porter unicode61 remove_diacritics 2'"), std::string::npos);

    // The column is added through a second connection while the first stays open, so the next
    // inspection has to read the current schema and not a remembered one. Doc_Key also shows that
    // the column name matches in any case.
    RawDb(path).Exec("ALTER TABLE documents ADD COLUMN Doc_Key TEXT;");
    EXPECT_TRUE(SqliteCatalog::InspectDocumentType(connection, "default").Tables->HasKeyColumn);
}

TEST(SqliteCatalog, DetectionTakesEachTypeOnceInNameOrderAndOnlyValidOnes) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    RawDb(path).Exec("CREATE VIRTUAL TABLE documents_b_fts USING fts5(x);"
                     "CREATE TABLE documents_b_data (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
                     "CREATE VIRTUAL TABLE documents_A_fts USING fts5(y);"
                     "CREATE TABLE documents_A_data (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
                     // Both name the type "default": it is taken once.
                     "CREATE VIRTUAL TABLE documents_default_fts USING fts5(v);"
                     "CREATE VIRTUAL TABLE documents_fts USING fts5(u);"
                     "CREATE TABLE documents (doc_id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
                     // Without a data table: not a valid type.
                     "CREATE VIRTUAL TABLE documents_c_fts USING fts5(w);"
                     "CREATE TABLE unrelated (q);");
    const auto connection = Connect(path);
    const auto detected = SqliteCatalog::DetectDocumentTypes(connection);
    // Five full-text tables name four types: A, b, c and default. Type c drops out for want of a
    // data table, which leaves three. Since b is created before A, the expected order cannot be
    // the order of creation.
    ASSERT_EQ(detected.size(), 3u);
    EXPECT_EQ(detected[0].DocumentType, "A");
    EXPECT_EQ(detected[0].Columns, std::vector<std::string>{"y"});
    EXPECT_EQ(detected[1].DocumentType, "b");
    EXPECT_EQ(detected[2].DocumentType, "default");
    // Column u belongs to documents_fts and v to documents_default_fts, so this shows which of the
    // two tables stands for the default type.
    EXPECT_EQ(detected[2].Columns, std::vector<std::string>{"u"});
}

TEST(SqliteCatalog, ColumnsAndTables) {
    TempFolder folder;
    const auto path = folder.File("index.db");
    RawDb(path).Exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL, c);");
    const auto connection = Connect(path);
    const auto columns = SqliteCatalog::Columns(connection, "T");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].Name, "a");
    EXPECT_EQ(columns[0].Type, "INTEGER");
    // Key positions count from 1, so a single-column key is at position 1.
    EXPECT_EQ(columns[0].PrimaryKeyPosition, 1);
    EXPECT_TRUE(columns[1].NotNull);
    // A column declared without a type gives an empty string, not a missing value.
    EXPECT_EQ(columns[2].Type, "");
    EXPECT_EQ(SqliteCatalog::TableNames(connection), std::vector<std::string>{"t"});
    EXPECT_EQ(SqliteCatalog::FindTable(connection, "T")->Name, "t");
    EXPECT_FALSE(SqliteCatalog::FindTable(connection, "u"));
}
