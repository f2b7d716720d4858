// primitive_assembly.h - from processed vertices to batches of screen-space
// primitives for the software Direct3D 9 device: trivial rejection and
// clipping, the perspective divide and viewport mapping, flat shading and
// point expansion (point sizes and point sprites). The band scheduler sets
// the batches up and draws them.
#ifndef PLATFORM_D3D9_PRIMITIVE_ASSEMBLY_H
#define PLATFORM_D3D9_PRIMITIVE_ASSEMBLY_H

#include <atomic>
#include <cstdint>
#include <vector>

#include "band_scheduler.h"
#include "clip.h"
#include "pixel_state.h"

namespace sw {

struct AssemblySetup {
    const float* vertices = nullptr;    // processed vertices, `stride` floats each
    const float* pointSizes = nullptr;  // per vertex, for point lists
    int stride = 4;
    int vertexCount = 0;
    bool pretransformed = false;
    float viewportX = 0, viewportY = 0, viewportWidth = 1, viewportHeight = 1;
    float minZ = 0, maxZ = 1;
    ClipRect clip = {0, 0, 0, 0};
    UserClipPlanes userPlanes;          // clip space; none for pre-transformed vertices
    CullMode cull = kCullCounterClockwise;
    bool flat = false;
    bool pointSprite = false;
    const PixelState* pixels = nullptr;
};

class PrimitiveAssembler {
public:
    // Prepares for a draw; then mapVertices must cover every vertex (its
    // calls may run side by side on disjoint ranges) before the primitives.
    void begin(const AssemblySetup& setup);
    // Classifies vertices [first, first + count) against the clip volume
    // and maps those inside to the screen.
    void mapVertices(uint32_t first, uint32_t count);
    void triangle(uint32_t a, uint32_t b, uint32_t c);
    void line(uint32_t a, uint32_t b);
    void point(uint32_t a);
    // In place of triangle() calls for a whole list (vertex numbers three by
    // three): draws it at once, the workers reading the numbers themselves,
    // when no vertex of the draw needs clipping and shading is not flat.
    // False, with nothing drawn, otherwise.
    bool triangleList(const uint32_t* v, uint32_t count);
    // Draws what is still batched.
    void end();

private:
    template <bool kUserPlanes>
    void mapRange(uint32_t first, uint32_t count);
    void toScreen(const float* clip, float* screen) const;
    // Appends a screen vertex to the pool and returns its number.
    uint32_t addScreenVertex(const float* clip);
    uint32_t addVertex(const float* screen);
    void pushTriangle(uint32_t a, uint32_t b, uint32_t c, CullMode cull);
    // Draws the batch once it is full; called after each whole primitive.
    void primitiveDone();
    void flatten(const float* provoking, float* v) const;
    void flush();
    // A batch of `count` primitives over the pool, with room for their setup.
    RasterBatch batchOf(int count);

    AssemblySetup s_;
    float guard_ = 1.0f;
    uint32_t mapped_ = 0;              // vertices of the draw at the front of the pool
    std::vector<float> pool_;          // screen vertices: the draw's, then clipped and expanded ones
    std::vector<uint32_t> outcodes_;
    std::atomic<uint32_t> outside_{0};  // every outcode of the draw's vertices, or-ed
    std::vector<PrimitiveRef> pending_;
    std::vector<uint64_t> records_;
    std::vector<RasterBatch::Rows> rows_;
    std::vector<uint64_t> sliceRegions_;
    int recordSize_ = 0;
};

}  // namespace sw

#endif
