// clip.h - clipping in homogeneous space for the software Direct3D 9 device:
// against the near (z >= 0) and far (z <= w) planes, against the sides of a
// guard band wider than the viewport, so that only primitives reaching far
// outside the screen are cut (the rasteriser's bounds trim the rest), and
// against the user clip planes a draw enables. Every float of a vertex
// (position and varyings) is interpolated.
#ifndef PLATFORM_D3D9_CLIP_H
#define PLATFORM_D3D9_CLIP_H

#include <cstdint>

#include "raster_types.h"

namespace sw {

constexpr int kFrustumPlanes = 7;
constexpr int kUserClipPlanes = 6;
constexpr int kMaxClippedVertices = 3 + kFrustumPlanes + kUserClipPlanes;

// The user clip planes a draw applies, in clip space: a position v lies
// inside plane k when plane[k] . v >= 0. Count 0 for draws without any.
struct UserClipPlanes {
    int count = 0;
    float plane[kUserClipPlanes][4] = {};
};

// Set with every plane bit for a position with a NaN or infinite
// coordinate: the primitives using it are dropped.
constexpr uint32_t kNotFinite = 1u << 31;

// Bit per frustum plane a clip-space position lies outside of (0: inside all).
uint32_t outcode(const float* v, float guard);

// Bit kFrustumPlanes + k per user plane k the position lies outside of.
uint32_t userOutcode(const float* v, const UserClipPlanes& planes);

// True when the position lies inside the view volume proper (no guard band).
bool insideFrustum(const float* v);

// Clips the polygon of n vertices (`stride` floats each) in `poly` by the
// frustum and the user planes; writes the result to `out` (room for
// kMaxClippedVertices) and returns its count (0 when nothing is left).
int clipPolygon(const float* const* poly, int n, int stride, float guard, const UserClipPlanes& user, float* out);

// Clips a segment; returns false when nothing is left.
bool clipSegment(const float* a, const float* b, int stride, float guard, const UserClipPlanes& user, float* outA,
                 float* outB);

}  // namespace sw

#endif
