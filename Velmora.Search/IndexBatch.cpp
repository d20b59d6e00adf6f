#include "Velmora.Search/IndexBatch.h"

#include "Velmora.Search/IndexWriter.h"

namespace Velmora::Search {

void IndexBatch::Commit() {
    writer_->CompleteBatch(id_, true);
    completed_ = true;
}

void IndexBatch::Dispose() noexcept {
    if (completed_)
        return;
    completed_ = true;
    try {
        writer_->CompleteBatch(id_, false);
    } catch (...) {
        // A failed rollback leaves nothing to undo: the writer has released the transaction either way.
    }
}

} // namespace Velmora::Search
