// d3d9vertexpack.h - the integer packing shared by the element writers:
// rounding to nearest with halves to even, and storing the low bits of the
// result into 8-bit, 16-bit and 10-bit fields without clamping.
#ifndef D3D9VERTEXPACK_H
#define D3D9VERTEXPACK_H

#include <cmath>
#include <cstring>

#include "plcore/getypes.h"

// Nearest integer, halves to even; the caller keeps the bits it stores.
inline GeInt64 _gpD3D9PackRound(GeReal v)
{
    return (GeInt64)std::nearbyint((double)v);
}

inline void _gpD3D9PackBytes(GeUInt8 *dst, GeInt64 a, GeInt64 b, GeInt64 c, GeInt64 d)
{
    dst[0] = (GeUInt8)a;
    dst[1] = (GeUInt8)b;
    dst[2] = (GeUInt8)c;
    dst[3] = (GeUInt8)d;
}

// Stores n (2 or 4) 16-bit values.
inline void _gpD3D9PackShorts(GeUInt8 *dst, int n, GeInt64 a, GeInt64 b, GeInt64 c = 0, GeInt64 d = 0)
{
    const GeUInt16 v[4] = {(GeUInt16)a, (GeUInt16)b, (GeUInt16)c, (GeUInt16)d};
    memcpy(dst, v, (size_t)n * 2);
}

// x in bits 0-9, y in 10-19, z in 20-29.
inline void _gpD3D9PackTen(GeUInt8 *dst, GeInt64 x, GeInt64 y, GeInt64 z)
{
    const GeUInt32 word = ((GeUInt32)x & 0x3FF) | ((GeUInt32)y & 0x3FF) << 10 | ((GeUInt32)z & 0x3FF) << 20;
    memcpy(dst, &word, 4);
}

#endif
