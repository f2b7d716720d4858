// d3d9cache.cpp - the single-value and stream shadows, the draw wrappers that
// flush the render-state cache first, the callbacks and the cache life cycle
// (see d3d9cache.h).
// Shadows that hold interfaces are pointer-sized and start "unknown" (all bits
// set), a value that differs from every real one, NULL included, so that the
// first set always reaches the device.
#include "driver/d3d9/d3d9cache.h"

#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9rendstate.h"

// Module state.
namespace
{
struct StreamShadow
{
    void *vertexBuffer;
    GeUInt32 offset;
    GeUInt32 stride;
};

uintptr_t LastFVF = ~(uintptr_t)0;
void *LastVertexDeclaration = GED3D9UNKNOWNPOINTER;
void *LastVertexShader = GED3D9UNKNOWNPOINTER;
void *LastPixelShader = GED3D9UNKNOWNPOINTER;
void *_geD3D9LastIndexBufferUsed = GED3D9UNKNOWNPOINTER;
StreamShadow LastStreams[MAX_STREAMS];

void ResetSingleShadows(void);
} // namespace

// The device keeps only one of FVF and declaration in effect, so setting the FVF makes the
// declaration shadow unknown; a later call with the previous declaration then reaches the device
// again instead of being skipped. A failed call leaves the FVF shadow unknown, so the next call
// retries.
void _geD3D9SetFVF(GeUInt32 fvf)
{
    if (LastFVF == fvf)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetFVF(fvf), "IDirect3DDevice9_SetFVF(_GeD3DDevice, fvf)");
    LastFVF = SUCCEEDED(hr) ? fvf : ~(uintptr_t)0;
    LastVertexDeclaration = GED3D9UNKNOWNPOINTER;
}

// The counterpart of _geD3D9SetFVF: a new declaration replaces the FVF on the device, so the FVF
// shadow becomes unknown. A failure leaves the declaration shadow unknown, so the same pointer is
// sent again next time.
void _geD3D9SetVertexDeclaration(IDirect3DVertexDeclaration9 *vertexDeclaration)
{
    if (LastVertexDeclaration == vertexDeclaration)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetVertexDeclaration(vertexDeclaration),
                             "IDirect3DDevice9_SetVertexDeclaration(_GeD3DDevice, vertexDeclaration)");
    LastVertexDeclaration = SUCCEEDED(hr) ? (void *)vertexDeclaration : GED3D9UNKNOWNPOINTER;
    LastFVF = ~(uintptr_t)0;
}

// The shadow is kept only when the device accepts the shader; otherwise it becomes unknown, so a
// repeat of the same pointer is not skipped.
void _geD3D9SetVertexShader(IDirect3DVertexShader9 *shader)
{
    if (LastVertexShader == shader)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetVertexShader(shader),
                             "IDirect3DDevice9_SetVertexShader (_GeD3DDevice, shader)");
    LastVertexShader = SUCCEEDED(hr) ? (void *)shader : GED3D9UNKNOWNPOINTER;
}

void _geD3D9SetPixelShader(IDirect3DPixelShader9 *shader)
{
    if (LastPixelShader == shader)
    {
        return;
    }
    HRESULT hr = GED3D9CHECK(_GeD3DDevice->SetPixelShader(shader),
                             "IDirect3DDevice9_SetPixelShader (_GeD3DDevice, shader)");
    LastPixelShader = SUCCEEDED(hr) ? (void *)shader : GED3D9UNKNOWNPOINTER;
}

