// band_scheduler.h - draws batches of set-up primitives on several cores for
// the software Direct3D 9 device. The screen is cut into bands of rows;
// band b belongs to worker b mod N, and each worker walks every primitive of
// the batch in order over its own rows only. A pixel is therefore always
// drawn by one worker, in primitive order, and batches are drawn one after
// the other, so the picture is the same with any number of workers. While
// the workers draw a batch, the caller sets up the next one.
#ifndef PLATFORM_D3D9_BAND_SCHEDULER_H
#define PLATFORM_D3D9_BAND_SCHEDULER_H

#include <cstdint>

#include "rasterizer.h"

namespace sw {

struct RasterBatch {
    const uint8_t* records = nullptr;   // PrimitiveSetup records, `recordSize` bytes apart
    int recordSize = 0;
    int count = 0;
    SpanFn span = nullptr;
    const void* context = nullptr;
    int64_t pixelEstimate = 0;          // sum of bounding-box areas
};

// Starts drawing the batch after the one before it; the batch's records and
// context must stay untouched until the next drawBatch or finishBatches.
// Small batches are drawn at once on the calling thread.
void drawBatch(const RasterBatch& batch);

// Waits until every batch handed to drawBatch is drawn.
void finishBatches();

}  // namespace sw

#endif
