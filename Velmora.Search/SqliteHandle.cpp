#include "Velmora.Search/SqliteHandle.h"

#include "Velmora.Search/SqliteStatement.h"

#include <algorithm>
#include <sqlite3.h>

namespace Velmora::Search {

// close_v2 defers the close until statements that someone still holds are finalised.
void SqliteHandle::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

SqliteHandle& SqliteHandle::operator=(SqliteHandle&& other) noexcept {
    if (this != &other) {
        reset();
        db_ = std::move(other.db_);
        kept_ = std::move(other.kept_);
    }
    return *this;
}

SqliteHandle::~SqliteHandle() {
    reset();
}

void SqliteHandle::reset() noexcept {
    kept_.clear();
    db_.reset();
}

SqliteStatement& SqliteHandle::Kept(std::string_view sql) const {
    const auto found =
        std::find_if(kept_.rbegin(), kept_.rend(), [&](const auto& entry) { return entry.first == sql; });
    if (found != kept_.rend()) {
        // Moves the entry to the back; the statement object itself stays where it is.
        std::rotate(std::prev(found.base()), found.base(), kept_.end());
        return *kept_.back().second;
    }
    auto statement = std::make_unique<SqliteStatement>(db_.get(), sql, true);
    if (kept_.size() >= KeptLimit)
        kept_.erase(kept_.begin());
    kept_.emplace_back(std::string(sql), std::move(statement));
    return *kept_.back().second;
}

} // namespace Velmora::Search
