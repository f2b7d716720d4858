// d3d9im2d.cpp - immediate-mode 2D on Direct3D 9 (see d3d9im2d.h). Every
// call reserves room for its vertices, copies them, and draws at once;
// vertex and index buffers are appended to without overwriting and start
// again with a discard when the next draw would not fit.
#include "driver/d3d9/d3d9im2d.h"

#include <cstring>

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"
#include "gecamera.h"
#include "geraster.h"

// State shared by every immediate-mode call: the vertex declaration, the optional own vertex
// buffer, the buffer and base vertex of the last reservation, and the 2D index buffer with its
// next free index.
GeD3D9Im2DState _geD3D9Im2D;

// Indexed directly by the engine primitive type, so the engine's enum order must match these
// entries; entry 0 is only a placeholder.
const D3DPRIMITIVETYPE _GeD3D9PrimConvTable[7] = {(D3DPRIMITIVETYPE)0, D3DPT_LINELIST,     D3DPT_LINESTRIP,
                                                  D3DPT_TRIANGLELIST,  D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                                  D3DPT_POINTLIST};

// Pre-transformed vertices: four floats of screen position at byte 0, a packed colour at 16 and
// one texture-coordinate pair at 20, 28 bytes in all. GeIm2DVertex must have this layout, because
// its size is the stream stride.
static const D3DVERTEXELEMENT9 im2DElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

// Lock flags: append, or start again at the front.
#define IM2DAPPEND (D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK)
// Append keeps data already queued for earlier draws intact. Restart takes a fresh buffer, so
// writing from offset 0 does not wait on draws still using the old contents.
#define IM2DRESTART (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)
// Usage of the driver's own buffers: write-only, not clipped, dynamic.
#define IM2DUSAGE (D3DUSAGE_WRITEONLY | D3DUSAGE_DONOTCLIP | D3DUSAGE_DYNAMIC)

static GeRaster *CameraRaster(const GeChar *caller);
static BOOL PrimitiveCount(GeUInt32 primType, GeUInt32 count, BOOL fromIndices, GeUInt32 *primitives);
static BOOL DrawCopies(D3DPRIMITIVETYPE type, GeUInt32 primitives, const GeIm2DVertex *vertices,
                       const GeUInt16 *order, GeUInt32 count, const GeRaster *raster);
static BOOL DrawThroughIndexBuffer(D3DPRIMITIVETYPE type, GeUInt32 primitives, const GeIm2DVertex *vertices,
                                   GeUInt32 numVertices, const GeUInt16 *indices, GeUInt32 numIndices,
                                   const GeRaster *raster);
static GeIm2DVertex *ReserveVertices(GeUInt32 count);
static void UnlockVertices(void);
static void CopyVertices(GeIm2DVertex *out, const GeIm2DVertex *vertices, const GeUInt16 *order, GeUInt32 count,
                         const GeRaster *raster);
static BOOL IndicesBelow(const GeUInt16 *indices, GeUInt32 numIndices, GeInt32 numVertices);

// Both indices are checked against numVertices before narrowing to 16 bits. The two vertices are
// then gathered in order and drawn as one line-list primitive.
BOOL _geD3D9Im2DRenderLine(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2)
{
    if (!vertices)
    {
        GED3D9ASSERTTEXT("verts");
        return FALSE;
    }
    // __func__ makes a missing camera appear in the report under this function's name.
    const GeRaster *raster = CameraRaster(__func__);
    if (!raster)
        return FALSE;
    GECHECK(vert1 >= 0 && vert1 < numVertices && vert2 >= 0 && vert2 < numVertices, FALSE);
    const GeUInt16 order[2] = {(GeUInt16)vert1, (GeUInt16)vert2};
    return DrawCopies(D3DPT_LINELIST, 1, vertices, order, 2, raster);
}

