#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

namespace Velmora::Core {

/// The one pool on which the libraries run work in parallel. Work is started in submission order;
/// destroying the pool asks running work to stop (through its stop token), finishes what was
/// queued, and joins the threads.
class ThreadPool {
public:
    explicit ThreadPool(std::size_t threads = std::max(2u, std::thread::hardware_concurrency()));
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    /// The process-wide pool, created on first use.
    static ThreadPool& Shared();

    std::size_t Size() const { return threads_.size(); }

    /// Runs `work(stop_token)` on a pool thread; the future carries its result or exception.
    template <typename F> auto Submit(F work) -> std::future<std::invoke_result_t<F, std::stop_token>> {
        using R = std::invoke_result_t<F, std::stop_token>;
        auto task = std::make_shared<std::packaged_task<R(std::stop_token)>>(std::move(work));
        auto future = task->get_future();
        Enqueue([task](std::stop_token stop) { (*task)(stop); });
        return future;
    }

private:
    void Enqueue(std::function<void(std::stop_token)> job);
    void Run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void(std::stop_token)>> queue_;
    std::vector<std::jthread> threads_;
};

} // namespace Velmora::Core
