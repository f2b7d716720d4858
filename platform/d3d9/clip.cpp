// clip.cpp - homogeneous clipping (see clip.h).
#include "clip.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace sw {

namespace {

// Signed distance to plane p (>= 0 inside): the frustum's, then the user's.
inline float distance(int p, const float* v, float guard, const UserClipPlanes& user)
{
    switch (p) {
    case 0: return v[2];                        // near
    case 1: return v[3] - v[2];                 // far
    case 2: return v[0] + guard * v[3];         // left
    case 3: return guard * v[3] - v[0];         // right
    case 4: return v[1] + guard * v[3];         // bottom
    case 5: return guard * v[3] - v[1];         // top
    case 6: return v[3] - 1e-6f;                // behind the eye
    default: {
        const float* q = user.plane[p - kFrustumPlanes];
        return q[0] * v[0] + q[1] * v[1] + q[2] * v[2] + q[3] * v[3];
    }
    }
}

inline void lerpVertex(const float* a, const float* b, float t, int stride, float* out)
{
    for (int i = 0; i < stride; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

uint32_t outcode(const float* v, float guard)
{
    const __m128 p = _mm_loadu_ps(v);  // x, y, z, w
    // |c| < infinity fails for infinities and NaN.
    const __m128 finite = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), p), _mm_set1_ps(INFINITY));
    if (_mm_movemask_ps(finite) != 0xF) return kNotFinite | ((1u << kFrustumPlanes) - 1);
    // The distances of distance() as differences a - b, lane for lane the
    // same bits (x + g w is x - (-g w) exactly): near, far, left, right in
    // the first register, bottom, top, behind the eye in the second.
    const float gw = guard * v[3];
    const __m128 a0 = _mm_setr_ps(v[2], v[3], v[0], gw), b0 = _mm_setr_ps(0.0f, v[2], -gw, v[0]);
    const __m128 a1 = _mm_setr_ps(v[1], gw, v[3], 0.0f), b1 = _mm_setr_ps(-gw, v[1], 1e-6f, 0.0f);
    const __m128 zero = _mm_setzero_ps();
    int inside = _mm_movemask_ps(_mm_cmpge_ps(_mm_sub_ps(a0, b0), zero)) |
                 (_mm_movemask_ps(_mm_cmpge_ps(_mm_sub_ps(a1, b1), zero)) << 4);
    return uint32_t(~inside) & ((1u << kFrustumPlanes) - 1);
}

uint32_t userOutcode(const float* v, const UserClipPlanes& planes)
{
    uint32_t code = 0;
    for (int k = 0; k < planes.count; ++k)
        if (!(distance(kFrustumPlanes + k, v, 0.0f, planes) >= 0.0f)) code |= 1u << (kFrustumPlanes + k);
    return code;
}

bool insideFrustum(const float* v)
{
    return v[2] >= 0.0f && v[2] <= v[3] && v[0] >= -v[3] && v[0] <= v[3] && v[1] >= -v[3] &&
           v[1] <= v[3] && v[3] > 0.0f;
}

int clipPolygon(const float* const* poly, int n, int stride, float guard, const UserClipPlanes& user, float* out)
{
    float bufA[kMaxClippedVertices * kVertexFloats], bufB[kMaxClippedVertices * kVertexFloats];
    float* src = bufA;
    float* dst = bufB;
    for (int i = 0; i < n; ++i) std::memcpy(src + i * stride, poly[i], sizeof(float) * size_t(stride));
    const int planes = kFrustumPlanes + user.count;
    for (int p = 0; p < planes && n > 0; ++p) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const float* a = src + i * stride;
            const float* b = src + ((i + 1) % n) * stride;
            float da = distance(p, a, guard, user), db = distance(p, b, guard, user);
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

bool clipSegment(const float* a, const float* b, int stride, float guard, const UserClipPlanes& user, float* outA,
                 float* outB)
{
    float t0 = 0.0f, t1 = 1.0f;
    const int planes = kFrustumPlanes + user.count;
    for (int p = 0; p < planes; ++p) {
        float da = distance(p, a, guard, user), db = distance(p, b, guard, user);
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