BOOL _geD3D9Im2DRenderTriangle(GeIm2DVertex *vertices, GeInt32 numVertices, GeInt32 vert1, GeInt32 vert2,
                               GeInt32 vert3)
{
    if (!vertices)
    {
        GED3D9ASSERTTEXT("verts");
        return FALSE;
    }
    const GeRaster *raster = CameraRaster(__func__);
    if (!raster)
        return FALSE;
    GECHECK(vert1 >= 0 && vert1 < numVertices && vert2 >= 0 && vert2 < numVertices && vert3 >= 0 &&
                vert3 < numVertices,
            FALSE);
    const GeUInt16 order[3] = {(GeUInt16)vert1, (GeUInt16)vert2, (GeUInt16)vert3};
    return DrawCopies(D3DPT_TRIANGLELIST, 1, vertices, order, 3, raster);
}

// Draws all vertices in their given order. Unlike the line, triangle and indexed calls, it falls
// back to the current raster context when no camera is set.
BOOL _geD3D9Im2DRenderPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices)
{
    if (!vertices)
    {
        GED3D9ASSERTTEXT("verts");
        return FALSE;
    }
    // Raster drawing has a raster context but may have no camera.
    const GeRaster *raster = _geD3D9Driver.currentCamera ? _geD3D9Driver.currentCamera->frameBuffer
                                                         : GeRasterGetCurrentContext();
    if (!raster)
    {
        GED3D9ASSERTTEXT("raster");
        return FALSE;
    }
    GeUInt32 primitives = 0;
    // A count of zero or below is rejected before the cast to unsigned, where -1 would become
    // 4294967295.
    if (numVertices <= 0 || !PrimitiveCount(primType, (GeUInt32)numVertices, FALSE, &primitives))
        return FALSE;
    return DrawCopies(_GeD3D9PrimConvTable[primType], primitives, vertices, NULL, (GeUInt32)numVertices, raster);
}

BOOL _geD3D9Im2DRenderIndexedPrimitive(GePrimitiveType primType, GeIm2DVertex *vertices, GeInt32 numVertices,
                                       GeUInt16 *indices, GeInt32 numIndices)
{
    if (!vertices)
    {
        GED3D9ASSERTTEXT("verts");
        return FALSE;
    }
    if (!indices)
    {
        GED3D9ASSERTTEXT("indices");
        return FALSE;
    }
    const GeRaster *raster = CameraRaster(__func__);
    if (!raster)
        return FALSE;
    GeUInt32 primitives = 0;
    // For indexed drawing the primitive count comes from the index count. For example, 6
    // triangle-list indices give 2 triangles however many vertices there are.
    if (numIndices <= 0 || !PrimitiveCount(primType, (GeUInt32)numIndices, TRUE, &primitives))
        return FALSE;
    // Every index is checked before anything is copied, so one bad index draws nothing.
    if (!IndicesBelow(indices, (GeUInt32)numIndices, numVertices))
        return FALSE;
    const D3DPRIMITIVETYPE type = _GeD3D9PrimConvTable[primType];
    // Shared vertices pay off: copy each once and draw through indices.
    if (numIndices > numVertices)
        return DrawThroughIndexBuffer(type, primitives, vertices, (GeUInt32)numVertices, indices,
                                      (GeUInt32)numIndices, raster);
    // With no more indices than vertices, gathered copies are no larger than the vertex array. For
    // example, 3 indices into 10 vertices copy 3, whereas the index-buffer path would copy all 10.
    return DrawCopies(type, primitives, vertices, indices, (GeUInt32)numIndices, raster);
}

// Sets up fixed-function drawing: no shaders, device clipping and lighting off, stage 0 textured
// or not by the bound raster, and stream 0 on the buffer of the last reservation. It runs after
// each reservation because that buffer can switch between the own buffer and the shared ring. The
// final cache flush pushes pending states before the draw.
void gxD3D9Im2DRenderFlush(void)
{
    const GeD3D9Im2DState *im2d = &_geD3D9Im2D;
    _geD3D9SetVertexDeclaration(im2d->declaration);
    _geD3D9SetVertexShader(NULL);
    _geD3D9SetPixelShader(NULL);
    GeD3D9SetRenderState(D3DRS_CLIPPING, FALSE);
    GeD3D9SetRenderState(D3DRS_LIGHTING, FALSE);
    _geD3D9SetStage0VertexColor();
    GeD3D9SetStreamSource(0, im2d->CurrentVertexBuffer, 0, sizeof(GeIm2DVertex));
    _geD3D9RenderStateFlushCache();
}

