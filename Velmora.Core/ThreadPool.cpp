/*
 * Worker threads share one locked queue: Enqueue adds a job and wakes one thread, and Run takes
 * jobs from the front until a stop is requested and the queue is empty.
 */
#include "ThreadPool.h"

namespace Velmora::Core {

ThreadPool::ThreadPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this](std::stop_token stop) { Run(stop); });
}

ThreadPool::~ThreadPool() {
    for (auto& t : threads_)
        t.request_stop();
    wake_.notify_all();
    // Clearing joins the threads here, while the queue, mutex and condition they use still exist.
    threads_.clear();
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

void ThreadPool::Enqueue(std::function<void(std::stop_token)> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThreadPool::Run(std::stop_token stop) {
    for (;;) {
        std::function<void(std::stop_token)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !queue_.empty(); });
            if (queue_.empty())
                return; // stopped with nothing left to do
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs outside the lock, so other threads can queue and take jobs meanwhile.
        job(stop);
    }
}

} // namespace Velmora::Core
