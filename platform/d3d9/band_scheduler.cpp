// band_scheduler.cpp - band split of batches over the worker pool (see
// band_scheduler.h).
#include "band_scheduler.h"

#include "pixel_state.h"
#include "worker_pool.h"

namespace sw {

namespace {

constexpr int kBandRows = 8;
// Below this many pixels a batch is cheaper to draw than to hand out.
constexpr int64_t kParallelPixels = 8192;

// The batch the workers are drawing (drawBatch copies it here, as the
// caller's own copy goes away).
RasterBatch inFlight;

void drawRows(const void* context, int worker, int workers, PixelScratch& scratch)
{
    const RasterBatch& batch = *static_cast<const RasterBatch*>(context);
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

}  // namespace

void drawBatch(const RasterBatch& batch)
{
    if (batch.count == 0) return;
    waitJob();
    if (batch.pixelEstimate < kParallelPixels || workerCount() == 1) {
        drawRows(&batch, 0, 1, callerScratch());
        return;
    }
    inFlight = batch;
    startJob(drawRows, &inFlight);
}

void finishBatches()
{
    waitJob();
}

}  // namespace sw
