/*
 * Runs BEGIN, COMMIT and ROLLBACK on a borrowed connection, with active_ telling the destructor
 * whether a rollback is still due.
 */
#include "Velmora.Search/SqliteTransaction.h"

#include "Velmora.Search/SqliteConnection.h"

namespace Velmora::Search {

SqliteTransaction::SqliteTransaction(const SqliteConnection& connection, Mode mode)
    : connection_(connection) {
    connection_.ExecuteKept(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

SqliteTransaction::~SqliteTransaction() {
    if (!active_)
        return;
    try {
        Rollback();
    } catch (...) {
        // Unwinding already carries the failure that matters.
    }
}

void SqliteTransaction::Commit() {
    connection_.ExecuteKept("COMMIT");
    // Cleared only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    active_ = false;
}

void SqliteTransaction::Rollback() {
    active_ = false;
    if (connection_.InTransaction())
        connection_.ExecuteKept("ROLLBACK");
}

} // namespace Velmora::Search
