#include "Velmora.Search/SqliteHandle.h"

#include <sqlite3.h>

namespace Velmora::Search {

// close_v2 defers the close until statements that someone still holds are finalised.
void SqliteCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

} // namespace Velmora::Search
