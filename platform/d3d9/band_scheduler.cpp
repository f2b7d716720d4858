// band_scheduler.cpp - parallel setup and band drawing of batches (see
// band_scheduler.h).
#include "band_scheduler.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <emmintrin.h>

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
// Regions are at most 64, one bit each of a slice's mask.
constexpr int kMaxRegions = 64;

// A batch shared out as pieces: first its setup slices (when the workers set
// it up), then its regions.
struct BatchJob {
    const RasterBatch* batch;
    int regions = 1;                    // a power of two: band b is in region b & (regions - 1)
    int setupPieces = 0;                // slices the workers set up, 0 when the caller did
    // Per slice, 1 once it is set up (only when the workers set up).
    std::unique_ptr<std::atomic<uint8_t>[]> setUp;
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

// The regions holding bands firstBand .. lastBand, a bit each.
uint64_t regionMask(int firstBand, int lastBand, int regions)
{
    if (lastBand - firstBand + 1 >= regions) return regions == kMaxRegions ? ~uint64_t(0) : (uint64_t(1) << regions) - 1;
    uint64_t mask = 0;
    for (int band = firstBand; band <= lastBand; ++band) mask |= uint64_t(1) << (band & (regions - 1));
    return mask;
}

// Sets up the primitives of slice `slice` and notes the regions they touch;
// returns the pixels their boxes cover.
int64_t setupSlice(const RasterBatch& b, int slice, int regions)
{
    int64_t pixels = 0;
    uint64_t touched = 0;
    int begin = slice * kSetupSlice, end = std::min(begin + kSetupSlice, b.count);
    for (int i = begin; i < end; ++i) {
        PrimitiveSetup* out = slot(b, i);
        if (!setupPrimitive(b, i, out)) {
            b.rows[i] = {1, 0};
            continue;
        }
        b.rows[i] = {out->minY, out->maxY};
        pixels += int64_t(out->maxX - out->minX + 1) * int64_t(out->maxY - out->minY + 1);
        touched |= regionMask(out->minY / kBandRows, out->maxY / kBandRows, regions);
    }
    b.sliceRegions[slice] = touched;
    return pixels;
}

// Waits for a slice whose setup another thread has started. Pieces are
// claimed in order, so every setup slice is in hand before any region is.
void waitUntilSetUp(const std::atomic<uint8_t>& setUp)
{
    for (int spins = 1; !setUp.load(std::memory_order_acquire); ++spins) {
        _mm_pause();
        if ((spins & 63) == 0) std::this_thread::yield();
    }
}

// Draws the bands of one region: every primitive in order over the region's
// rows only, so each pixel is drawn by one worker in primitive order. Slices
// with nothing in the region are passed over whole. With `setUp`, each slice
// is drawn once its setup is done, so the region starts while the last
// slices are still being set up.
void drawRegion(const RasterBatch& b, int region, int regions, const std::atomic<uint8_t>* setUp,
                PixelScratch& scratch)
{
    for (int slice = 0, slices = setupSlices(b.count); slice < slices; ++slice) {
        if (setUp) waitUntilSetUp(setUp[slice]);
        if (regions > 1 && !(b.sliceRegions[slice] >> region & 1)) continue;
        int end = std::min((slice + 1) * kSetupSlice, b.count);
        for (int i = slice * kSetupSlice; i < end; ++i) {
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
}

// Piece p of a batch: setup slice p, then region p - setupPieces.
void setupOrDraw(const void* context, int piece, PixelScratch& scratch)
{
    const BatchJob& job = *static_cast<const BatchJob*>(context);
    if (piece < job.setupPieces) {
        setupSlice(*job.batch, piece, job.regions);
        job.setUp[piece].store(1, std::memory_order_release);
        return;
    }
    drawRegion(*job.batch, piece - job.setupPieces, job.regions, job.setUp.get(), scratch);
}

// Four regions per worker, so that a worker the system holds back holds back
// little of the picture.
constexpr int regionsFor(int workers)
{
    int regions = 1;
    while (regions < 4 * workers) regions *= 2;
    return regions;
}
static_assert(regionsFor(kMaxWorkerThreads) <= kMaxRegions, "a slice's mask has a bit per region");

}  // namespace

void drawBatch(const RasterBatch& batch)
{
    if (batch.count == 0) return;
    BatchJob job;
    job.batch = &batch;
    int workers = workerCount();
    job.regions = workers == 1 ? 1 : regionsFor(workers);
    int slices = setupSlices(batch.count);
    if (workers == 1 || batch.count < kParallelSetup) {
        int64_t pixels = 0;
        for (int slice = 0; slice < slices; ++slice) pixels += setupSlice(batch, slice, job.regions);
        if (workers == 1 || pixels < kParallelPixels) {
            drawRegion(batch, 0, 1, nullptr, callerScratch());
            return;
        }
        runPieces(job.regions, setupOrDraw, &job);
        return;
    }
    job.setupPieces = slices;
    job.setUp.reset(new std::atomic<uint8_t>[size_t(slices)]());
    runPieces(slices + job.regions, setupOrDraw, &job);
}

}  // namespace sw
