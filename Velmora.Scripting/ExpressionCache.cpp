/*
 * Looks a text up under a shared lock, parses it unlocked on a miss, then looks again under the
 * exclusive lock before storing it.
 */
#include "ExpressionCache.h"

#include <mutex>

namespace Velmora::Scripting {

std::shared_ptr<const ParsedExpression> ExpressionCache::Get(std::string_view text) {
    {
        const std::shared_lock lock(mutex_);
        if (const auto found = entries_.find(text); found != entries_.end())
            return found->second;
    }
    // Parsing happens outside the lock; two threads parsing the same new text both get a valid tree.
    auto parsed = std::make_shared<const ParsedExpression>(ParseExpression(text));
    const std::unique_lock lock(mutex_);
    // Another thread may have stored the text meanwhile; going on would list it twice in order_.
    if (const auto found = entries_.find(text); found != entries_.end())
        return found->second;
    // Without this, the loop below would call front() on an empty queue.
    if (capacity_ == 0)
        return parsed;
    while (entries_.size() >= capacity_) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
    entries_.emplace(std::string(text), parsed);
    order_.emplace_back(text);
    return parsed;
}

std::size_t ExpressionCache::Size() const {
    const std::shared_lock lock(mutex_);
    return entries_.size();
}

ExpressionCache& ExpressionCache::Shared() {
    static ExpressionCache cache(4096);
    return cache;
}

} // namespace Velmora::Scripting
