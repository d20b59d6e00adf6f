/*
 * Runs the expressions that WikiSearchIndexQuery builds from typed text against a real FTS5 table
 * in memory, so that indexing and querying are checked as a pair. SetUp creates the table and
 * stores each name together with the further spellings from WikiSearchText::IndexForms. The tests
 * go through Found, which parses the typed text, binds the resulting expression to a MATCH and
 * returns the rowids as a set. Every test has its own fixture object and so its own database.
 */
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchText.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <string>

namespace Names = KAVIRON::Wiki::Contracts::Names;

namespace {

struct CloseDatabase {
    // sqlite3_close refuses with SQLITE_BUSY while a statement of the connection is still open.
    // Statements here are locals of Insert and Found, so they are finalized before the fixture
    // lets go of db_.
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// A shelf index in miniature: each article's name with its further written forms, in an FTS5 table
// with the unicode61 tokenizer of the shelves.
class WikiSearchIndexMatch : public ::testing::Test {
protected:
    void SetUp() override {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
        db_.reset(raw);
        // unicode61 folds case and strips diacritics, so Müsli is indexed as `musli`, but it
        // leaves ß alone and knows no `ue` for ü. Those spellings have to come from the index
        // forms or from the variants in the query.
        Execute("CREATE VIRTUAL TABLE names USING fts5(name, tokenize='unicode61 remove_diacritics 2')");
        const struct {
            std::int64_t id;
            const char* name;
            const char* normalization;
        } articles[] = {
            {1, "Straße", "text"},
            {2, "Süßholz", "text"},
            {3, "LU7", "code"},
            {4, "Dangshen", "pinyin"},
            {5, "Danggui", "pinyin"},
            {6, "Lǜ Dòu", "pinyin"},
            {7, "Müsli", "text"},
            {8, "Ginseng-Wurzel", "text"},
            {9, "Xi'an", "pinyin"},
            {10, "Orangenöl", "text"},
            // The shelves keep CJK ideographs apart, so that each is a word of its own.
            {11, "当\u200B归", "hanzi"},
        };
        for (const auto& article : articles) {
            // Row 1 is stored as `Straße Strasse` and row 4 as `Dangshen dang shen`: the forms
            // become further words of the same row, so a hit on any spelling gives the same id.
            std::string text = article.name;
            for (const auto& form : Names::WikiSearchText::IndexForms(article.name, article.normalization))
                text += " " + form;
            Insert(article.id, text);
        }
    }

    void Execute(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }

    void Insert(std::int64_t id, const std::string& text) {
        sqlite3_stmt* raw = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db_.get(), "INSERT INTO names(rowid, name) VALUES (?, ?)", -1, &raw, nullptr),
            SQLITE_OK);
        const Statement statement(raw);
        sqlite3_bind_int64(raw, 1, id);
        // The length is in bytes, not characters, and SQLITE_TRANSIENT makes SQLite take its own
        // copy of the text.
        sqlite3_bind_text(raw, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(raw), SQLITE_DONE);
    }

    // The rows whose names match what a user typed; the expression is bound as a parameter, as the
    // library does.
    std::set<std::int64_t> Found(const std::string& typed) {
        const auto query = Names::WikiSearchIndexQuery::Parse(typed);
        const std::string expression = query.ToString();
        // A query without groups is no search; FTS5 would refuse the empty expression.
        if (expression.empty()) {
            EXPECT_FALSE(query.CountsAsSearch());
            return {};
        }
        sqlite3_stmt* raw = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_.get(), "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rowid",
                                     -1, &raw, nullptr),
                  SQLITE_OK);
        const Statement statement(raw);
        sqlite3_bind_text(raw, 1, expression.c_str(), static_cast<int>(expression.size()), SQLITE_TRANSIENT);
        std::set<std::int64_t> rows;
        int step = SQLITE_ROW;
        // The last step code is kept because the loop also ends on an error; without the check for
        // SQLITE_DONE a refused expression would look like a search without hits.
        while ((step = sqlite3_step(raw)) == SQLITE_ROW)
            rows.insert(sqlite3_column_int64(raw, 0));
        EXPECT_EQ(step, SQLITE_DONE) << typed << " → " << expression << ": " << sqlite3_errmsg(db_.get());
        return rows;
    }

    Database db_;
};

} // namespace

TEST_F(WikiSearchIndexMatch, TypedSpellingsFindTheIndexedNames) {
    // Terms match as prefixes and all of them must be met. `Dang` therefore finds 4 and 5, `lü`
    // folds to `lu` and finds both LU7 and Lǜ Dòu, and `dang xyz` finds nothing.
    const struct {
        std::string typed;
        std::set<std::int64_t> rows;
    } cases[] = {
        {"Strasse", {1}},        {"Straße", {1}},       {"strass", {1}},      {"Suessholz", {2}},
        {"Süssholz", {2}},       {"süßh", {2}},         {"LU 7", {3}},        {"lu7", {3}},
        {"Lu-7", {3}},           {"dang shen", {4}},    {"dangshen", {4}},    {"Dang", {4, 5}},
        {"danggui", {5}},        {"dang gui", {5}},     {"lv dou", {6}},      {"lü", {3, 6}},
        {"ludou", {6}},          {"Muesli", {7}},       {"Müsli", {7}},       {"musli", {7}},
        {"wurzel ginseng", {8}}, {"Ginseng-Wurz", {8}}, {"xian", {9}},        {"Xi'an", {9}},
        {"当归", {11}},          {"归", {11}},          {"Orangenoel", {10}}, {"gui", {5}},
        {"dang xyz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(c.typed), c.rows) << c.typed;
}

// `LU7 :` still finds row 3 because the lone colon holds no word and drops out, whereas `name:LU7`
// turns into the phrase `name lu7`, which no row holds. `Or` is an ordinary prefix here and meets
// Orangenöl.
TEST_F(WikiSearchIndexMatch, TypedTextNeverActsAsQuerySyntax) {
    // Quotes, operators, column filters, prefixes and groupings are searched as words or dropped; each
    // expression runs, and finds only rows that hold every typed word.
    const struct {
        std::string typed;
        std::set<std::int64_t> rows;
    } cases[] = {
        {R"(Straße" OR "Müsli)", {}},
        {"Straße OR Müsli", {}},
        {"name:LU7", {}},
        {"LU7 :", {3}},
        {"name:Dang", {}},
        {"NOT Müsli", {}},
        {"Müsli NOT", {}},
        {"NEAR(Straße Müsli)", {}},
        {"-Müsli", {7}},
        {"^Stra*", {1}},
        {"\"\"\"", {}},
        {"Or", {10}},
        {"\"Dang\"*(", {4, 5}},
        {"{Dang} (", {4, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(c.typed), c.rows) << c.typed;
}
