// d3d9vertexdeclaration.cpp - the declaration-type size table and the element
// writers. Every writer reduces its source to up to three components already
// multiplied by the type's scale, then stores them by the type; the type is
// chosen once per call and each type runs its own loop.
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

#include <cstring>

#include "plcore/gedebug.h"
#include "world/baworld.h"
#include "world/pipe/p2/d3d9/d3d9vertexpack.h"

namespace
{
// Byte size of one element of each Direct3D 9 declaration type, indexed by D3DDECLTYPE up to
// FLOAT16_4; D3DDECLTYPE_UNUSED marks the end of a declaration.
const GeUInt32 declTypeSizes[D3DDECLTYPE_UNUSED] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};

// The factor a component is multiplied by before it is stored.
GeReal TypeScale(GeUInt32 type);
template <GeUInt32 Type> void Store(GeUInt8 *dst, const GeReal c[3]);
template <typename Source> void WriteAll(GeUInt32 type, GeUInt8 *mem, GeInt32 count, GeInt32 stride,
                                         Source source);
} // namespace

// An out-of-range type gives 0.
GeUInt32 _gpD3D9VertexDeclarationGetSize(GeUInt32 type)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    return declTypeSizes[type];
}

// Sums sizes up to the terminating element whose type is UNUSED or above, over every element
// whatever its stream. Example: a FLOAT3 position, a D3DCOLOR colour and FLOAT2 texture
// coordinates give 12 + 4 + 8 = 24.
GeUInt32 _gpD3D9VertexDeclarationGetStride(const D3DVERTEXELEMENT9 *vertexDeclaration)
{
    GECHECK(vertexDeclaration != NULL, 0);
    GeUInt32 stride = 0;
    for (; vertexDeclaration->Type < D3DDECLTYPE_UNUSED; vertexDeclaration++)
        stride += declTypeSizes[vertexDeclaration->Type];
    return stride;
}

// Each writer returns the size of one element so callers can advance to the next element's offset.
// With NULL memory or source it writes nothing but still returns that size, and a count of 0 or
// less writes nothing. A tightly packed FLOAT3 array is copied in one block.
GeUInt32 _gpD3D9VertexDeclarationInstV3d(GeUInt32 type, GeUInt8 *mem, const GeV3d *src, GeInt32 count,
                                         GeInt32 stride)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    GECHECK(NULL != mem, declTypeSizes[type]);
    GECHECK(NULL != src, declTypeSizes[type]);
    if (type == D3DDECLTYPE_FLOAT3 && stride == 12 && count > 0)
    {
        memcpy(mem, src, (size_t)count * 12);
        return 12;
    }
    const GeReal k = TypeScale(type);
    WriteAll(type, mem, count, stride, [&](GeInt32 i, GeReal c[3]) {
        c[0] = src[i].x * k;
        c[1] = src[i].y * k;
        c[2] = src[i].z * k;
    });
    return declTypeSizes[type];
}

GeUInt32 _gpD3D9VertexDeclarationInstV3dComp(GeUInt32 type, GeUInt8 *mem, const GpVertexNormal *src,
                                             GeInt32 count, GeInt32 stride)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    GECHECK(NULL != mem, declTypeSizes[type]);
    GECHECK(NULL != src, declTypeSizes[type]);
    // Compressed normal components are divided by 128 before the type's scale is applied: for
    // SHORT4N, 64 becomes 0.5 and then 16383.5 before rounding.
    const GeReal k = TypeScale(type) * (1.0f / 128.0f);
    WriteAll(type, mem, count, stride, [&](GeInt32 i, GeReal c[3]) {
        c[0] = src[i].x * k;
        c[1] = src[i].y * k;
        c[2] = src[i].z * k;
    });
    return declTypeSizes[type];
}

