// worker_pool.cpp - persistent worker threads (see worker_pool.h).
#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <emmintrin.h>

#include "pixel_state.h"
#include "processors.h"

namespace sw {

namespace {

constexpr int kMaxThreads = kMaxWorkerThreads;
// A frame's jobs (clear, vertices, batches, present) follow each other within
// microseconds: a worker watches for the next one this long before it sleeps,
// and the caller for the workers' last pieces before it sleeps, saving the
// system's wake-up on every job.
constexpr auto kWatch = std::chrono::microseconds(100);

// Calls done() until it is true or kWatch has passed; returns its last answer.
template <class Done>
bool watch(Done done)
{
    auto until = std::chrono::steady_clock::now() + kWatch;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            _mm_pause();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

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
        uint64_t job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fn_ = fn;
            context_ = context;
            workers_ = n;
            finished_.store(0, std::memory_order_relaxed);
            job = ++generation_;
            seats_.store(job << 32 | uint64_t(n - 1), std::memory_order_release);
            if (sleepers_ > 0) wake_.notify_all();
        }
        fn(context, 0, n, callerScratch());
        // Jobs hand their work out piece by piece, so once the caller is done
        // the work is; a worker that has not taken its seat by now (the system
        // has not run it yet) is not waited for.
        uint64_t left = seats_.exchange(job << 32, std::memory_order_acq_rel) & 0xFFFFFFFFu;
        int joined = n - 1 - int(left);
        auto finished = [&] { return finished_.load(std::memory_order_acquire) == joined; };
        if (watch(finished)) return;
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, finished);
    }

private:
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
            watch([&] { return (seats_.load(std::memory_order_acquire) >> 32) != seen; });
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++sleepers_;
                wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
                --sleepers_;
                if (quit_) return;
                seen = generation_;
            }
            if (!takeSeat(seen)) continue;
            fn_(context_, thread, workers_, *scratch);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.fetch_add(1, std::memory_order_release);
            }
            done_.notify_all();
        }
    }

    // A place in job `job`, unless the job is over or full.
    bool takeSeat(uint64_t job)
    {
        uint64_t seats = seats_.load(std::memory_order_acquire);
        while ((seats >> 32) == job && (seats & 0xFFFFFFFFu) != 0)
            if (seats_.compare_exchange_weak(seats, seats - 1, std::memory_order_acq_rel, std::memory_order_acquire))
                return true;
        return false;
    }

    std::mutex configMutex_;
    int wanted_ = 0;
    std::mutex runMutex_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    // The job, written under mutex_ as `generation_` moves on; a worker
    // reads it once it holds a seat of that job.
    JobFn fn_ = nullptr;
    const void* context_ = nullptr;
    int workers_ = 1;
    uint64_t generation_ = 0;        // guarded by mutex_
    // The job's number (high half) and the seats still free for workers.
    std::atomic<uint64_t> seats_{0};
    std::atomic<int> finished_{0};  // workers of the job done; changed under mutex_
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

namespace {

struct RowsJob {
    RowsFn fn;
    const void* context;
    int count, piece;
    std::atomic<int> next{0};
};

void runRowPieces(const void* context, int, int, PixelScratch&)
{
    RowsJob& job = *const_cast<RowsJob*>(static_cast<const RowsJob*>(context));
    for (int begin = job.next.fetch_add(job.piece); begin < job.count; begin = job.next.fetch_add(job.piece))
        job.fn(job.context, begin, std::min(begin + job.piece, job.count));
}

}  // namespace

void runRows(int count, int piece, RowsFn fn, const void* context)
{
    if (count <= 0) return;
    if (count <= piece || workerCount() == 1) {
        fn(context, 0, count);
        return;
    }
    RowsJob job;
    job.fn = fn, job.context = context, job.count = count, job.piece = piece;
    runJob(runRowPieces, &job);
}

PixelScratch& callerScratch()
{
    static thread_local std::unique_ptr<PixelScratch> scratch(new PixelScratch());
    return *scratch;
}

}  // namespace sw
