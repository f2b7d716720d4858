// d3d9vertexskin.cpp - the skinning element writers: four weights and four
// bone indices per vertex. The normalised integer types give one weight the
// remainder of the type's maximum, so the weights a shader reads sum to 1.
#include <cstring>

#include "plcore/gedebug.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"
#include "world/pipe/p2/d3d9/d3d9vertexpack.h"

namespace
{
// 1/511 as the shader reads a DEC3N field: below it a third weight stores 0.
constexpr GeReal DEC3NSTEP = 0.0019569471f;

template <typename Body> void EachVertex(GeUInt8 *mem, const GeReal *src, GeInt32 count, GeInt32 stride,
                                         Body body);
template <typename Index> GeUInt32 WriteIndices(GeUInt32 type, GeUInt8 *mem, const GeUInt8 *indices,
                                                GeInt32 count, GeInt32 stride, Index index);
} // namespace

// Returns the element size even when mem or src is NULL, so callers can still advance their
// offsets. It returns 0 only for a type at or past D3DDECLTYPE_UNUSED. src holds four weights per
// vertex whatever the type.
GeUInt32 _gpD3D9VertexDeclarationInstWeights(GeUInt32 type, GeUInt8 *mem, const GeReal *src, GeInt32 count,
                                             GeInt32 stride)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    const GeUInt32 size = _gpD3D9VertexDeclarationGetSize(type);
    GECHECK(NULL != mem, size);
    GECHECK(NULL != src, size);
    auto &R = _gpD3D9PackRound;
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        // Copies the first one to four weights unchanged.
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) { memcpy(dst, w, size); });
        break;
    case D3DDECLTYPE_D3DCOLOR:
        // Weight 1 goes to green, weight 2 to blue and weight 3 to alpha; red takes the remainder.
        // For (0.5, 0.25, 0.25, 0): g = 64, b = 64, a = 0, so red = 127 and the bytes sum to 255.
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) {
            if (w[0] >= 1.0f)
                _gpD3D9PackBytes(dst, 0, 0, 255, 0); // blue, green, red, alpha
            else
            {
                const GeInt64 g = R(w[1] * 255.0f), b = R(w[2] * 255.0f), a = R(w[3] * 255.0f);
                _gpD3D9PackBytes(dst, b, g, 255 - g - b - a, a);
            }
        });
        break;
    case D3DDECLTYPE_UBYTE4:
        // The weights are rounded as given, with no scaling; the same holds for SHORT2, SHORT4 and
        // UDEC3.
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) {
            _gpD3D9PackBytes(dst, R(w[0]), R(w[1]), R(w[2]), R(w[3]));
        });
        break;
    case D3DDECLTYPE_SHORT2:
        EachVertex(mem, src, count, stride,
                   [&](GeUInt8 *dst, const GeReal *w) { _gpD3D9PackShorts(dst, 2, R(w[0]), R(w[1])); });
        break;
    case D3DDECLTYPE_SHORT4:
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) {
            _gpD3D9PackShorts(dst, 4, R(w[0]), R(w[1]), R(w[2]), R(w[3]));
        });
        break;
    case D3DDECLTYPE_UBYTE4N:
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) {
            // A full first weight stores 255 alone. Otherwise byte 0 is the remainder; for
            // example, (0.6, 0.2, 0.2, 0) gives 51, 51 and 0, so byte 0 is 153.
            if (w[0] >= 1.0f)
                _gpD3D9PackBytes(dst, 255, 0, 0, 0);
            else
            {
                const GeInt64 b1 = R(w[1] * 255.0f), b2 = R(w[2] * 255.0f), b3 = R(w[3] * 255.0f);
                _gpD3D9PackBytes(dst, 255 - b1 - b2 - b3, b1, b2, b3);
            }
        });
        break;
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    {
        // k is the type's maximum: 32767 signed, 65535 unsigned. Only weight 0 is read; the second
        // short is k minus it. For example, 0.25 gives 8192 and 24575.
        const GeReal k = type == D3DDECLTYPE_SHORT2N ? 32767.0f : 65535.0f;
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) {
            const GeInt64 s0 = R(w[0] * k);
            _gpD3D9PackShorts(dst, 2, s0, (GeInt64)k - s0);
        });
        break;
    }
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    {
        const GeReal k = type == D3DDECLTYPE_SHORT4N ? 32767.0f : 65535.0f;
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) {
            // Weights 1 to 3 are scaled, and the first short takes k minus their sum.
            const GeInt64 s1 = R(w[1] * k), s2 = R(w[2] * k), s3 = R(w[3] * k);
            _gpD3D9PackShorts(dst, 4, (GeInt64)k - s1 - s2 - s3, s1, s2, s3);
        });
        break;
    }
    case D3DDECLTYPE_UDEC3:
        EachVertex(mem, src, count, stride,
                   [&](GeUInt8 *dst, const GeReal *w) { _gpD3D9PackTen(dst, R(w[0]), R(w[1]), R(w[2])); });
        break;
    case D3DDECLTYPE_DEC3N:
        EachVertex(mem, src, count, stride, [&](GeUInt8 *dst, const GeReal *w) {
            // Below one step, the third weight is stored as 0. The second weight then becomes the
            // remainder of the first. For example, (0.7, 0.3, 0.001) gives 358, 153, 0.
            if (w[2] < DEC3NSTEP)
            {
                const GeInt64 x = R(w[0] * 511.0f);
                _gpD3D9PackTen(dst, x, 511 - x, 0);
            }
            else
            {
                const GeInt64 y = R(w[1] * 511.0f), z = R(w[2] * 511.0f);
                _gpD3D9PackTen(dst, 511 - y - z, y, z);
            }
        });
        break;
    default: break; // the half-float types are not written
    }
    return size;
}