GeUInt32 _gpD3D9VertexDeclarationInstV3dMorph(GeUInt32 type, GeUInt8 *mem, const GeV3d *src1,
                                              const GeV3d *src2, GeReal scale, GeInt32 count,
                                              GeInt32 stride)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    GECHECK(NULL != mem, declTypeSizes[type]);
    GECHECK(NULL != src1, declTypeSizes[type]);
    GECHECK(NULL != src2, declTypeSizes[type]);
    const GeReal k = TypeScale(type);
    // When the type's scale is 1, this computes src1 + (src2 - src1) * scale, so a scale of 0
    // gives src1 and a scale of 1 gives src2. Otherwise the type's scale is folded into two
    // weights: scale 0.25 with SHORT4N gives a = 0.75 * 32767 = 24575.25 and b = 8191.75.
    if (k == 1.0f)
        WriteAll(type, mem, count, stride, [&](GeInt32 i, GeReal c[3]) {
            c[0] = src1[i].x + (src2[i].x - src1[i].x) * scale;
            c[1] = src1[i].y + (src2[i].y - src1[i].y) * scale;
            c[2] = src1[i].z + (src2[i].z - src1[i].z) * scale;
        });
    else
    {
        const GeReal a = (1.0f - scale) * k, b = scale * k;
        WriteAll(type, mem, count, stride, [&](GeInt32 i, GeReal c[3]) {
            c[0] = src1[i].x * a + src2[i].x * b;
            c[1] = src1[i].y * a + src2[i].y * b;
            c[2] = src1[i].z * a + src2[i].z * b;
        });
    }
    return declTypeSizes[type];
}

GeUInt32 _gpD3D9VertexDeclarationInstV2d(GeUInt32 type, GeUInt8 *mem, const GeV2d *src, GeInt32 count,
                                         GeInt32 stride)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    GECHECK(NULL != mem, declTypeSizes[type]);
    GECHECK(NULL != src, declTypeSizes[type]);
    if (type == D3DDECLTYPE_FLOAT2 && stride == 8 && count > 0)
    {
        memcpy(mem, src, (size_t)count * 8);
        return 8;
    }
    const GeReal k = TypeScale(type);
    WriteAll(type, mem, count, stride, [&](GeInt32 i, GeReal c[3]) {
        c[0] = src[i].x * k;
        c[1] = src[i].y * k;
        // Three- and four-component types store this third component as 0.
        c[2] = 0.0f;
    });
    return declTypeSizes[type];
}

