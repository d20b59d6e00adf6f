/*
 * Runs jobs on real worker threads and reads their outcome through the futures that Submit
 * returns. Latches order the threads instead of sleeps, so missing parallelism or a missing stop
 * request shows up as a hang.
 */
#include <Velmora.Core/ThreadPool.h>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>

using Velmora::Core::ThreadPool;

TEST(ThreadPool, RunsWorkInParallelAndDeliversResultsAndExceptions) {
    ThreadPool pool(2);
    // Each task waits for the other: this finishes only if both run at the same time.
    std::latch both(2);
    auto a = pool.Submit([&](std::stop_token) {
        both.arrive_and_wait();
        return 1;
    });
    auto b = pool.Submit([&](std::stop_token) {
        both.arrive_and_wait();
        return 2;
    });
    EXPECT_EQ(a.get() + b.get(), 3);

    auto failing = pool.Submit([](std::stop_token) -> int { throw std::runtime_error("kaputt"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(ThreadPool, DestroyingThePoolAsksRunningWorkToStop) {
    std::future<bool> stopped;
    std::latch started(1);
    {
        ThreadPool pool(1);
        stopped = pool.Submit([&](std::stop_token stop) {
            started.count_down();
            while (!stop.stop_requested())
                std::this_thread::yield();
            return true;
        });
        // Without this wait the pool could be destroyed before the job has entered its loop.
        started.wait();
    }
    EXPECT_TRUE(stopped.get());
}
