// band_scheduler.h - draws batches of set-up primitives on several cores for
// the software Direct3D 9 device. The screen is cut into bands of rows;
// band b belongs to worker b mod N, and each worker walks every primitive of
// the batch in order over its own rows only. A pixel is therefore always
// drawn by one worker, in primitive order, and the picture is the same with
// any number of workers. The workers are a small persistent pool; small
// batches are drawn on the calling thread.
#ifndef PLATFORM_D3D9_BAND_SCHEDULER_H
#define PLATFORM_D3D9_BAND_SCHEDULER_H

#include <cstddef>
#include <cstdint>

#include "rasterizer.h"

namespace sw {

struct PixelScratch;

struct RasterBatch {
    const uint8_t* records = nullptr;   // PrimitiveSetup records, `recordSize` bytes apart
    int recordSize = 0;
    int count = 0;
    SpanFn span = nullptr;
    const void* context = nullptr;
    int64_t pixelEstimate = 0;          // sum of bounding-box areas
};

// Draws the batch; returns when every worker is done with it.
void drawBatch(const RasterBatch& batch);

// Workers used for large batches (the caller counts as one). Reads
// PILOTUMBO_D3D9_THREADS the first time (default: the processor count).
int rasterThreadCount();

// Forces the worker count (1 = draw on the calling thread only); for tests
// and benchmarks that compare results across counts.
void setRasterThreadCount(int count);

// The calling thread's span scratch.
PixelScratch& callerScratch();

}  // namespace sw

#endif
