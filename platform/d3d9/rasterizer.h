// rasterizer.h - primitive setup and rasterisation of the software Direct3D 9
// device: turns screen-space triangles and lines into rows of covered pixels.
//
// Rules kept: pixel centres lie on integer coordinates; a triangle covers a
// pixel whose centre is inside it, and a centre exactly on an edge belongs to
// the triangle only when that edge is a top or a left edge. Vertices are
// snapped to 1/256 pixel and coverage is decided in exact integer arithmetic,
// so triangles that share an edge cover each pixel along it exactly once.
//
// Setup computes, once per primitive, its bounding rows and the planes of
// depth, q = 1/w and every varying (pre-multiplied by q); a span routine then
// evaluates the planes at the first pixel of a row and steps across it.
#ifndef PLATFORM_D3D9_RASTERIZER_H
#define PLATFORM_D3D9_RASTERIZER_H

#include <cstdint>

namespace sw {

enum CullMode { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };

// Pixels a draw may touch: [x0, x1) x [y0, y1).
struct ClipRect {
    int x0, y0, x1, y1;
};

enum PrimitiveKind : uint8_t { kPrimTriangle, kPrimLineX, kPrimLineY };

// One set-up primitive; `planes` (3 floats each: value at the origin, d/dx,
// d/dy) follow it in memory: depth, q, then the varyings.
struct PrimitiveSetup {
    PrimitiveKind kind;
    int minX, maxX, minY, maxY;                 // inclusive pixel bounds
    int64_t edgeA[3], edgeB[3], edgeC[3];       // triangle: a*x + b*y + c >= 0 inside
    int64_t edgeStepQ[3], edgeStepR[3];         // row step of each edge's x bound, as q + r / |a|
    float originX, originY;                     // where the planes are anchored
    float lineX0, lineY0, lineSlope;            // line: minor = y0 + slope*(major - x0)
    float planes[1];

    const float* plane(int i) const { return planes + 3 * i; }
};

// Bytes one PrimitiveSetup takes with `planeCount` planes, rounded to 8.
int primitiveSetupSize(int planeCount);

// Screen-space input vertex: x, y, z, q, then `varyings` floats pre-multiplied by q.
// Returns false when the triangle is culled, has no area or covers no pixel.
bool setupTriangle(const float* v0, const float* v1, const float* v2, int varyings, CullMode cull,
                   const ClipRect& clip, PrimitiveSetup* out);

// A one-pixel-wide line from v0 to v1: the pixel holding v0 is drawn, the one
// holding v1 is left out, in either direction.
bool setupLine(const float* v0, const float* v1, int varyings, const ClipRect& clip,
               PrimitiveSetup* out);

// A run of covered pixels [x0, x1] on row y.
struct Span {
    int y, x0, x1;
};

// Called with the runs of a primitive a few rows at a time, so that the
// routine prepares its per-primitive values once for all of them.
typedef void (*SpanFn)(const void* context, const PrimitiveSetup& prim, const Span* spans, int count,
                       void* scratch);

// Walks rows [rowBegin, rowEnd) of a set-up primitive and emits its spans.
void rasterizeRows(const PrimitiveSetup& prim, int rowBegin, int rowEnd, SpanFn span,
                   const void* context, void* scratch);

}  // namespace sw

#endif
