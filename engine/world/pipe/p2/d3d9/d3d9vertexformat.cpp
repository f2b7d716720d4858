// d3d9vertexformat.cpp - compact vertex formats: the range of an array of
// vectors and the smallest declaration type the device reads that holds it.
// 4-byte types come first: DEC3N before the 16-bit quadruples for 3D
// vectors, the 16-bit pairs before DEC3N for texture coordinates.
#include "driver/d3d9/d3d9cache.h"
#include "plcore/gedebug.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
template <typename Vector, int N> void MinMax(const Vector *src, GeInt32 numElements, Vector *min, Vector *max);
GeReal &Axis(GeV3d &v, int i);
GeReal &Axis(GeV2d &v, int i);
BOOL DeviceReads(DWORD declTypeCap);
} // namespace

void _gpD3D9GetMinMaxValuesV3d(const GeV3d *src, GeInt32 numElements, GeV3d *min, GeV3d *max)
{
    MinMax<GeV3d, 3>(src, numElements, min, max);
}

void _gpD3D9GetMinMaxValuesV2d(const GeV2d *src, GeInt32 numElements, GeV2d *min, GeV2d *max)
{
    MinMax<GeV2d, 2>(src, numElements, min, max);
}

GeUInt32 _gpD3D9FindFormatV3d(const GeV3d *src, GeInt32 numElements)
{
    GECHECK(src != NULL, D3DDECLTYPE_FLOAT3);
    GECHECK(numElements > 0, D3DDECLTYPE_FLOAT3);
    GeV3d min, max;
    _gpD3D9GetMinMaxValuesV3d(src, numElements, &min, &max);
    // Written so that a NaN fails every test.
    if (!(max.x <= 1.0f && max.y <= 1.0f && max.z <= 1.0f))
        return D3DDECLTYPE_FLOAT3;
    if (min.x >= 0.0f && min.y >= 0.0f && min.z >= 0.0f)
    {
        if (DeviceReads(D3DDTCAPS_DEC3N))
            return D3DDECLTYPE_DEC3N;
        return DeviceReads(D3DDTCAPS_USHORT4N) ? D3DDECLTYPE_USHORT4N : D3DDECLTYPE_FLOAT3;
    }
    if (min.x >= -1.0f && min.y >= -1.0f && min.z >= -1.0f)
    {
        if (DeviceReads(D3DDTCAPS_DEC3N))
            return D3DDECLTYPE_DEC3N;
        return DeviceReads(D3DDTCAPS_SHORT4N) ? D3DDECLTYPE_SHORT4N : D3DDECLTYPE_FLOAT3;
    }
    return D3DDECLTYPE_FLOAT3;
}

GeUInt32 _gpD3D9FindFormatV2d(const GeV2d *src, GeInt32 numElements)
{
    GECHECK(src != NULL, D3DDECLTYPE_FLOAT2);
    GECHECK(numElements > 0, D3DDECLTYPE_FLOAT2);
    GeV2d min, max;
    _gpD3D9GetMinMaxValuesV2d(src, numElements, &min, &max);
    if (!(max.x <= 1.0f && max.y <= 1.0f))
        return D3DDECLTYPE_FLOAT2;
    if (min.x >= 0.0f && min.y >= 0.0f)
    {
        if (DeviceReads(D3DDTCAPS_USHORT2N))
            return D3DDECLTYPE_USHORT2N;
        // D3DCOLOR is always read: u in red, v in green, 8 bits each.
        return DeviceReads(D3DDTCAPS_DEC3N) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_D3DCOLOR;
    }
    if (min.x >= -1.0f && min.y >= -1.0f)
    {
        if (DeviceReads(D3DDTCAPS_SHORT2N))
            return D3DDECLTYPE_SHORT2N;
        return DeviceReads(D3DDTCAPS_DEC3N) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT2;
    }
    return D3DDECLTYPE_FLOAT2;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
template <typename Vector, int N> void MinMax(const Vector *src, GeInt32 numElements, Vector *min, Vector *max)
{
    GECHECK(src != NULL, );
    GECHECK(min != NULL, );
    GECHECK(max != NULL, );
    GECHECK(numElements > 0, );
    *min = src[0];
    *max = src[0];
    for (GeInt32 i = 1; i < numElements; i++)
    {
        Vector v = src[i];
        for (int a = 0; a < N; a++)
        {
            if (Axis(v, a) < Axis(*min, a))
                Axis(*min, a) = Axis(v, a);
            else if (Axis(v, a) > Axis(*max, a))
                Axis(*max, a) = Axis(v, a);
        }
    }
}

GeReal &Axis(GeV3d &v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

GeReal &Axis(GeV2d &v, int i)
{
    return i == 0 ? v.x : v.y;
}

// The driver's copy of the device's declaration-type capabilities.
BOOL DeviceReads(DWORD declTypeCap)
{
    return (GeD3D9GetCaps()->DeclTypes & declTypeCap) != 0;
}
} // namespace
