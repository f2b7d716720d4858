// d3d9im3dsubmit.cpp - the submit node of immediate-mode 3D on Direct3D 9:
// the pool's vertices go into the dynamic vertex ring in the smallest layout
// the flags allow and are drawn unlit, plain or through the node's dynamic
// index buffer; small indexed draws are expanded so that they need no index
// lock. Whenever a buffer cannot be used the user-pointer draws of the full
// vertex layout take over, so a draw never fails for want of a buffer.
#include "driver/d3d9/d3d9im3d.h"

#include <cstring>

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "driver/d3d9/d3d9vertexbuffer.h"

// One submitted draw.
struct Im3DSubmit
{
    const GeIm3DVertex *vertices;
    GeUInt32 numVertices;
    const GeUInt16 *indices; // NULL for a plain draw
    GeUInt32 numIndices;
    D3DPRIMITIVETYPE type;
    GeUInt32 numPrimitives;
    BOOL textured;
    GeUInt32 stride; // of the compact layout
};

static BOOL PrimitiveType(GeUInt32 primType, D3DPRIMITIVETYPE *type);
static GeUInt32 PrimitiveCount(D3DPRIMITIVETYPE type, GeUInt32 count);
static void SetSubmitStates(const GeIm3DStash *stash, BOOL textured);
static BOOL DrawFromRing(const Im3DSubmit *draw, BOOL expand);
static BOOL DrawThroughIndexBuffer(const Im3DSubmit *draw);
static BOOL LockAndCopyVertices(const Im3DSubmit *draw, BOOL expand);
static void DrawFromUserPointers(const Im3DSubmit *draw);