// The stream is skipped only when buffer, offset and stride all match its shadow. The shadow takes
// the new values before the device call, whatever that call returns.
void GeD3D9SetStreamSource(GeUInt32 streamNumber, IDirect3DVertexBuffer9 *streamData, GeUInt32 offset,
                           GeUInt32 stride)
{
    if (!(streamNumber < MAX_STREAMS))
    {
        GED3D9ASSERTTEXT("streamNumber < MAX_STREAMS");
        return;
    }
    StreamShadow *shadow = &LastStreams[streamNumber];
    if (shadow->vertexBuffer != streamData || shadow->offset != offset || shadow->stride != stride)
    {
        shadow->vertexBuffer = streamData;
        shadow->offset = offset;
        shadow->stride = stride;
        GED3D9CHECK(_GeD3DDevice->SetStreamSource(streamNumber, streamData, offset, stride),
                    "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, streamNumber, "
                    "(LPDIRECT3DVERTEXBUFFER9)streamData, offset, stride)");
    }
}

// Sets only streams 0 and 1 from the array, so the array needs at least two entries; streams 2 and
// 3 keep their shadows.
void _geD3D9SetStreams(const GxD3D9VertexStream *streams, BOOL useOffsets)
{
    if (streams == NULL)
    {
        GED3D9ASSERTTEXT("streams != NULL");
        return;
    }
    for (GeUInt32 n = 0; n < 2; n++)
    {
        StreamShadow *shadow = &LastStreams[n];
        IDirect3DVertexBuffer9 *vertexBuffer = streams[n].vertexBuffer;
        // A missing buffer unbinds the stream only if the shadow names a buffer. The unknown value
        // is not NULL, so after a clear the first NULL still reaches the device.
        if (vertexBuffer == NULL)
        {
            if (shadow->vertexBuffer != NULL)
            {
                shadow->vertexBuffer = NULL;
                shadow->offset = 0;
                shadow->stride = 0;
                GED3D9CHECK(_GeD3DDevice->SetStreamSource(n, NULL, 0, 0),
                            "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, n, NULL, 0, 0)");
            }
        }
        else if (useOffsets)
        {
            if (shadow->vertexBuffer != vertexBuffer || shadow->offset != streams[n].offset ||
                shadow->stride != streams[n].stride)
            {
                // The offset is only asserted against the stream-offset cap; the stream is set
                // either way.
                if (!(streams[n].offset == 0 || (_GeD3D9DeviceCaps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) != 0))
                {
                    GED3D9ASSERTTEXT(
                        "streams[n].offset == 0 || (_GeD3D9DeviceCaps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) != 0");
                }
                shadow->vertexBuffer = vertexBuffer;
                shadow->offset = streams[n].offset;
                shadow->stride = streams[n].stride;
                GED3D9CHECK(_GeD3DDevice->SetStreamSource(n, vertexBuffer, streams[n].offset, streams[n].stride),
                            "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, n, vertexBuffer, streams[n].offset, "
                            "streams[n].stride)");
            }
        }
        else if (shadow->vertexBuffer != vertexBuffer || shadow->stride != streams[n].stride ||
                 shadow->offset != 0)
        {
            shadow->vertexBuffer = vertexBuffer;
            shadow->offset = 0;
            shadow->stride = streams[n].stride;
            GED3D9CHECK(_GeD3DDevice->SetStreamSource(n, vertexBuffer, 0, streams[n].stride),
                        "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, n, vertexBuffer, 0, streams[n].stride)");
        }
    }
}

// The shadow takes the new buffer whether or not the device call succeeds.
void GeD3D9SetIndices(IDirect3DIndexBuffer9 *indexBuffer)
{
    if (_geD3D9LastIndexBufferUsed != indexBuffer)
    {
        _geD3D9LastIndexBufferUsed = indexBuffer;
        GED3D9CHECK(_GeD3DDevice->SetIndices(indexBuffer),
                    "IDirect3DDevice9_SetIndices(_GeD3DDevice, (LPDIRECT3DINDEXBUFFER9)indexBuffer)");
    }
}