// Writes each colour as an ARGB word and returns TRUE when any vertex's alpha is below 255. ANDing
// all the alphas keeps 0xFF only if every one is 255; for example, 255 and 128 leave 0x80. No
// vertices gives FALSE.
BOOL _gpD3D9VertexDeclarationInstColor(GeUInt8 *mem, const GeRGBA *srcColor, GeInt32 count, GeInt32 stride)
{
    GECHECK(NULL != mem, FALSE);
    GECHECK(NULL != srcColor, FALSE);
    GeUInt32 alphas = 0xFF;
    for (GeInt32 i = 0; i < count; i++, mem += stride)
    {
        const GeRGBA &c = srcColor[i];
        const GeUInt32 word = (GeUInt32)c.alpha << 24 | (GeUInt32)c.red << 16 | (GeUInt32)c.green << 8 | c.blue;
        memcpy(mem, &word, 4);
        alphas &= c.alpha;
    }
    return count > 0 && alphas != 0xFF;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
// Normalized types are scaled to their integer range, so 0.5 as UBYTE4N becomes 127.5 before
// rounding. The float and unnormalized integer types keep a scale of 1.
GeReal TypeScale(GeUInt32 type)
{
    switch (type)
    {
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4N: return 255.0f;
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N: return 32767.0f;
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N: return 65535.0f;
    case D3DDECLTYPE_DEC3N: return 511.0f;
    default: return 1.0f;
    }
}

// Type is a template constant, so each instantiation keeps only its own case. Where a fourth
// component is stored it means one in the type's units: 1.0 for FLOAT4, 255 for UBYTE4N and
// D3DCOLOR, 32767 for SHORT4N, 65535 for USHORT4N and 1 for UBYTE4 and SHORT4.
template <GeUInt32 Type> void Store(GeUInt8 *dst, const GeReal c[3])
{
    auto &R = _gpD3D9PackRound;
    auto &Bytes = _gpD3D9PackBytes;
    auto &Shorts = _gpD3D9PackShorts;
    auto &Ten = _gpD3D9PackTen;
    switch (Type)
    {
    case D3DDECLTYPE_FLOAT1: memcpy(dst, c, 4); break;
    case D3DDECLTYPE_FLOAT2: memcpy(dst, c, 8); break;
    case D3DDECLTYPE_FLOAT3: memcpy(dst, c, 12); break;
    case D3DDECLTYPE_FLOAT4:
    {
        const GeReal v[4] = {c[0], c[1], c[2], 1.0f};
        memcpy(dst, v, 16);
        break;
    }
    case D3DDECLTYPE_D3DCOLOR: Bytes(dst, R(c[2]), R(c[1]), R(c[0]), 255); break; // blue, green, red, alpha
    case D3DDECLTYPE_UBYTE4: Bytes(dst, R(c[0]), R(c[1]), R(c[2]), 1); break;
    case D3DDECLTYPE_UBYTE4N: Bytes(dst, R(c[0]), R(c[1]), R(c[2]), 255); break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    // The two-component short types store only x and y; the last two arguments are not written for
    // a count of 2.
    case D3DDECLTYPE_USHORT2N: Shorts(dst, 2, R(c[0]), R(c[1]), 0, 0); break;
    case D3DDECLTYPE_SHORT4: Shorts(dst, 4, R(c[0]), R(c[1]), R(c[2]), 1); break;
    case D3DDECLTYPE_SHORT4N: Shorts(dst, 4, R(c[0]), R(c[1]), R(c[2]), 32767); break;
    case D3DDECLTYPE_USHORT4N: Shorts(dst, 4, R(c[0]), R(c[1]), R(c[2]), 65535); break;
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: Ten(dst, R(c[0]), R(c[1]), R(c[2])); break;
    default: break; // the half-float types are not written
    }
}

// Fills one element per vertex, stepping by stride, so the element lands at the same offset in
// each interleaved vertex.
template <GeUInt32 Type, typename Source>
void WriteLoop(GeUInt8 *mem, GeInt32 count, GeInt32 stride, Source &source)
{
    GeReal c[3];
    for (GeInt32 i = 0; i < count; i++, mem += stride)
    {
        source(i, c);
        Store<Type>(mem, c);
    }
}

template <typename Source> void WriteAll(GeUInt32 type, GeUInt8 *mem, GeInt32 count, GeInt32 stride,
                                         Source source)
{
    // The runtime type picks one compiled loop per call. The half-float types and any other value
    // fall to the default case and write nothing.
    switch (type)
    {
#define CASE(T)                                                                \
    case T: WriteLoop<T>(mem, count, stride, source); break;
        CASE(D3DDECLTYPE_FLOAT1) CASE(D3DDECLTYPE_FLOAT2) CASE(D3DDECLTYPE_FLOAT3) CASE(D3DDECLTYPE_FLOAT4)
        CASE(D3DDECLTYPE_D3DCOLOR) CASE(D3DDECLTYPE_UBYTE4) CASE(D3DDECLTYPE_SHORT2) CASE(D3DDECLTYPE_SHORT4)
        CASE(D3DDECLTYPE_UBYTE4N) CASE(D3DDECLTYPE_SHORT2N) CASE(D3DDECLTYPE_SHORT4N)
        CASE(D3DDECLTYPE_USHORT2N) CASE(D3DDECLTYPE_USHORT4N) CASE(D3DDECLTYPE_UDEC3)
        CASE(D3DDECLTYPE_DEC3N)
#undef CASE
    default: break;
    }
}
} // namespace