BOOL gxD3D9SubmitNode(GxPipelineNode * /*self*/, const GxNodeBodyParams * /*params*/)
{
    const GeIm3DPool *pool = _geD3D9Im3D.pool;
    const GeIm3DVertex *verts = pool ? pool->vertices : NULL;
    GECHECK(NULL != verts, TRUE);
    const GeIm3DStash *stash = &pool->stash;

    Im3DSubmit draw = {};
    draw.vertices = verts;
    draw.numVertices = pool->numElements;
    draw.textured = (stash->flags & geIM3DTEXTURED) != 0;
    draw.stride = draw.textured ? 24 : 16;
    SetSubmitStates(stash, draw.textured);
    // The core refuses other types before any pipeline runs.
    GECHECK(PrimitiveType(stash->primType, &draw.type), FALSE);
    if (draw.numVertices == 0)
        return TRUE;

    BOOL drawn;
    if (!stash->indices || stash->numIndices == 0)
    {
        draw.numPrimitives = PrimitiveCount(draw.type, draw.numVertices);
        if (draw.numPrimitives == 0)
            return TRUE;
        drawn = DrawFromRing(&draw, FALSE);
    }
    else
    {
        draw.indices = stash->indices;
        draw.numIndices = stash->numIndices;
        draw.numPrimitives = PrimitiveCount(draw.type, draw.numIndices);
        if (draw.numPrimitives == 0)
            return TRUE;
        if (draw.numIndices > draw.numVertices || draw.numIndices > GED3D9IM3DEXPANDLIMIT)
            drawn = DrawThroughIndexBuffer(&draw);
        else
            drawn = DrawFromRing(&draw, TRUE);
    }
    if (!drawn)
        DrawFromUserPointers(&draw);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL PrimitiveType(GeUInt32 primType, D3DPRIMITIVETYPE *type)
{
    switch (primType)
    {
    case gePRIMTYPELINELIST:
        *type = D3DPT_LINELIST;
        return TRUE;
    case gePRIMTYPEPOLYLINE:
        *type = D3DPT_LINESTRIP;
        return TRUE;
    case gePRIMTYPETRILIST:
        *type = D3DPT_TRIANGLELIST;
        return TRUE;
    case gePRIMTYPETRISTRIP:
        *type = D3DPT_TRIANGLESTRIP;
        return TRUE;
    case gePRIMTYPETRIFAN:
        *type = D3DPT_TRIANGLEFAN;
        return TRUE;
    default:
        return FALSE;
    }
}

static GeUInt32 PrimitiveCount(D3DPRIMITIVETYPE type, GeUInt32 count)
{
    switch (type)
    {
    case D3DPT_LINELIST:
        GEASSERT(count >= 2);
        return count / 2;
    case D3DPT_LINESTRIP:
        GEASSERT(count >= 2);
        return count >= 1 ? count - 1 : 0;
    case D3DPT_TRIANGLELIST:
        GEASSERT(count >= 3);
        return count / 3;
    default:
        GEASSERT(count >= 3);
        return count >= 2 ? count - 2 : 0;
    }
}

// Unlit, with the caller's transform, vertex alpha unless opaque, clipping
// unless the caller vouches for the view, and stage 0 modulating the vertex
// colour with the texture when one is bound.
static void SetSubmitStates(const GeIm3DStash *stash, BOOL textured)
{
    GeD3D9Im3DState *im3d = &_geD3D9Im3D;
    _geD3D9RenderStateVertexAlphaEnable(!(stash->flags & geIM3DOPAQUE));
    GeD3D9SetTransformWorld(stash->matrix);
    GeD3D9SetRenderState(D3DRS_LIGHTING, FALSE);
    GeD3D9SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    GeD3D9SetRenderState(D3DRS_CLIPPING, (stash->flags & geIM3DNOCLIP) ? FALSE : TRUE);
    _geD3D9SetStage0VertexColor();
    _geD3D9SetVertexDeclaration(textured ? im3d->declTextured : im3d->declPlain);
    _geD3D9SetVertexShader(NULL);
    _geD3D9SetPixelShader(NULL);
}

// A plain draw of the vertices, or of the vertices the indices name in order.
static BOOL DrawFromRing(const Im3DSubmit *draw, BOOL expand)
{
    GeD3D9Im3DState *im3d = &_geD3D9Im3D;
    if (!LockAndCopyVertices(draw, expand))
        return FALSE;
    GeD3D9SetStreamSource(0, im3d->vertexBuffer, 0, draw->stride);
    return SUCCEEDED(_geD3D9DrawPrimitive(draw->type, im3d->baseIndex, draw->numPrimitives));
}

static BOOL DrawThroughIndexBuffer(const Im3DSubmit *draw)
{
    GeD3D9Im3DState *im3d = &_geD3D9Im3D;
    if (!im3d->indexBuffer || draw->numIndices > GED3D9IM3DMAXINDICES)
        return FALSE;
    if (!LockAndCopyVertices(draw, FALSE))
        return FALSE;

    // Appended without overwriting what the device may still read; discarded
    // when the draw would run past the end.
    DWORD flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    if (im3d->indexOffset + draw->numIndices > GED3D9IM3DMAXINDICES)
    {
        im3d->indexOffset = 0;
        flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    }
    void *data = NULL;
    if (FAILED(im3d->indexBuffer->Lock(im3d->indexOffset * sizeof(GeUInt16), draw->numIndices * sizeof(GeUInt16),
                                       &data, flags)) ||
        !data)
        return FALSE;
    memcpy(data, draw->indices, draw->numIndices * sizeof(GeUInt16));
    im3d->indexBuffer->Unlock();

    GeD3D9SetStreamSource(0, im3d->vertexBuffer, 0, draw->stride);
    GeD3D9SetIndices(im3d->indexBuffer);
    const HRESULT hr = _geD3D9DrawIndexedPrimitive(draw->type, (GeInt32)im3d->baseIndex, 0, draw->numVertices,
                                                   im3d->indexOffset, draw->numPrimitives);
    im3d->indexOffset += draw->numIndices;
    return SUCCEEDED(hr);
}

// Position and colour of every vertex (or of the indexed ones in order, when
// expanding), and u, v when textured, into the ring.
static BOOL LockAndCopyVertices(const Im3DSubmit *draw, BOOL expand)
{
    GeD3D9Im3DState *im3d = &_geD3D9Im3D;
    const GeUInt32 count = expand ? draw->numIndices : draw->numVertices;
    void *data = NULL;
    if (!GeD3D9DynamicVertexBufferLock(draw->stride, count, &im3d->vertexBuffer, &data, &im3d->baseIndex) || !data)
        return FALSE;
    GeUInt8 *out = (GeUInt8 *)data;
    for (GeUInt32 i = 0; i < count; i++, out += draw->stride)
    {
        const GeIm3DVertex *vertex = &draw->vertices[expand ? draw->indices[i] : i];
        memcpy(out, &vertex->position, 12);
        memcpy(out + 12, &vertex->color, 4);
        if (draw->textured)
        {
            memcpy(out + 16, &vertex->u, 4);
            memcpy(out + 20, &vertex->v, 4);
        }
    }
    GeD3D9DynamicVertexBufferUnlock(im3d->vertexBuffer);
    return TRUE;
}

static void DrawFromUserPointers(const Im3DSubmit *draw)
{
    _geD3D9SetVertexDeclaration(_geD3D9Im3D.declFull);
    if (draw->indices)
        _geD3D9DrawIndexedPrimitiveUP(draw->type, 0, draw->numVertices, draw->numPrimitives, draw->indices,
                                      draw->vertices, sizeof(GeIm3DVertex));
    else
        _geD3D9DrawPrimitiveUP(draw->type, draw->numPrimitives, draw->vertices, sizeof(GeIm3DVertex));
}
