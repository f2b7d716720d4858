// band_scheduler.h - sets up and draws batches of primitives on several
// cores for the software Direct3D 9 device. First the workers set up the
// batch in small slices, whoever comes taking the next (each primitive into
// its own slot, so the order stays the primitives' order). Then the screen's
// bands of rows are dealt into regions (band b into region b mod R); a worker
// takes the next region and walks every primitive in order over that
// region's rows only, each slice once it is set up. A pixel is therefore always drawn by one worker, in
// primitive order, and the picture is the same with any number of workers
// and whichever worker draws what. Small batches stay on the calling thread.
#ifndef PLATFORM_D3D9_BAND_SCHEDULER_H
#define PLATFORM_D3D9_BAND_SCHEDULER_H

#include <cstdint>

#include "rasterizer.h"

namespace sw {

// A triangle or line waiting for setup: screen vertices by number.
struct PrimitiveRef {
    uint32_t v[3];
    uint8_t line;           // 1: a line from v[0] to v[1]
    uint8_t cull;           // CullMode for triangles
};

// Primitives set up per claim; a batch keeps, per slice of this many
// primitives, which regions of the screen they touch.
constexpr int kSetupSlice = 64;

inline int setupSlices(int count)
{
    return (count + kSetupSlice - 1) / kSetupSlice;
}

struct RasterBatch {
    const float* vertices = nullptr;    // screen vertices, `stride` floats each
    int stride = 4;
    const PrimitiveRef* primitives = nullptr;
    // In place of `primitives`: triangle i is vertices triangles[3i .. 3i + 2],
    // culled by `cull` (a triangle list none of whose vertices needs clipping).
    const uint32_t* triangles = nullptr;
    uint8_t cull = 0;
    int count = 0;
    uint8_t* records = nullptr;         // room for `count` PrimitiveSetup slots
    int recordSize = 0;
    // Room for `count` row ranges: the workers scan these small entries, not
    // the records, to find the primitives on their rows.
    struct Rows {
        int32_t first, last;            // first > last: nothing to draw
    }* rows = nullptr;
    // Room for setupSlices(count) entries: bit r set when a primitive of the
    // slice has rows in region r, so that a region skips whole slices.
    uint64_t* sliceRegions = nullptr;
    ClipRect clip = {0, 0, 0, 0};
    SpanFn span = nullptr;
    const void* context = nullptr;
};

// Sets up and draws the batch; returns when it is drawn.
void drawBatch(const RasterBatch& batch);

}  // namespace sw

#endif
