// simd.h - the SSE2 helpers the software Direct3D 9 device's pixel stages
// share: four pixels per register, each lane computed with the same
// operations in the same order as the one-pixel code, so that four-wide and
// one-wide results are the same bits. SSE2 is part of every x86-64
// processor, so no other path is needed there.
#ifndef PLATFORM_D3D9_SIMD_H
#define PLATFORM_D3D9_SIMD_H

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace sw {

// 0, 1, 2, 3: the lane offsets of a group of four pixels.
inline __m128 laneOffsets()
{
    return _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
}

// Lanes where `mask` is set take a, the others b.
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128i select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Held to [0, 1]; NaN becomes 0 (as clamp01).
inline __m128 clamp01x4(__m128 x)
{
    return _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

// floor(x) as integers for |x| < 2^31.
inline __m128i floorToInt4(__m128 x)
{
    __m128i i = _mm_cvttps_epi32(x);
    __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(i), x);
    return _mm_add_epi32(i, _mm_castps_si128(above));  // -1 where truncation went up
}

// Channel values 0..255 held in the four lanes, [0, 1] floats to bytes rounded
// to nearest as toByte does.
inline __m128i toBytes4(__m128 c)
{
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamp01x4(c), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Four pixels' channels, one integer per lane each, into A8R8G8B8; values
// below 0 become 0 and above 255 become 255 (the conversion's result for
// NaN is below 0).
inline __m128i packChannels4(__m128i b, __m128i g, __m128i r, __m128i a)
{
    // b0..b3 r0..r3 g0..g3 a0..a3, then b0 g0 b1 g1 .. r0 a0 r1 a1 .., then b0 g0 r0 a0 ..
    __m128i planes = _mm_packus_epi16(_mm_packs_epi32(b, r), _mm_packs_epi32(g, a));
    __m128i pairs = _mm_unpacklo_epi8(planes, _mm_srli_si128(planes, 8));
    return _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8));
}

// A8R8G8B8 texels: one channel (shift 0 blue .. 24 alpha) as floats.
inline __m128 channel4(__m128i texels, int shift)
{
    __m128i c = _mm_and_si128(_mm_srl_epi32(texels, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(255));
    return _mm_cvtepi32_ps(c);
}

// Blends texels as lerpTexel does, on two pixels whose channels sit in 16-bit
// lanes: (a * (256 - w) + b * w) >> 8 per channel, w from 0 to 256.
inline __m128i lerpWide(__m128i a, __m128i b, __m128i weight)
{
    __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), weight);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, inverse), _mm_mullo_epi16(b, weight)), 8);
}

// Per-pixel 16-bit weights of pixels 0, 1 (lo) or 2, 3 (hi), each spread over
// its pixel's four channels.
inline __m128i weightPairs(__m128i w)
{
    __m128i w16 = _mm_packs_epi32(w, w);           // w0 w1 w2 w3 w0 w1 w2 w3
    return _mm_unpacklo_epi16(w16, w16);           // w0 w0 w1 w1 w2 w2 w3 w3
}

inline __m128i weightsLo(__m128i w)
{
    __m128i pairs = weightPairs(w);
    return _mm_unpacklo_epi32(pairs, pairs);
}

inline __m128i weightsHi(__m128i w)
{
    __m128i pairs = weightPairs(w);
    return _mm_unpackhi_epi32(pairs, pairs);
}

// Up to four 32-bit values from or to memory that may end after `n` of them.
inline __m128i loadPartial(const void* p, int n)
{
    if (n >= 4) return _mm_loadu_si128(static_cast<const __m128i*>(p));
    uint32_t v[4] = {0, 0, 0, 0};
    std::memcpy(v, p, sizeof(uint32_t) * size_t(n));
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
}

inline void storePartial(void* p, __m128i value, int n)
{
    if (n >= 4) {
        _mm_storeu_si128(static_cast<__m128i*>(p), value);
        return;
    }
    uint32_t v[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), value);
    std::memcpy(p, v, sizeof(uint32_t) * size_t(n));
}

inline __m128 loadFloats(const float* p, int n)
{
    return _mm_castsi128_ps(loadPartial(p, n));
}

// Lanes 0 .. n-1 set (n from 0 to 4).
inline __m128i firstLanes(int n)
{
    return _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_set_epi32(3, 2, 1, 0));
}

}  // namespace sw

#endif
