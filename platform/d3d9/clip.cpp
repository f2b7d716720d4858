// clip.cpp - homogeneous clipping (see clip.h).
#include "clip.h"

#include <cmath>
#include <cstring>

namespace sw {

namespace {

// Signed distance to plane p (>= 0 inside).
inline float distance(int p, const float* v, float guard)
{
    switch (p) {
    case 0: return v[2];                        // near
    case 1: return v[3] - v[2];                 // far
    case 2: return v[0] + guard * v[3];         // left
    case 3: return guard * v[3] - v[0];         // right
    case 4: return v[1] + guard * v[3];         // bottom
    case 5: return guard * v[3] - v[1];         // top
    default: return v[3] - 1e-6f;               // behind the eye
    }
}

inline void lerpVertex(const float* a, const float* b, float t, int stride, float* out)
{
    for (int i = 0; i < stride; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

uint32_t outcode(const float* v, float guard)
{
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(v[3]))
        return kNotFinite | ((1u << kClipPlanes) - 1);
    uint32_t code = 0;
    for (int p = 0; p < kClipPlanes; ++p)
        if (!(distance(p, v, guard) >= 0.0f)) code |= 1u << p;
    return code;
}

bool insideFrustum(const float* v)
{
    return v[2] >= 0.0f && v[2] <= v[3] && v[0] >= -v[3] && v[0] <= v[3] && v[1] >= -v[3] &&
           v[1] <= v[3] && v[3] > 0.0f;
}

int clipPolygon(const float* const* poly, int n, int stride, float guard, float* out)
{
    float bufA[kMaxClippedVertices * kVertexFloats], bufB[kMaxClippedVertices * kVertexFloats];
    float* src = bufA;
    float* dst = bufB;
    for (int i = 0; i < n; ++i) std::memcpy(src + i * stride, poly[i], sizeof(float) * size_t(stride));
    for (int p = 0; p < kClipPlanes && n > 0; ++p) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const float* a = src + i * stride;
            const float* b = src + ((i + 1) % n) * stride;
            float da = distance(p, a, guard), db = distance(p, b, guard);
            bool ina = da >= 0.0f, inb = db >= 0.0f;
            if (ina && m < kMaxClippedVertices) std::memcpy(dst + (m++) * stride, a, sizeof(float) * size_t(stride));
            if (ina != inb && m < kMaxClippedVertices) {
                // Interpolate from the inside vertex so both triangles sharing
                // a clipped edge get the same new vertex.
                if (ina)
                    lerpVertex(a, b, da / (da - db), stride, dst + (m++) * stride);
                else
                    lerpVertex(b, a, db / (db - da), stride, dst + (m++) * stride);
            }
        }
        n = m;
        float* t = src;
        src = dst;
        dst = t;
    }
    std::memcpy(out, src, sizeof(float) * size_t(n * stride));
    return n < 3 ? 0 : n;
}

bool clipSegment(const float* a, const float* b, int stride, float guard, float* outA, float* outB)
{
    float t0 = 0.0f, t1 = 1.0f;
    for (int p = 0; p < kClipPlanes; ++p) {
        float da = distance(p, a, guard), db = distance(p, b, guard);
        if (da < 0.0f && db < 0.0f) return false;
        if (da < 0.0f) {
            float t = da / (da - db);
            if (t > t0) t0 = t;
        } else if (db < 0.0f) {
            float t = da / (da - db);
            if (t < t1) t1 = t;
        }
    }
    if (t0 >= t1) return false;
    lerpVertex(a, b, t0, stride, outA);
    lerpVertex(a, b, t1, stride, outB);
    return true;
}

}  // namespace sw
