// The snippet step of a query: which fields of each hit matched, and a short excerpt of each wanted
// field with the matches marked. FTS5's snippet() comes first; a field whose snippet holds no marked
// match (FTS5 picks its window by its own measure) gets a window cut around the first match of the
// whole highlighted field instead.
#include "Velmora.Search/SearchEngine.h"
#include "Velmora.Search/SearchJson.h"
#include "Velmora.Search/SnippetHtml.h"
#include "Velmora.Search/SnippetWindow.h"
#include "Velmora.Search/SqliteStatement.h"

#include <algorithm>

namespace Velmora::Search {

namespace {

// Both snippet statements take their marks from here. ReadSnippets searches the returned text for
// this same open mark to decide whether a snippet shows a match, so the bound marks and the
// searched one have to stay identical.
void BindMarks(SqliteStatement& statement) {
    statement.Bind("@open", SnippetWindow::OpenMark);
    statement.Bind("@close", SnippetWindow::CloseMark);
}

// FTS5 computes bm25(), snippet() and highlight() only inside a full-text query, so the MATCH is
// repeated although the ids are already known. The unary plus keeps SQLite from using the rowid
// condition as an index constraint, leaving the MATCH to drive the scan. The ids arrive as one
// JSON array, so the SQL text stays the same for any number of hits and the kept statement can be
// reused.
std::string RowsOfPage(const ReaderSchema& schema) {
    const auto& f = schema.FtsTable;
    return " FROM " + f + " WHERE " + f + " MATCH @query AND +" + f +
           ".rowid IN (SELECT value FROM json_each(@ids))";
}

} // namespace

// Gives the asked column the weight 1 and the others 0, so that only matches in that column add to
// the score. FTS5 scores are negative for a match, so a sum below 0 means this column matched,
// while 0 means the row matched elsewhere. For column 1 of three the text is "(bm25(<table>, 0, 1,
// 0) < 0)".
std::string SearchEngine::ColumnMatchedCondition(const ReaderSchema& schema, std::size_t column) {
    std::string condition = "(bm25(" + schema.FtsTable;
    for (std::size_t j = 0; j < schema.Columns.size(); ++j)
        condition += j == column ? ", 1" : ", 0";
    condition += ") < 0)";
    return condition;
}

// The result has a fixed layout that ReadSnippets relies on: the rowid first, then two values for
// each schema column, the match flag and the snippet. A column without a wanted snippet still
// selects NULL, since leaving it out would shift the places of the columns after it.
std::string SearchEngine::BuildSnippetSql(const ReaderSchema& schema,
                                          const std::vector<bool>& snippetColumns) {
    const auto& f = schema.FtsTable;
    std::string sql = "SELECT " + f + ".rowid";
    for (std::size_t i = 0; i < schema.Columns.size(); ++i) {
        const auto matched = ColumnMatchedCondition(schema, i);
        sql += ", " + matched;
        // A flag list shorter than the schema counts as "not wanted" for the rest. The CASE spares
        // the snippet() call for rows that did not match in this column.
        if (i < snippetColumns.size() && snippetColumns[i])
            sql += ", CASE WHEN " + matched + " THEN snippet(" + f + ", " + std::to_string(i) +
                   ", @open, @close, @ellipsis, @tokens) END";
        else
            sql += ", NULL";
    }
    sql += RowsOfPage(schema);
    return sql;
}

std::map<std::int64_t, SnippetInfo> SearchEngine::ReadSnippets(const SqliteConnection& connection,
                                                               const BoundQuery& bound,
                                                               const std::vector<std::int64_t>& ids,
                                                               const std::stop_token& stop) const {
    const auto& schema = *bound.Schema;
    const auto& flags = *bound.SnippetColumns;
    // The window is widened to the longest phrase, so that a phrase match can fit into it: 10
    // snippet tokens and a phrase of 14 give 14.
    const std::int32_t tokens = std::max(bound.Plan.SnippetTokens, bound.Plan.MaxPhraseTokens);
    const std::string idList = SearchJson::IdList(ids);

    std::map<std::int64_t, SnippetInfo> snippets;
    // Per column, the hits whose snippet holds no marked match, in the order the columns were first met.
    std::vector<std::pair<std::size_t, std::vector<std::int64_t>>> unmarked;
    {
        // Done with before the highlight statements are asked for: a kept statement may make room for them.
        auto& statement = connection.PrepareKept(BuildSnippetSql(schema, flags));
        const ResetOnExit reset(statement);
        statement.Bind("@query", std::string_view(bound.Plan.MatchExpression));
        statement.Bind("@ids", std::string_view(idList));
        // Without a wanted field the statement makes no snippet and names no marks.
        if (statement.HasParameter("@tokens")) {
            BindMarks(statement);
            statement.Bind("@ellipsis", SnippetWindow::Ellipsis);
            statement.Bind("@tokens", static_cast<std::int64_t>(tokens));
        }

        while (statement.Step()) {
            const std::int64_t id = statement.Int64(0);
            SnippetInfo info;
            for (std::size_t i = 0; i < schema.Columns.size(); ++i) {
                // Place 0 is the rowid, so column i has its flag at 2i + 1 and its snippet right
                // after: column 2 is read from places 5 and 6.
                const int matchedColumn = static_cast<int>(2 * i + 1);
                if (statement.IsNull(matchedColumn) || statement.Int64(matchedColumn) == 0)
                    continue;
                info.Matched.push_back(schema.Columns[i]);
                // The field is already noted as matched here; only the excerpt is skipped.
                if (!flags[i])
                    continue;
                const std::string text = statement.Text(matchedColumn + 1).value_or(std::string());
                // The id is only noted for a second pass. The unmarked text is still stored below
                // and remains the excerpt if the highlighted field yields no window either.
                if (text.find(SnippetWindow::OpenMark) == std::string::npos) {
                    auto noted = std::find_if(unmarked.begin(), unmarked.end(),
                                              [&](const auto& entry) { return entry.first == i; });
                    if (noted == unmarked.end())
                        noted = unmarked.insert(unmarked.end(), {i, {}});
                    noted->second.push_back(id);
                }
                info.Snippets.insert_or_assign(schema.Columns[i], SnippetHtml::Format(text));
            }
            snippets.insert_or_assign(id, std::move(info));
        }
    }

    // Runs one highlight statement per affected column, for just the hits noted there. The stop
    // token is checked before each, as highlight() returns whole fields and can be slow on long
    // texts.
    for (const auto& [column, columnIds] : unmarked) {
        ThrowIfStopped(stop, nullptr);
        for (const auto& [window, id] : ReadHighlightSnippets(connection, bound, column, columnIds, tokens)) {
            const auto found = snippets.find(id);
            if (found != snippets.end())
                found->second.Snippets.insert_or_assign(schema.Columns[column], SnippetHtml::Format(window));
        }
    }
    return snippets;
}

// Returns pairs of window and row id. Rows that yield no window are left out, so the result can be
// shorter than ids, and its order is that of the statement, not of ids; the caller matches by id.
std::vector<std::pair<std::string, std::int64_t>>
SearchEngine::ReadHighlightSnippets(const SqliteConnection& connection, const BoundQuery& bound,
                                    std::size_t column, const std::vector<std::int64_t>& ids,
                                    std::int32_t tokens) {
    const auto& schema = *bound.Schema;
    const auto& f = schema.FtsTable;
    auto& statement =
        connection.PrepareKept("SELECT " + f + ".rowid, highlight(" + f + ", " + std::to_string(column) +
                               ", @open, @close)" + RowsOfPage(schema));
    const ResetOnExit reset(statement);
    const std::string idList = SearchJson::IdList(ids);
    statement.Bind("@query", std::string_view(bound.Plan.MatchExpression));
    statement.Bind("@ids", std::string_view(idList));
    BindMarks(statement);
    std::vector<std::pair<std::string, std::int64_t>> windows;
    while (statement.Step()) {
        const auto text = statement.Text(1);
        if (!text)
            continue;
        // The row id is read before the next Step, while the statement still stands on this row.
        if (auto window = SnippetWindow::Cut(*text, tokens))
            windows.emplace_back(std::move(*window), statement.Int64(0));
    }
    return windows;
}

} // namespace Velmora::Search
