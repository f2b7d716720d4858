// band_scheduler.cpp - parallel setup and band drawing of batches (see
// band_scheduler.h).
#include "band_scheduler.h"

#include <atomic>
#include <thread>

#include "pixel_state.h"
#include "worker_pool.h"

namespace sw {

namespace {

// Rows per band. A primitive crossing a band's edge is walked once per band,
// and the small triangles of a mesh are a few rows tall: 16 rows keep the
// crossings few and still deal a screen out in dozens of bands.
constexpr int kBandRows = 16;
// Below these sizes a batch is cheaper to handle on the caller than to share out.
constexpr int kParallelSetup = 256;
constexpr int64_t kParallelPixels = 8192;
// Primitives set up per claim.
constexpr int kSetupSlice = 64;

struct BatchJob {
    const RasterBatch* batch;
    int regions = 1;                    // a power of two: band b is in region b & (regions - 1)
    std::atomic<int> nextSetup{0};      // first primitive no worker has claimed for setup
    std::atomic<int> setUp{0};          // primitives set up
    std::atomic<int> nextRegion{0};     // first region no worker has claimed
};

PrimitiveSetup* slot(const RasterBatch& b, int i)
{
    return reinterpret_cast<PrimitiveSetup*>(b.records + size_t(i) * size_t(b.recordSize));
}

// Sets up primitive i into its slot; false when it draws nothing.
bool setupPrimitive(const RasterBatch& b, int i, PrimitiveSetup* out)
{
    int varyings = b.stride - 4;
    const uint32_t* v;
    CullMode cull;
    if (b.triangles) {
        v = b.triangles + size_t(i) * 3;
        cull = CullMode(b.cull);
    } else {
        const PrimitiveRef& p = b.primitives[i];
        if (p.line)
            return setupLine(b.vertices + size_t(p.v[0]) * size_t(b.stride),
                             b.vertices + size_t(p.v[1]) * size_t(b.stride), varyings, b.clip, out);
        v = p.v;
        cull = CullMode(p.cull);
    }
    return setupTriangle(b.vertices + size_t(v[0]) * size_t(b.stride), b.vertices + size_t(v[1]) * size_t(b.stride),
                         b.vertices + size_t(v[2]) * size_t(b.stride), varyings, cull, b.clip, out);
}

// Sets up primitives [begin, end); returns the pixels their boxes cover.
int64_t setupRange(const RasterBatch& b, int begin, int end)
{
    int64_t pixels = 0;
    for (int i = begin; i < end; ++i) {
        PrimitiveSetup* out = slot(b, i);
        if (!setupPrimitive(b, i, out)) {
            b.rows[i] = {1, 0};
            continue;
        }
        b.rows[i] = {out->minY, out->maxY};
        pixels += int64_t(out->maxX - out->minX + 1) * int64_t(out->maxY - out->minY + 1);
    }
    return pixels;
}

// Draws the bands of one region: every primitive in order over the region's
// rows only, so each pixel is drawn by one worker in primitive order.
void drawRegion(const RasterBatch& b, int region, int regions, PixelScratch& scratch)
{
    for (int i = 0; i < b.count; ++i) {
        RasterBatch::Rows rows = b.rows[i];
        if (rows.first > rows.last) continue;
        if (regions == 1) {
            rasterizeRows(*slot(b, i), rows.first, rows.last + 1, b.span, b.context, &scratch);
            continue;
        }
        int firstBand = rows.first / kBandRows, lastBand = rows.last / kBandRows;
        // The first band at or after firstBand that belongs to the region.
        for (int band = firstBand + ((region - firstBand) & (regions - 1)); band <= lastBand; band += regions)
            rasterizeRows(*slot(b, i), band * kBandRows, (band + 1) * kBandRows, b.span, b.context, &scratch);
    }
}

// Regions claimed one at a time until none is left.
void drawRegions(const void* context, int, int, PixelScratch& scratch)
{
    BatchJob& job = *const_cast<BatchJob*>(static_cast<const BatchJob*>(context));
    for (int r = job.nextRegion.fetch_add(1); r < job.regions; r = job.nextRegion.fetch_add(1))
        drawRegion(*job.batch, r, job.regions, scratch);
}

// Setup slices, claimed until none is left; then (once every primitive is set
// up) regions: one job, so the workers are woken once per batch.
void setupAndDraw(const void* context, int worker, int workers, PixelScratch& scratch)
{
    BatchJob& job = *const_cast<BatchJob*>(static_cast<const BatchJob*>(context));
    const RasterBatch& b = *job.batch;
    for (int begin = job.nextSetup.fetch_add(kSetupSlice); begin < b.count;
         begin = job.nextSetup.fetch_add(kSetupSlice)) {
        int end = begin + kSetupSlice < b.count ? begin + kSetupSlice : b.count;
        setupRange(b, begin, end);
        job.setUp.fetch_add(end - begin, std::memory_order_acq_rel);
    }
    // The last slices are in other workers' hands: a short wait, yielding now
    // and then in case their processors are busy with other work.
    for (int spins = 0; job.setUp.load(std::memory_order_acquire) < b.count; ++spins)
        if ((spins & 63) == 63) std::this_thread::yield();
    drawRegions(context, worker, workers, scratch);
}

// Four regions per worker, so that a worker the system holds back holds back
// little of the picture.
int regionsFor(int workers)
{
    int regions = 1;
    while (regions < 4 * workers) regions *= 2;
    return regions;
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
        if (workers == 1 || pixels < kParallelPixels) {
            drawRegion(batch, 0, 1, callerScratch());
            return;
        }
        job.regions = regionsFor(workers);
        runJob(drawRegions, &job);
        return;
    }
    job.regions = regionsFor(workers);
    runJob(setupAndDraw, &job);
}

}  // namespace sw
