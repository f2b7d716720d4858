// band_scheduler.cpp - parallel setup and band drawing of batches (see
// band_scheduler.h).
#include "band_scheduler.h"

#include <atomic>
#include <thread>

#include "pixel_state.h"
#include "worker_pool.h"

namespace sw {

namespace {

constexpr int kBandRows = 8;
// Below these sizes a batch is cheaper to handle on the caller than to share out.
constexpr int kParallelSetup = 256;
constexpr int64_t kParallelPixels = 8192;

struct BatchJob {
    const RasterBatch* batch;
    std::atomic<int> setUp{0};          // workers done with their setup slice
};

PrimitiveSetup* slot(const RasterBatch& b, int i)
{
    return reinterpret_cast<PrimitiveSetup*>(b.records + size_t(i) * size_t(b.recordSize));
}

// Sets up primitives [begin, end); returns the pixels their boxes cover.
int64_t setupRange(const RasterBatch& b, int begin, int end)
{
    int64_t pixels = 0;
    int varyings = b.stride - 4;
    for (int i = begin; i < end; ++i) {
        const PrimitiveRef& p = b.primitives[i];
        PrimitiveSetup* out = slot(b, i);
        const float* v0 = b.vertices + size_t(p.v[0]) * size_t(b.stride);
        const float* v1 = b.vertices + size_t(p.v[1]) * size_t(b.stride);
        bool ok;
        if (p.line) {
            ok = setupLine(v0, v1, varyings, b.clip, out);
        } else {
            const float* v2 = b.vertices + size_t(p.v[2]) * size_t(b.stride);
            ok = setupTriangle(v0, v1, v2, varyings, CullMode(p.cull), b.clip, out);
        }
        if (!ok) {
            b.rows[i] = {1, 0};
            continue;
        }
        b.rows[i] = {out->minY, out->maxY};
        pixels += int64_t(out->maxX - out->minX + 1) * int64_t(out->maxY - out->minY + 1);
    }
    return pixels;
}

void setupSlice(const void* context, int worker, int workers, PixelScratch&)
{
    BatchJob& job = *const_cast<BatchJob*>(static_cast<const BatchJob*>(context));
    int count = job.batch->count;
    int per = (count + workers - 1) / workers;
    int begin = per * worker, end = begin + per < count ? begin + per : count;
    if (begin < end) setupRange(*job.batch, begin, end);
}

// Setup slice, then (once every worker has set up its slice) the worker's
// bands: one job, so the workers are woken once per batch.
void setupAndDraw(const void* context, int worker, int workers, PixelScratch& scratch);

void drawRows(const void* context, int worker, int workers, PixelScratch& scratch)
{
    const RasterBatch& b = *static_cast<const BatchJob*>(context)->batch;
    for (int i = 0; i < b.count; ++i) {
        RasterBatch::Rows rows = b.rows[i];
        if (rows.first > rows.last) continue;
        if (workers == 1) {
            rasterizeRows(*slot(b, i), rows.first, rows.last + 1, b.span, b.context, &scratch);
            continue;
        }
        int firstBand = rows.first / kBandRows, lastBand = rows.last / kBandRows;
        // The first band at or after firstBand that belongs to this worker.
        int band = firstBand + ((worker - firstBand % workers) + workers) % workers;
        for (; band <= lastBand; band += workers)
            rasterizeRows(*slot(b, i), band * kBandRows, (band + 1) * kBandRows, b.span, b.context, &scratch);
    }
}

void setupAndDraw(const void* context, int worker, int workers, PixelScratch& scratch)
{
    BatchJob& job = *const_cast<BatchJob*>(static_cast<const BatchJob*>(context));
    setupSlice(context, worker, workers, scratch);
    job.setUp.fetch_add(1, std::memory_order_acq_rel);
    // Every worker of this job is awake, so the wait is short; yield now and
    // then in case the machine has fewer cores free than workers.
    for (int spins = 0; job.setUp.load(std::memory_order_acquire) < workers; ++spins)
        if ((spins & 63) == 63) std::this_thread::yield();
    drawRows(context, worker, workers, scratch);
}

}  // namespace

void drawBatch(const RasterBatch& batch)
{
    if (batch.count == 0) return;
    BatchJob job;
    job.batch = &batch;
    int workers = workerCount();
    if (workers == 1 || batch.count < kParallelSetup) {
        int64_t pixels = setupRange(batch, 0, batch.count);
        if (workers == 1 || pixels < kParallelPixels)
            drawRows(&job, 0, 1, callerScratch());
        else
            runJob(drawRows, &job);
        return;
    }
    runJob(setupAndDraw, &job);
}

}  // namespace sw