// The device leaves stream 0 and the index buffer unbound after a user-pointer draw. Setting both
// shadows to NULL first keeps them in step with the device. Pending render states are flushed
// before the draw, and indexData must hold 16-bit indices.
HRESULT _geD3D9DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, GeUInt32 minIndex, GeUInt32 numVertices,
                                      GeUInt32 primitiveCount, const void *indexData,
                                      const void *vertexStreamZeroData, GeUInt32 vertexStreamZeroStride)
{
    GeD3D9SetStreamSource(0, NULL, 0, 0);
    GeD3D9SetIndices(NULL);
    _geD3D9RenderStateFlushCache();
    // An over-limit count is only asserted; the draw is still issued.
    if (!(primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount))
    {
        GED3D9ASSERTTEXT("primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount");
    }
    return GED3D9CHECK(_GeD3DDevice->DrawIndexedPrimitiveUP(type, minIndex, numVertices, primitiveCount, indexData,
                                                            D3DFMT_INDEX16, vertexStreamZeroData,
                                                            vertexStreamZeroStride),
                       "IDirect3DDevice9_DrawIndexedPrimitiveUP(_GeD3DDevice, type, minIndex, numVertices, "
                       "primitiveCount, indexData, D3DFMT_INDEX16, vertexStreamZeroData, vertexStreamZeroStride)");
}

// Same order as the indexed form: stream 0 and the indices are made NULL, then the render-state
// cache is flushed, then the draw is issued.
HRESULT _geD3D9DrawPrimitiveUP(D3DPRIMITIVETYPE type, GeUInt32 primitiveCount, const void *vertexStreamZeroData,
                               GeUInt32 vertexStreamZeroStride)
{
    GeD3D9SetStreamSource(0, NULL, 0, 0);
    GeD3D9SetIndices(NULL);
    _geD3D9RenderStateFlushCache();
    return GED3D9CHECK(
        _GeD3DDevice->DrawPrimitiveUP(type, primitiveCount, vertexStreamZeroData, vertexStreamZeroStride),
        "IDirect3DDevice9_DrawPrimitiveUP(_GeD3DDevice, type, primitiveCount, vertexStreamZeroData, "
        "vertexStreamZeroStride)");
}

// Draws from the bound buffers, so streams and indices must be set through the shadowed setters
// first. The index-buffer check compares against NULL only, so an unknown shadow passes it.
HRESULT _geD3D9DrawIndexedPrimitive(D3DPRIMITIVETYPE type, GeInt32 baseVertexIndex, GeUInt32 minIndex,
                                    GeUInt32 numVertices, GeUInt32 startIndex, GeUInt32 primitiveCount)
{
    _geD3D9RenderStateFlushCache();
    if (!(primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount))
    {
        GED3D9ASSERTTEXT("primitiveCount <= _GeD3D9DeviceCaps.MaxPrimitiveCount");
    }
    if (!(_geD3D9LastIndexBufferUsed != NULL))
    {
        GED3D9ASSERTTEXT("_geD3D9LastIndexBufferUsed != NULL");
    }
    return GED3D9CHECK(_GeD3DDevice->DrawIndexedPrimitive(type, baseVertexIndex, minIndex, numVertices, startIndex,
                                                          primitiveCount),
                       "IDirect3DDevice9_DrawIndexedPrimitive(_GeD3DDevice, type, baseVertexIndex, minIndex, "
                       "numVertices, startIndex, primitiveCount)");
}

HRESULT _geD3D9DrawPrimitive(D3DPRIMITIVETYPE type, GeUInt32 startVertex, GeUInt32 primitiveCount)
{
    _geD3D9RenderStateFlushCache();
    return GED3D9CHECK(_GeD3DDevice->DrawPrimitive(type, startVertex, primitiveCount),
                       "IDirect3DDevice9_DrawPrimitive(_GeD3DDevice, type, startVertex, primitiveCount)");
}

// Returns the driver's own copy of the capabilities, so a later _geD3D9SetDeclTypesCaps shows
// through this pointer.
const D3DCAPS9 *GeD3D9GetCaps(void)
{
    return &_GeD3D9DeviceCaps;
}

void _geD3D9SetDeclTypesCaps(DWORD declTypes)
{
    _GeD3D9DeviceCaps.DeclTypes = declTypes;
}

