#pragma once

namespace Velmora::Search {

class SqliteConnection;

/// An explicit transaction. A writer's takes SQLite's write lock at once ("BEGIN IMMEDIATE"); a reader's
/// is deferred and holds one snapshot of the file from its first read on. Left without Commit it is
/// rolled back, so every failure path undoes its work.
class SqliteTransaction {
public:
    enum class Mode { Immediate, Deferred };

    explicit SqliteTransaction(const SqliteConnection& connection, Mode mode = Mode::Immediate);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    void Commit();
    /// Rolls back; does nothing when SQLite has already rolled the transaction back by itself.
    void Rollback();
    bool IsActive() const { return active_; }

private:
    const SqliteConnection& connection_;
    bool active_ = true;
};

} // namespace Velmora::Search
