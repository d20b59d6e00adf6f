// What a user types into the library search: both readings never fail, the FTS5 expression holds only
// what the query writes (folded words in quotes, "*", parentheses, AND, OR) and a real FTS5 table with
// the shelves' tokenizer accepts it, and a ranking stays within its five values.
#include "FuzzCheck.h"

#include <KAVIRON.Wiki.Contracts/Names/WikiSearchIndexQuery.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchName.h>
#include <KAVIRON.Wiki.Contracts/Names/WikiSearchQuery.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Search/SqliteHandle.h>
#include <memory>
#include <sqlite3.h>

namespace Names = KAVIRON::Wiki::Contracts::Names;

namespace {

/// A shelf index in miniature, made once: an FTS5 table with the unicode61 tokenizer of the shelves.
class Table {
public:
    Table() {
        sqlite3* raw = nullptr;
        OrdavinFuzz::Check(sqlite3_open(":memory:", &raw) == SQLITE_OK, "no in-memory database");
        db_ = Velmora::Search::SqliteHandle(raw);
        OrdavinFuzz::Check(
            sqlite3_exec(
                raw,
                "CREATE VIRTUAL TABLE names USING fts5(name, tokenize='unicode61 remove_diacritics 2');"
                "INSERT INTO names(rowid, name) VALUES (1, 'strasse straße'), (2, 'danggui dang gui');",
                nullptr, nullptr, nullptr) == SQLITE_OK,
            "no FTS5 table");
        sqlite3_stmt* statement = nullptr;
        OrdavinFuzz::Check(sqlite3_prepare_v2(raw, "SELECT rowid FROM names WHERE names MATCH ?", -1,
                                              &statement, nullptr) == SQLITE_OK,
                           "no MATCH statement");
        match_.reset(statement);
    }

    /// The error of running the expression, or the empty text.
    std::string Run(const std::string& expression) {
        auto* statement = match_.get();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, expression.c_str(), static_cast<int>(expression.size()),
                          SQLITE_TRANSIENT);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        return step == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_.get());
    }

private:
    Velmora::Search::SqliteHandle db_;
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> match_{nullptr, &sqlite3_finalize};
};

/// Only the query's own syntax outside the quoted words; no quote inside them.
bool OnlyOwnSyntax(const std::string& expression) {
    bool quoted = false;
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == ' ' || c == '*' || c == '(' || c == ')')
            continue;
        if (expression.compare(i, 3, "AND") == 0) {
            i += 2;
            continue;
        }
        if (expression.compare(i, 2, "OR") == 0) {
            i += 1;
            continue;
        }
        return false;
    }
    return !quoted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        static Table table;
        const auto text = OrdavinFuzz::Text(data, size);

        const auto indexQuery = Names::WikiSearchIndexQuery::Parse(text);
        const auto expression = indexQuery.ToString();
        OrdavinFuzz::Check(OnlyOwnSyntax(expression),
                           "the FTS5 expression holds syntax of its own: " + expression);
        if (!expression.empty()) {
            const auto error = table.Run(expression);
            OrdavinFuzz::Check(error.empty(), "FTS5 refuses «" + expression + "»: " + error);
        }

        const auto query = Names::WikiSearchQuery::Parse(text);
        // The ranked name is an article's name, which comes only through the JSON reader and so is
        // always UTF-8; the typed text, made UTF-8, stands in for it.
        const auto name = Names::WikiSearchName::Of(Velmora::Core::Text::ToValidUtf8(text), "text");
        const auto rank = query.Rank(&name);
        OrdavinFuzz::Check(rank >= -1 && rank <= 3, "a ranking outside -1 to 3");
    });
}