// Returns the callback just stored, not the one it replaced.
GeD3D9DeviceCallback _geD3D9DeviceSetReleaseCallback(GeD3D9DeviceCallback callback)
{
    _geD3D9Driver.releaseCallback = callback;
    return callback;
}

GeD3D9DeviceCallback _geD3D9DeviceGetReleaseCallback(void)
{
    return _geD3D9Driver.releaseCallback;
}

void _geD3D9DeviceSetRestoreCallback(GeD3D9DeviceCallback callback)
{
    _geD3D9Driver.restoreCallback = callback;
}

GeD3D9DeviceCallback _geD3D9DeviceGetRestoreCallback(void)
{
    return _geD3D9Driver.restoreCallback;
}

// Used at device start: single-value shadows, transforms and lights all start over.
void D3D9ClearCache(void)
{
    ResetSingleShadows();
    D3D9TransformCacheReset();
    D3D9LightCacheEmpty();
}

// Same as D3D9ClearCache but keeps the cached lights, which D3D9RestoreCacheLights can send again.
void D3D9ClearCacheKeepLights(void)
{
    ResetSingleShadows();
    D3D9TransformCacheReset();
}

// Frees the transform and light caches only; the single-value shadows keep their values.
void D3D9CacheClose(void)
{
    D3D9TransformCacheClose();
    D3D9LightCacheEmpty();
}

// Makes the next _geD3D9SetVertexShader call reach the device even with the same pointer.
void D3D9ForgetVertexShader(void)
{
    LastVertexShader = GED3D9UNKNOWNPOINTER;
}

// Calls the device directly, bypassing every shadow, and covers texture stages 0 to 7 and all
// MAX_STREAMS streams. The shadows keep their values until a clear makes them unknown.
void D3D9UnbindDeviceResources(void)
{
    for (DWORD stage = 0; stage < 8; stage++)
    {
        GED3D9CHECK(_GeD3DDevice->SetTexture(stage, NULL), "IDirect3DDevice9_SetTexture(_GeD3DDevice, i, NULL)");
    }
    GED3D9CHECK(_GeD3DDevice->SetIndices(NULL), "IDirect3DDevice9_SetIndices(_GeD3DDevice, NULL)");
    for (UINT stream = 0; stream < MAX_STREAMS; stream++)
    {
        GED3D9CHECK(_GeD3DDevice->SetStreamSource(stream, NULL, 0, 0),
                    "IDirect3DDevice9_SetStreamSource(_GeD3DDevice, i, NULL, 0, 0)");
    }
    GED3D9CHECK(_GeD3DDevice->SetPixelShader(NULL), "IDirect3DDevice9_SetPixelShader(_GeD3DDevice, NULL)");
    GED3D9CHECK(_GeD3DDevice->SetVertexDeclaration(NULL),
                "IDirect3DDevice9_SetVertexDeclaration(_GeD3DDevice, NULL)");
    GED3D9CHECK(_GeD3DDevice->SetVertexShader(NULL), "IDirect3DDevice9_SetVertexShader(_GeD3DDevice, NULL)");
}

namespace
{
// Each stream becomes unknown with zero offset and stride. Because its buffer pointer matches no
// real one, the first set of a stream reaches the device whatever offset and stride it carries.
void ResetSingleShadows(void)
{
    LastFVF = ~(uintptr_t)0;
    LastVertexDeclaration = GED3D9UNKNOWNPOINTER;
    LastVertexShader = GED3D9UNKNOWNPOINTER;
    LastPixelShader = GED3D9UNKNOWNPOINTER;
    _geD3D9LastIndexBufferUsed = GED3D9UNKNOWNPOINTER;
    for (StreamShadow &stream : LastStreams)
    {
        stream.vertexBuffer = GED3D9UNKNOWNPOINTER;
        stream.offset = 0;
        stream.stride = 0;
    }
}
} // namespace
