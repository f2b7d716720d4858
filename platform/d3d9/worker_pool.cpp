// worker_pool.cpp - persistent worker threads (see worker_pool.h).
#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pixel_state.h"
#include "processors.h"

namespace sw {

namespace {

constexpr int kMaxThreads = kMaxWorkerThreads;

class Pool {
public:
    ~Pool() { stop(); }

    int count()
    {
        std::lock_guard<std::mutex> lock(configMutex_);
        if (wanted_ == 0) {
            // Never more workers than processors: a worker without one of
            // its own only waits for the others at the end of every job.
            int usable = usableProcessors();
            const char* env = std::getenv("PILOTUMBO_D3D9_THREADS");
            int n = env && std::atoi(env) > 0 ? std::min(std::atoi(env), usable) : usable;
            wanted_ = std::min(n, kMaxThreads);
        }
        return wanted_;
    }

    void setCount(int n)
    {
        std::lock_guard<std::mutex> turn(runMutex_);
        stop();
        std::lock_guard<std::mutex> lock(configMutex_);
        wanted_ = n < 1 ? 0 : (n > kMaxThreads ? kMaxThreads : n);
    }

    void run(JobFn fn, const void* context)
    {
        int n = count();
        if (n == 1) {
            fn(context, 0, 1, callerScratch());
            return;
        }
        // Devices on different threads take turns with the pool.
        std::lock_guard<std::mutex> turn(runMutex_);
        start(n);
        fn_ = fn;
        context_ = context;
        workers_ = n;
        pending_.store(n - 1, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation_.fetch_add(1, std::memory_order_release);
            if (sleepers_ > 0) wake_.notify_all();
        }
        fn(context, 0, n, callerScratch());
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
    }

private:
    void start(int n)
    {
        if (int(threads_.size()) == n - 1) return;
        stop();
        quit_ = false;
        uint64_t now = generation_.load();
        for (int i = 1; i < n; ++i) threads_.emplace_back([this, i, now] { work(i, now); });
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    void work(int thread, uint64_t seen)
    {
        std::unique_ptr<PixelScratch> scratch(new PixelScratch());
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++sleepers_;
                wake_.wait(lock, [&] { return quit_ || generation_.load() != seen; });
                --sleepers_;
                if (quit_) return;
                seen = generation_.load(std::memory_order_acquire);
            }
            fn_(context_, thread, workers_, *scratch);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
        }
    }

    std::mutex configMutex_;
    int wanted_ = 0;
    std::mutex runMutex_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // The job: written by the caller before it moves `generation_` on.
    JobFn fn_ = nullptr;
    const void* context_ = nullptr;
    int workers_ = 1;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> pending_{0};
    int sleepers_ = 0;   // guarded by mutex_
    bool quit_ = false;  // guarded by mutex_
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

}  // namespace

int workerCount()
{
    return pool().count();
}

void setWorkerCount(int count)
{
    pool().setCount(count);
}

void runJob(JobFn fn, const void* context)
{
    pool().run(fn, context);
}

PixelScratch& callerScratch()
{
    static thread_local std::unique_ptr<PixelScratch> scratch(new PixelScratch());
    return *scratch;
}

}  // namespace sw
