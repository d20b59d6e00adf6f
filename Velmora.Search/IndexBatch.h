#pragma once

#include <cstdint>

namespace Velmora::Search {

class IndexWriter;

/// The handle of a writer's batch. Committed explicitly; otherwise rolled back when it goes, so a
/// batch that failed half way leaves the index as it was. Must not outlive its writer.
class IndexBatch {
public:
    IndexBatch(IndexBatch&& other) noexcept
        : writer_(other.writer_), id_(other.id_), completed_(other.completed_) {
        other.completed_ = true;
    }
    IndexBatch& operator=(IndexBatch&&) = delete;
    IndexBatch(const IndexBatch&) = delete;
    ~IndexBatch() { Dispose(); }

    /// Commits the batch's transaction. On failure the batch stays uncompleted (and active when the
    /// writer still holds it), so disposing it rolls it back.
    void Commit();
    /// Rolls the batch back unless it was completed; does nothing after that.
    void Dispose() noexcept;
    bool Completed() const { return completed_; }

private:
    friend class IndexWriter;
    IndexBatch(IndexWriter& writer, std::uint64_t id) : writer_(&writer), id_(id) {}

    IndexWriter* writer_;
    std::uint64_t id_;
    bool completed_ = false;
};

} // namespace Velmora::Search