GeUInt32 _gpD3D9VertexDeclarationInstIndices(GeUInt32 type, GeUInt8 *mem, const GeUInt8 *indices,
                                             GeInt32 count, GeInt32 stride)
{
    // Index bytes are written as they are.
    return WriteIndices(type, mem, indices, count, stride, [](GeUInt8 i) { return i; });
}

GeUInt32 _gpD3D9VertexDeclarationInstIndices(GeUInt32 type, GeUInt8 *mem, const GeUInt8 *indices,
                                             const GeUInt8 *remap, GeInt32 count, GeInt32 stride)
{
    // A NULL remap writes nothing but still returns the size for a valid type. Otherwise each
    // index byte selects an entry of remap, so remap needs an entry for every index value present.
    GECHECK(NULL != remap, type < D3DDECLTYPE_UNUSED ? _gpD3D9VertexDeclarationGetSize(type) : 0);
    return WriteIndices(type, mem, indices, count, stride, [remap](GeUInt8 i) { return remap[i]; });
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Calls body (destination, the vertex's four weights) for each vertex.
template <typename Body> void EachVertex(GeUInt8 *mem, const GeReal *src, GeInt32 count, GeInt32 stride,
                                         Body body)
{
    // mem advances by the caller's stride and src by four weights, so the source is tightly packed
    // while the destination may be interleaved.
    for (GeInt32 i = 0; i < count; i++, mem += stride, src += 4)
        body(mem, src);
}

template <typename Index> GeUInt32 WriteIndices(GeUInt32 type, GeUInt8 *mem, const GeUInt8 *indices,
                                                GeInt32 count, GeInt32 stride, Index index)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    const GeUInt32 size = _gpD3D9VertexDeclarationGetSize(type);
    GECHECK(NULL != mem, size);
    GECHECK(NULL != indices, size);
    // Calls store (destination, i0, i1, i2, i3) for each vertex.
    auto each = [&](auto store) {
        // Four index bytes per vertex are always consumed, even by types that store fewer.
        for (GeInt32 i = 0; i < count; i++, mem += stride, indices += 4)
            store(mem, index(indices[0]), index(indices[1]), index(indices[2]), index(indices[3]));
    };
    switch (type)
    {
    case D3DDECLTYPE_D3DCOLOR: // red i0, green i1, blue i2, alpha i3
        // PackBytes takes memory order blue, green, red, alpha. Passing i2, i1, i0, i3 therefore
        // puts i0 in red, as the comment states.
        each([](GeUInt8 *d, GeUInt8 a, GeUInt8 b, GeUInt8 c, GeUInt8 e) { _gpD3D9PackBytes(d, c, b, a, e); });
        break;
    case D3DDECLTYPE_UBYTE4:
        each([](GeUInt8 *d, GeUInt8 a, GeUInt8 b, GeUInt8 c, GeUInt8 e) { _gpD3D9PackBytes(d, a, b, c, e); });
        break;
    case D3DDECLTYPE_SHORT2:
        // Only the first two indices are kept.
        each([](GeUInt8 *d, GeUInt8 a, GeUInt8 b, GeUInt8, GeUInt8) { _gpD3D9PackShorts(d, 2, a, b); });
        break;
    case D3DDECLTYPE_SHORT4:
        each([](GeUInt8 *d, GeUInt8 a, GeUInt8 b, GeUInt8 c, GeUInt8 e) { _gpD3D9PackShorts(d, 4, a, b, c, e); });
        break;
    default: break; // no other type holds indices
    }
    return size;
}
} // namespace