BOOL _geD3D9Im2DRenderOpen(void)
{
    GeD3D9Im2DState *im2d = &_geD3D9Im2D;
    // Resets the reservation state, so nothing from an earlier open is reused.
    im2d->ownBuffer = FALSE;
    im2d->CurrentVertexBuffer = NULL;
    im2d->CurrentBaseIndex = 0;
    // Without hardware vertex processing a buffer of its own serves better
    // than the shared ring, when the card has room for it.
    if (!(_GeD3D9DeviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
        _GeD3DDevice->GetAvailableTextureMem() > 8388608u)
    {
        const HRESULT hr = GED3D9CHECK(_GeD3DDevice->CreateVertexBuffer(BUFFER_MAX_VERTEX_SIZE, IM2DUSAGE, 0,
                                                                        D3DPOOL_DEFAULT, &im2d->ownVertexBuffer,
                                                                        NULL),
                                       "IDirect3DDevice9_CreateVertexBuffer(_GeD3DDevice, BUFFER_MAX_VERTEX_SIZE, "
                                       "usage, 0, d3dPool, &CurrentVertexBuffer, NULL)");
        // Failure here is not fatal: ownBuffer stays FALSE and every reservation uses the shared
        // ring.
        if (hr == D3D_OK)
        {
            im2d->ownBuffer = TRUE;
            im2d->CurrentVertexBuffer = im2d->ownVertexBuffer;
        }
        else
        {
            im2d->ownVertexBuffer = NULL;
        }
    }

    im2d->IB2DOffset = 0;
    // Unlike the own vertex buffer, the index buffer is required. Failing to create it closes
    // everything opened so far and fails the open.
    if (FAILED(GED3D9CHECK(_GeD3DDevice->CreateIndexBuffer(BUFFER_MAX_INDEX * sizeof(GeUInt16), IM2DUSAGE,
                                                          D3DFMT_INDEX16, D3DPOOL_DEFAULT, &im2d->IndexBuffer2D,
                                                          NULL),
                           "IDirect3DDevice9_CreateIndexBuffer(_GeD3DDevice, BUFFER_MAX_INDEX * sizeof(GeUInt16), "
                           "usage, D3DFMT_INDEX16, d3dPool, &IndexBuffer2D, NULL)")))
    {
        im2d->IndexBuffer2D = NULL;
        _geD3D9Im2DRenderClose();
        return FALSE;
    }
    // Close deletes this declaration whenever it is set.
    _gpD3D9FindVertexDeclaration(im2DElements, &im2d->declaration);
    return TRUE;
}

// Also handles a partial open: each member is checked before release and reset afterwards.
void _geD3D9Im2DRenderClose(void)
{
    GeD3D9Im2DState *im2d = &_geD3D9Im2D;
    if (im2d->declaration)
    {
        GeD3D9DeleteVertexDeclaration(im2d->declaration);
        im2d->declaration = NULL;
    }
    // The own buffer is released only when ownBuffer says it was created here. CurrentVertexBuffer
    // may point into the shared ring, so it is cleared and never released.
    if (im2d->ownBuffer && im2d->ownVertexBuffer)
        im2d->ownVertexBuffer->Release();
    im2d->ownVertexBuffer = NULL;
    im2d->ownBuffer = FALSE;
    if (im2d->IndexBuffer2D)
    {
        im2d->IndexBuffer2D->Release();
        im2d->IndexBuffer2D = NULL;
    }
    im2d->CurrentVertexBuffer = NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

// The current camera's frame-buffer raster; line, triangle and indexed draws
// need a camera. A missing one is reported under the drawing function's name.
static GeRaster *CameraRaster(const GeChar *caller)
{
    GeCamera *camera = _geD3D9Driver.currentCamera;
    if (!camera || !camera->frameBuffer)
    {
        // The report names the camera when there is none, or its frame buffer when the camera
        // exists without one.
        _geDebugReport(geDEBUGMESSAGETYPEASSERT, __FILE__, __LINE__, caller,
                       camera ? "raster" : "dgGGlobals.curCamera");
        return NULL;
    }
    return camera->frameBuffer;
}

// Primitives of a vertex or index count (divisions toward zero); types
// outside 1 to 5 draw nothing.
static BOOL PrimitiveCount(GeUInt32 primType, GeUInt32 count, BOOL fromIndices, GeUInt32 *primitives)
{
    // Worked counts: 7 line-list vertices give 3 lines with the last ignored, 7 polyline vertices
    // give 6 segments, and 7 strip or fan vertices give 5 triangles.
    switch (primType)
    {
    case gePRIMTYPELINELIST:
    case gePRIMTYPEPOLYLINE:
        if (count <= 1)
        {
            GED3D9ASSERTTEXT(fromIndices ? "numIndices > 1" : "numVerts > 1");
            return FALSE;
        }
        *primitives = primType == gePRIMTYPELINELIST ? count / 2 : count - 1;
        return TRUE;
    case gePRIMTYPETRILIST:
    case gePRIMTYPETRISTRIP:
    case gePRIMTYPETRIFAN:
        if (count <= 2)
        {
            GED3D9ASSERTTEXT(fromIndices ? "numIndices > 2" : "numVerts > 2");
            return FALSE;
        }
        *primitives = primType == gePRIMTYPETRILIST ? count / 3 : count - 2;
        return TRUE;
    default:
        GED3D9ASSERTTEXT("FALSE");
        return FALSE;
    }
}

// Copies the vertices (or the ones `order` names, in order) and draws them.
static BOOL DrawCopies(D3DPRIMITIVETYPE type, GeUInt32 primitives, const GeIm2DVertex *vertices,
                       const GeUInt16 *order, GeUInt32 count, const GeRaster *raster)
{
    GeD3D9Im2DState *im2d = &_geD3D9Im2D;
    GeIm2DVertex *out = ReserveVertices(count);
    if (!out)
        return FALSE;
    CopyVertices(out, vertices, order, count, raster);
    UnlockVertices();
    gxD3D9Im2DRenderFlush();
    const HRESULT hr = _geD3D9DrawPrimitive(type, im2d->CurrentBaseIndex, primitives);
    // The base index moves past these vertices even when the draw fails, so the next appending
    // reservation never overwrites them.
    im2d->CurrentBaseIndex += count;
    return SUCCEEDED(hr);
}

static BOOL DrawThroughIndexBuffer(D3DPRIMITIVETYPE type, GeUInt32 primitives, const GeIm2DVertex *vertices,
                                   GeUInt32 numVertices, const GeUInt16 *indices, GeUInt32 numIndices,
                                   const GeRaster *raster)
{
    GeD3D9Im2DState *im2d = &_geD3D9Im2D;
    // An index list larger than the whole index buffer could never fit, so it is refused before
    // any vertex is reserved.
    if (!im2d->IndexBuffer2D || numIndices > BUFFER_MAX_INDEX)
        return FALSE;
    GeIm2DVertex *out = ReserveVertices(numVertices);
    if (!out)
        return FALSE;
    CopyVertices(out, vertices, NULL, numVertices, raster);
    UnlockVertices();

    DWORD flags = IM2DAPPEND;
    // Wraps when the indices would run past the end. For example, at offset 900 of a 1000-entry
    // buffer, 200 indices restart at 0 with a discard.
    if (im2d->IB2DOffset + numIndices > BUFFER_MAX_INDEX)
    {
        im2d->IB2DOffset = 0;
        flags = IM2DRESTART;
    }
    void *data = NULL;
    HRESULT hr = im2d->IndexBuffer2D->Lock(im2d->IB2DOffset * sizeof(GeUInt16), numIndices * sizeof(GeUInt16),
                                           &data, flags);
    // A successful lock that yields no pointer counts as failure. The copied vertices stay
    // reserved either way.
    if (SUCCEEDED(hr) && data)
    {
        memcpy(data, indices, numIndices * sizeof(GeUInt16));
        im2d->IndexBuffer2D->Unlock();
        gxD3D9Im2DRenderFlush();
        GeD3D9SetIndices(im2d->IndexBuffer2D);
        // CurrentBaseIndex is the base vertex, so the caller's indices, which count from 0,
        // address the block just copied. IB2DOffset is where those indices were written.
        hr = _geD3D9DrawIndexedPrimitive(type, (GeInt32)im2d->CurrentBaseIndex, 0, numVertices, im2d->IB2DOffset,
                                         primitives);
        im2d->IB2DOffset += numIndices;
    }
    else if (SUCCEEDED(hr))
    {
        hr = E_FAIL;
    }
    im2d->CurrentBaseIndex += numVertices;
    return SUCCEEDED(hr);
}

// Room for `count` vertices: in the own buffer while they fit in it, else in
// the shared ring (so no draw can run past the own buffer's end).
static GeIm2DVertex *ReserveVertices(GeUInt32 count)
{
    GeD3D9Im2DState *im2d = &_geD3D9Im2D;
    void *data = NULL;
    if (im2d->ownBuffer && count <= GED3D9IM2DMAXVERTICES)
    {
        DWORD flags = IM2DAPPEND;
        // Restarts with a discard when the block would pass the end, or when the last reservation
        // came from the ring, whose base index means nothing in the own buffer.
        if (im2d->CurrentBaseIndex + count > GED3D9IM2DMAXVERTICES || im2d->CurrentVertexBuffer != im2d->ownVertexBuffer)
        {
            im2d->CurrentBaseIndex = 0;
            flags = IM2DRESTART;
        }
        im2d->CurrentVertexBuffer = im2d->ownVertexBuffer;
        if (FAILED(im2d->ownVertexBuffer->Lock(im2d->CurrentBaseIndex * (GeUInt32)sizeof(GeIm2DVertex),
                                               count * (GeUInt32)sizeof(GeIm2DVertex), &data, flags)))
            return NULL;
        return (GeIm2DVertex *)data;
    }
    // The ring lock gets the current buffer and base index by address. The draw that follows uses
    // whatever they hold after the call.
    if (!GeD3D9DynamicVertexBufferLock(sizeof(GeIm2DVertex), count, &im2d->CurrentVertexBuffer, &data,
                                       &im2d->CurrentBaseIndex))
        return NULL;
    return (GeIm2DVertex *)data;
}

static void UnlockVertices(void)
{
    GeD3D9Im2DState *im2d = &_geD3D9Im2D;
    // Unlocks whichever buffer the last reservation used, judged by CurrentVertexBuffer.
    if (im2d->ownBuffer && im2d->CurrentVertexBuffer == im2d->ownVertexBuffer)
        im2d->ownVertexBuffer->Unlock();
    else
        GeD3D9DynamicVertexBufferUnlock(im2d->CurrentVertexBuffer);
}

// Vertices move by the raster's offset inside its parent; everything else is
// copied unchanged.
static void CopyVertices(GeIm2DVertex *out, const GeIm2DVertex *vertices, const GeUInt16 *order, GeUInt32 count,
                         const GeRaster *raster)
{
    const GeReal dx = (GeReal)raster->nOffsetX;
    const GeReal dy = (GeReal)raster->nOffsetY;
    // With no reordering and no offset, one block copy replaces the loop.
    if (!order && dx == 0.0f && dy == 0.0f)
    {
        memcpy(out, vertices, count * sizeof(GeIm2DVertex));
        return;
    }
    for (GeUInt32 i = 0; i < count; i++)
    {
        // When order is given, it picks the source vertex. Its entries were checked against the
        // vertex count by each caller before they got here.
        out[i] = vertices[order ? order[i] : i];
        out[i].x += dx;
        out[i].y += dy;
    }
}

static BOOL IndicesBelow(const GeUInt16 *indices, GeUInt32 numIndices, GeInt32 numVertices)
{
    for (GeUInt32 i = 0; i < numIndices; i++)
    {
        // The unsigned index is compared as signed with numVertices, so when numVertices is zero
        // or below, every index fails.
        const BOOL validIndex = (GeInt32)indices[i] < numVertices;
        if (!validIndex)
        {
            GED3D9ASSERTTEXT("validIndex");
            return FALSE;
        }
    }
    return TRUE;
}
