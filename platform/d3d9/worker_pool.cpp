// worker_pool.cpp - persistent worker threads (see worker_pool.h).
#include "worker_pool.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pixel_state.h"

namespace sw {

namespace {

constexpr int kMaxThreads = 16;

class Pool {
public:
    ~Pool() { stop(); }

    int count()
    {
        std::lock_guard<std::mutex> lock(configMutex_);
        if (wanted_ == 0) {
            const char* env = std::getenv("PILOTUMBO_D3D9_THREADS");
            int n = env ? std::atoi(env) : int(std::thread::hardware_concurrency());
            wanted_ = n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
        }
        return wanted_;
    }

    void setCount(int n)
    {
        wait();
        stop();
        std::lock_guard<std::mutex> lock(configMutex_);
        wanted_ = n < 1 ? 0 : (n > kMaxThreads ? kMaxThreads : n);
    }

    void run(JobFn fn, const void* context)
    {
        wait();
        int n = count();
        if (n == 1) {
            fn(context, 0, 1, callerScratch());
            return;
        }
        dispatch(fn, context, n, 1, n);
        fn(context, 0, n, callerScratch());
        wait();
    }

    void start(JobFn fn, const void* context)
    {
        wait();
        int n = count();
        if (n == 1) {
            fn(context, 0, 1, callerScratch());
            return;
        }
        dispatch(fn, context, n, 0, n - 1);
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    // Wakes the threads; thread t (1 .. n-1) runs as worker t - 1 + firstWorker.
    void dispatch(JobFn fn, const void* context, int n, int firstWorker, int workers)
    {
        start(n);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fn_ = fn;
            context_ = context;
            firstWorker_ = firstWorker;
            workers_ = workers;
            pending_ = n - 1;
            ++generation_;
        }
        wake_.notify_all();
    }

    void start(int n)
    {
        if (int(threads_.size()) == n - 1) return;
        stop();
        uint64_t now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = false;
            now = generation_;
        }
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
            JobFn fn;
            const void* context;
            int worker, workers;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
                if (quit_) return;
                seen = generation_;
                fn = fn_;
                context = context_;
                worker = thread - 1 + firstWorker_;
                workers = workers_;
            }
            fn(context, worker, workers, *scratch);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (--pending_ == 0) done_.notify_all();
            }
        }
    }

    std::mutex configMutex_;
    int wanted_ = 0;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    JobFn fn_ = nullptr;
    const void* context_ = nullptr;
    int firstWorker_ = 0, workers_ = 1;
    uint64_t generation_ = 0;
    int pending_ = 0;
    bool quit_ = false;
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

void startJob(JobFn fn, const void* context)
{
    pool().start(fn, context);
}

void waitJob()
{
    pool().wait();
}

PixelScratch& callerScratch()
{
    static thread_local std::unique_ptr<PixelScratch> scratch(new PixelScratch());
    return *scratch;
}

}  // namespace sw
