// primitive_assembly.h - from processed vertices to set-up primitives for the
// software Direct3D 9 device: clipping, the perspective divide and viewport
// mapping, flat shading, point expansion (point sizes and point sprites),
// then triangle or line setup into batches that the band scheduler draws.
#ifndef PLATFORM_D3D9_PRIMITIVE_ASSEMBLY_H
#define PLATFORM_D3D9_PRIMITIVE_ASSEMBLY_H

#include <cstdint>
#include <vector>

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
    CullMode cull = kCullCounterClockwise;
    bool flat = false;
    bool pointSprite = false;
    const PixelState* pixels = nullptr;
};

class PrimitiveAssembler {
public:
    // Maps every vertex to the screen once; call before the primitives.
    void begin(const AssemblySetup& setup);
    void triangle(uint32_t a, uint32_t b, uint32_t c);
    void line(uint32_t a, uint32_t b);
    void point(uint32_t a);
    // Draws what is still batched.
    void end();

private:
    void toScreen(const float* clip, float* screen) const;
    void emitTriangle(const float* a, const float* b, const float* c, CullMode cull);
    void flatten(const float* provoking, float* v) const;
    PrimitiveSetup* reserve();
    void flush();

    AssemblySetup s_;
    float guard_ = 1.0f;
    int screenStride_ = 4;
    std::vector<float> screen_;
    std::vector<uint32_t> outcodes_;
    std::vector<uint64_t> records_[2];  // one filled while the workers draw the other
    int current_ = 0;
    int recordSize_ = 0;
    int count_ = 0;
    int64_t pixels_ = 0;
};

}  // namespace sw

#endif
