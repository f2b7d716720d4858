// band_scheduler.cpp - the persistent worker pool and band split (see
// band_scheduler.h).
#include "band_scheduler.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pixel_state.h"

namespace sw {

namespace {

constexpr int kBandRows = 8;
constexpr int kMaxThreads = 16;
// Below this many pixels a batch is cheaper to draw than to hand out.
constexpr int64_t kParallelPixels = 8192;

void drawRows(const RasterBatch& batch, int worker, int workers, PixelScratch& scratch)
{
    for (int i = 0; i < batch.count; ++i) {
        const PrimitiveSetup& prim =
            *reinterpret_cast<const PrimitiveSetup*>(batch.records + size_t(i) * size_t(batch.recordSize));
        if (workers == 1) {
            rasterizeRows(prim, prim.minY, prim.maxY + 1, batch.span, batch.context, &scratch);
            continue;
        }
        int firstBand = prim.minY / kBandRows, lastBand = prim.maxY / kBandRows;
        // The first band at or after firstBand that belongs to this worker.
        int band = firstBand + ((worker - firstBand % workers) + workers) % workers;
        for (; band <= lastBand; band += workers)
            rasterizeRows(prim, band * kBandRows, (band + 1) * kBandRows, batch.span, batch.context,
                          &scratch);
    }
}

class Pool {
public:
    ~Pool() { stop(); }

    int threads()
    {
        std::lock_guard<std::mutex> lock(configMutex_);
        if (wanted_ == 0) {
            const char* env = std::getenv("PILOTUMBO_D3D9_THREADS");
            int n = env ? std::atoi(env) : int(std::thread::hardware_concurrency());
            wanted_ = n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
        }
        return wanted_;
    }

    void setThreads(int n)
    {
        stop();
        std::lock_guard<std::mutex> lock(configMutex_);
        wanted_ = n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
    }

    void run(const RasterBatch& batch)
    {
        int n = threads();
        if (n == 1 || batch.pixelEstimate < kParallelPixels) {
            drawRows(batch, 0, 1, callerScratch());
            return;
        }
        start(n);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch_ = &batch;
            pending_ = n - 1;
            ++generation_;
        }
        wake_.notify_all();
        drawRows(batch, 0, n, callerScratch());
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        batch_ = nullptr;
    }

private:
    void start(int n)
    {
        if (int(workers_.size()) == n - 1) return;
        stop();
        uint64_t now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = false;
            now = generation_;
        }
        for (int i = 1; i < n; ++i) workers_.emplace_back([this, i, n, now] { work(i, n, now); });
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

    void work(int index, int count, uint64_t seen)
    {
        std::unique_ptr<PixelScratch> scratch(new PixelScratch());
        for (;;) {
            const RasterBatch* batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
                if (quit_) return;
                seen = generation_;
                batch = batch_;
            }
            drawRows(*batch, index, count, *scratch);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (--pending_ == 0) done_.notify_one();
            }
        }
    }

    std::mutex configMutex_;
    int wanted_ = 0;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const RasterBatch* batch_ = nullptr;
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

void drawBatch(const RasterBatch& batch)
{
    if (batch.count > 0) pool().run(batch);
}

int rasterThreadCount()
{
    return pool().threads();
}

void setRasterThreadCount(int count)
{
    pool().setThreads(count);
}

PixelScratch& callerScratch()
{
    static thread_local std::unique_ptr<PixelScratch> scratch(new PixelScratch());
    return *scratch;
}

}  // namespace sw
