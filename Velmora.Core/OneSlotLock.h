#pragma once

#include "Cancellation.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace Velmora::Core {

/// A lock that admits one holder at a time and whose wait a stop token can end. Unlike a mutex it
/// belongs to no thread: whoever holds it releases it.
class OneSlotLock {
public:
    /// Waits for the slot; throws OperationCanceled when `stop` ends the wait first.
    void Acquire(std::stop_token stop = {}) {
        std::unique_lock guard(mutex_);
        if (!free_.wait(guard, stop, [this] { return !taken_; }))
            throw OperationCanceled();
        taken_ = true;
    }

    void Release() {
        {
            std::lock_guard guard(mutex_);
            taken_ = false;
        }
        free_.notify_one();
    }

    /// Holds the slot for a scope.
    class Hold {
    public:
        Hold(OneSlotLock& lock, std::stop_token stop) : lock_(lock) { lock_.Acquire(std::move(stop)); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { lock_.Release(); }

    private:
        OneSlotLock& lock_;
    };

private:
    std::mutex mutex_;
    std::condition_variable_any free_;
    bool taken_ = false;
};

} // namespace Velmora::Core
