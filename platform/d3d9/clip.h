// clip.h - clipping in homogeneous space for the software Direct3D 9 device:
// against the near (z >= 0) and far (z <= w) planes, and against the sides
// of a guard band wider than the viewport, so that only primitives reaching
// far outside the screen are cut; the rasteriser's bounds trim the rest.
// Every float of a vertex (position and varyings) is interpolated.
#ifndef PLATFORM_D3D9_CLIP_H
#define PLATFORM_D3D9_CLIP_H

#include <cstdint>

#include "raster_types.h"

namespace sw {

constexpr int kClipPlanes = 7;
constexpr int kMaxClippedVertices = 3 + kClipPlanes;

// Set with every plane bit for a position with a NaN or infinite
// coordinate: the primitives using it are dropped.
constexpr uint32_t kNotFinite = 1u << 31;

// Bit per plane a clip-space position lies outside of (0: inside all).
uint32_t outcode(const float* v, float guard);

// True when the position lies inside the view volume proper (no guard band).
bool insideFrustum(const float* v);

// Clips the polygon of n vertices (`stride` floats each) in `poly`; writes the
// result to `out` (room for kMaxClippedVertices) and returns its count
// (0 when nothing is left).
int clipPolygon(const float* const* poly, int n, int stride, float guard, float* out);

// Clips a segment; returns false when nothing is left.
bool clipSegment(const float* a, const float* b, int stride, float guard, float* outA, float* outB);

}  // namespace sw

#endif
