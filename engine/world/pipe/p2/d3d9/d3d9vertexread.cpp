// d3d9vertexread.cpp - the element readers: one stored vertex element back
// into an engine vector, the normalised types scaled by products with their
// reciprocal constants, as the writers' inverse.
#include <cstring>

#include "plcore/gedebug.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
// Reciprocals that turn stored integers back into reals: 255 for bytes, 32767 for signed shorts,
// 65535 for unsigned shorts and 511 for the signed 10-bit fields. For example, a SHORT2N value of
// 32767 reads as about 1.0 and -32767 as about -1.0.
constexpr GeReal INV255 = 0.0039215689f;
constexpr GeReal INV32767 = 3.0518509e-05f;
constexpr GeReal INV65535 = 1.5259022e-05f;
constexpr GeReal INV511 = 0.0019569471f;

// Reads the i-th value of type T at src and widens it to GeReal. It copies with memcpy, so src
// need not be aligned for T.
template <typename T> GeReal Field(const GeUInt8 *src, int i);
} // namespace

void _gpD3D9VertexDeclarationUnInstV3d(GeUInt32 type, GeV3d *dst, const GeUInt8 *src)
{
    GECHECK(NULL != dst, );
    // Starting from zeros leaves z at 0 for the two-component types, and leaves all three
    // components at 0 for a null src or an unhandled type.
    GeReal v[3] = {0.0f, 0.0f, 0.0f};
    GEASSERT(type < D3DDECLTYPE_UNUSED);
    GEASSERT(NULL != src);
    if (src)
    {
        switch (type)
        {
        // FLOAT1 fills x alone; FLOAT4 copies only its first three floats, so w is dropped.
        case D3DDECLTYPE_FLOAT1: memcpy(v, src, 4); break;
        case D3DDECLTYPE_FLOAT2: memcpy(v, src, 8); break;
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4: memcpy(v, src, 12); break;
        // Bytes are taken in reverse, so red (src[2]) goes to x, green to y and blue to z; alpha
        // is ignored.
        case D3DDECLTYPE_D3DCOLOR: // blue, green, red, alpha in memory
            for (int i = 0; i < 3; i++)
                v[i] = src[2 - i] * INV255;
            break;
        case D3DDECLTYPE_UBYTE4:
            for (int i = 0; i < 3; i++)
                v[i] = src[i];
            break;
        case D3DDECLTYPE_UBYTE4N:
            for (int i = 0; i < 3; i++)
                v[i] = src[i] * INV255;
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_SHORT4N:
        {
            // The four-short types fill three components and skip the fourth short; only the N
            // forms are scaled.
            const int n = (type == D3DDECLTYPE_SHORT2 || type == D3DDECLTYPE_SHORT2N) ? 2 : 3;
            const GeReal k = (type == D3DDECLTYPE_SHORT2N || type == D3DDECLTYPE_SHORT4N) ? INV32767 : 1.0f;
            for (int i = 0; i < n; i++)
                v[i] = Field<GeInt16>(src, i) * k;
            break;
        }
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_USHORT4N:
            for (int i = 0; i < (type == D3DDECLTYPE_USHORT2N ? 2 : 3); i++)
                v[i] = Field<GeUInt16>(src, i) * INV65535;
            break;
        case D3DDECLTYPE_UDEC3:
        case D3DDECLTYPE_DEC3N:
        {
            GeUInt32 word;
            memcpy(&word, src, 4);
            for (int i = 0; i < 3; i++)
            {
                // Field i sits at bits 10i to 10i+9. Shifting left by 22 puts bit 9 at the sign
                // bit, and the arithmetic shift back extends it. For example, 0x1FF reads as
                // 511/511 = 1.0 and 0x3FF as -1/511.
                const GeUInt32 field = (word >> (10 * i)) & 0x3FF;
                if (type == D3DDECLTYPE_UDEC3)
                    v[i] = (GeReal)field;
                else // sign-extended from bit 9
                    v[i] = (GeReal)((GeInt32)(field << 22) >> 22) * INV511;
            }
            break;
        }
        default: break; // the half-float types read as zeros
        }
    }
    dst->x = v[0];
    dst->y = v[1];
    dst->z = v[2];
}

// Goes through the 3D reader and drops z, so the same types, the same zero results and the same
// scaling apply.
void _gpD3D9VertexDeclarationUnInstV2d(GeUInt32 type, GeV2d *dst, const GeUInt8 *src)
{
    GECHECK(NULL != dst, );
    GeV3d v;
    _gpD3D9VertexDeclarationUnInstV3d(type, &v, src);
    dst->x = v.x;
    dst->y = v.y;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
template <typename T> GeReal Field(const GeUInt8 *src, int i)
{
    T value;
    memcpy(&value, src + sizeof(T) * i, sizeof(T));
    return (GeReal)value;
}
} // namespace
