// Primitive assembly: clipped primitives keep their own vertices when a
// large draw is handed to the rasteriser in several batches.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "../../../platform/d3d9/primitive_assembly.h"

namespace {

constexpr int kSize = 64;

std::atomic<long> gCovered{0};

void countSpan(const void*, const sw::PrimitiveSetup&, const sw::Span* spans, int count, void*)
{
    for (int k = 0; k < count; ++k) gCovered += spans[k].x1 - spans[k].x0 + 1;
}

// Clip-space vertices (x, y, z, w): an off-screen triangle drawn as is, an
// off-screen one and a central one that each cross the near plane and are
// cut into quads (two triangles each).
const float kVertices[] = {
    -1.5f, 0.0f, 0.5f, 1.0f,  -1.4f, 0.0f, 0.5f, 1.0f,  -1.5f, 0.1f, 0.5f, 1.0f,
    -1.5f, 0.0f, 0.5f, 1.0f,  -1.4f, 0.0f, 0.5f, 1.0f,  -1.5f, 0.1f, -0.5f, 1.0f,
    -0.5f, -0.5f, 0.5f, 1.0f, 0.5f, -0.5f, 0.5f, 1.0f,  0.0f, 0.5f, -0.5f, 1.0f,
};

// Pixels covered by: `before` off-screen quads, the central quad, `after` more.
long coverage(int before, int after)
{
    sw::PixelState pixels;
    pixels.span = countSpan;
    sw::AssemblySetup setup;
    setup.vertices = kVertices;
    setup.vertexCount = 9;
    setup.viewportWidth = setup.viewportHeight = float(kSize);
    setup.clip = {0, 0, kSize, kSize};
    setup.cull = sw::kCullNone;
    setup.pixels = &pixels;
    sw::PrimitiveAssembler assembler;
    gCovered = 0;
    assembler.begin(setup);
    assembler.mapVertices(0, 9);
    assembler.triangle(0, 1, 2);
    for (int i = 0; i < before; ++i) assembler.triangle(3, 4, 5);
    assembler.triangle(6, 7, 8);
    for (int i = 0; i < after; ++i) assembler.triangle(3, 4, 5);
    assembler.end();
    return gCovered;
}

TEST(PrimitiveAssembly, ClippedTriangleSplitAcrossABatchBoundaryDrawsWhole)
{
    long alone = coverage(0, 0);
    ASSERT_GT(alone, 0);
    // One plain triangle and 32767 quads leave the central quad's first half
    // as the batch's last primitive; the quads after it reuse the pool.
    EXPECT_EQ(coverage(32767, 40000), alone);
}

}  // namespace
