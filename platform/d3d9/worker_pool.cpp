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
// The claim counter of a job that has ended: past any job's last piece.
constexpr uint64_t kClosed = 0x7FFFFFFF;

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

    void run(int pieces, PieceFn fn, const void* context)
    {
        int n = count();
        if (n == 1 || pieces == 1) {
            runOnCaller(pieces, fn, context);
            return;
        }
        // Devices on different threads take turns with the pool.
        std::lock_guard<std::mutex> turn(runMutex_);
        start(n);
        // The job is written before its number is published with the claims.
        // A worker late from the previous job may still read these; the
        // release stores make the previous job's closing visible to it first,
        // so its claim fails.
        fn_.store(fn, std::memory_order_release);
        context_.store(context, std::memory_order_release);
        pieces_.store(pieces, std::memory_order_release);
        done_.store(0, std::memory_order_relaxed);
        uint64_t job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job = ++generation_;
            claims_.store(job << 32, std::memory_order_release);
            if (sleepers_ > 0) wake_.notify_all();
        }
        claimAndRun(job, callerScratch());
        // Every piece is claimed; only those other threads have started
        // are left to wait for.
        auto finished = [&] { return done_.load(std::memory_order_acquire) == pieces; };
        if (!watch(finished)) {
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait(lock, finished);
        }
        // Closed: no piece of this job can be claimed, whatever job's fields
        // a late worker reads next to this number.
        claims_.store((job << 32) | kClosed, std::memory_order_relaxed);
    }

private:
    static void runOnCaller(int pieces, PieceFn fn, const void* context)
    {
        for (int piece = 0; piece < pieces; ++piece) fn(context, piece, callerScratch());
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
        for (int i = 1; i < n; ++i) threads_.emplace_back([this, now] { work(now); });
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

    // A worker watches for a job after `seen`, sleeps when none comes, and
    // claims pieces of each job it finds.
    void work(uint64_t seen)
    {
        std::unique_ptr<PixelScratch> scratch(new PixelScratch());
        for (;;) {
            if (watch([&] { return (claims_.load(std::memory_order_acquire) >> 32) != seen; })) {
                seen = claims_.load(std::memory_order_acquire) >> 32;
            } else {
                std::unique_lock<std::mutex> lock(mutex_);
                ++sleepers_;
                wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
                --sleepers_;
                if (quit_) return;
                seen = generation_;
            }
            claimAndRun(seen, *scratch);
        }
    }

    // Claims the pieces of job `job` one at a time and runs each, until none
    // is left or the job is over. The job's function and context are read
    // before the claim and used only when it succeeds: a claim of job `job`
    // succeeds only while the job runs (a job ends only once every piece
    // claimed of it is done, and is closed before the next job's fields are
    // written), so they are that job's and its data are alive.
    void claimAndRun(uint64_t job, PixelScratch& scratch)
    {
        uint64_t claims = claims_.load(std::memory_order_acquire);
        for (;;) {
            if ((claims >> 32) != job) return;
            PieceFn fn = fn_.load(std::memory_order_acquire);
            const void* context = context_.load(std::memory_order_acquire);
            int pieces = pieces_.load(std::memory_order_acquire);
            int piece = int(claims & 0xFFFFFFFFu);
            if (piece >= pieces) return;
            if (!claims_.compare_exchange_weak(claims, claims + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
                continue;
            fn(context, piece, scratch);
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.notify_all();
            }
            claims = claims_.load(std::memory_order_acquire);
        }
    }

    std::mutex configMutex_;
    int wanted_ = 0;
    std::mutex runMutex_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    // The running job, written by its caller before it publishes the job's
    // number in `claims_`.
    std::atomic<PieceFn> fn_{nullptr};
    std::atomic<const void*> context_{nullptr};
    std::atomic<int> pieces_{0};
    // The job's number (high half) and its next unclaimed piece.
    std::atomic<uint64_t> claims_{0};
    std::atomic<int> done_{0};       // pieces of the job done
    uint64_t generation_ = 0;        // the last job's number; guarded by mutex_
    int sleepers_ = 0;               // guarded by mutex_
    bool quit_ = false;              // guarded by mutex_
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

void runPieces(int pieces, PieceFn fn, const void* context)
{
    if (pieces > 0) pool().run(pieces, fn, context);
}

namespace {

struct RowsJob {
    RowsFn fn;
    const void* context;
    int count, piece;
};

void runRowPiece(const void* context, int piece, PixelScratch&)
{
    const RowsJob& job = *static_cast<const RowsJob*>(context);
    int begin = piece * job.piece;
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
    RowsJob job = {fn, context, count, piece};
    runPieces((count + piece - 1) / piece, runRowPiece, &job);
}

PixelScratch& callerScratch()
{
    static thread_local std::unique_ptr<PixelScratch> scratch(new PixelScratch());
    return *scratch;
}

}  // namespace sw
