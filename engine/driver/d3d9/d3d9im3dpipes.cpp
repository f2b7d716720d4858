// d3d9im3dpipes.cpp - the platform pipelines of immediate-mode 3D on
// Direct3D 9: one transform pipeline ("ImmInstance.gvl") and one render
// pipeline ("nodeD3D9SubmitNoLight.gvl") shared by the five drawable types,
// and the Direct3D resources the render pipeline draws with.
#include "driver/d3d9/d3d9im3d.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9error.h"

// The state shared by the transform node, the submit node and the open and close calls below. As a
// global it starts zeroed, so every pointer is NULL and pipelinesMade is FALSE until the pipelines
// are made.
GeD3D9Im3DState _geD3D9Im3D;

static BOOL D3D9ImmInstanceNode(GxPipelineNode *self, const GxNodeBodyParams *params);
static void DeleteDeclaration(IDirect3DVertexDeclaration9 **declaration);

// Only the first callback slot of each definition is filled; the other six are NULL, so each node
// runs its body function and nothing else.
static GxNodeDefinition immInstanceNode = {"ImmInstance.gvl", {D3D9ImmInstanceNode, NULL, NULL, NULL, NULL, NULL, NULL}, {}, 0, FALSE, 0};
static GxNodeDefinition submitNoLightNode = {"nodeD3D9SubmitNoLight.gvl", {gxD3D9SubmitNode, NULL, NULL, NULL, NULL, NULL, NULL}, {}, 0, FALSE, 0};

// The three layouts: all 36 bytes of GeIm3DVertex, and the compact ones the
// submit node copies into (24 bytes textured, 16 bytes plain).
static const D3DVERTEXELEMENT9 declFullElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};
// This is the layout LockAndCopyVertices writes for textured draws: position at 0, colour at 12
// and u, v at 16, a stride of 24. The two must agree byte for byte.
static const D3DVERTEXELEMENT9 declTexturedElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};
// This is the untextured layout: position and colour only, a stride of 16, matching the first 16
// bytes the copy loop writes.
static const D3DVERTEXELEMENT9 declPlainElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END()};

// Creation and destruction walk this same list, so every type registered with the render pipeline
// is also unregistered.
static const GePrimitiveType drawableTypes[] = {gePRIMTYPETRILIST, gePRIMTYPETRIFAN, gePRIMTYPETRISTRIP,
                                                gePRIMTYPELINELIST, gePRIMTYPEPOLYLINE};

GxNodeDefinition *GxNodeDefinitionGetD3D9ImmInstance(void)
{
    return &immInstanceNode;
}

GxNodeDefinition *GxNodeDefinitionGetD3D9SubmitNoLight(void)
{
    return &submitNoLightNode;
}

// On failure the caller's slot is left untouched and FALSE is returned. On success the new
// pipeline also becomes the active transform pipeline.
BOOL _geIm3DCreatePlatformTransformPipeline(GxPipeline **pipeSlot)
{
    GxPipeline *pipeline = _geIm3DPipelineCreate(GxNodeDefinitionGetD3D9ImmInstance());
    if (!pipeline)
        return FALSE;
    *pipeSlot = pipeline;
    GeIm3DSetTransformPipeline(pipeline);
    return TRUE;
}

void _geIm3DDestroyPlatformTransformPipeline(GxPipeline **pipeSlot)
{
    // The pipeline is unregistered before it is destroyed. The pool pointer recorded by its node
    // is then cleared, so a later submit hits its NULL check instead of reading a stale pool.
    GeIm3DSetTransformPipeline(NULL);
    _gxPipelineDestroy(*pipeSlot);
    *pipeSlot = NULL;
    _geD3D9Im3D.pool = NULL;
}

BOOL _geIm3DCreatePlatformRenderPipelines(GeIm3DRenderPipelines *pipeSlots)
{
    GxPipeline *pipeline = _geIm3DPipelineCreate(GxNodeDefinitionGetD3D9SubmitNoLight());
    if (!pipeline)
        return FALSE;
    // One pipeline fills all five slots. The slots alias each other, which is why destruction
    // frees it only once, through triList.
    pipeSlots->triList = pipeSlots->triFan = pipeSlots->triStrip = pipeline;
    pipeSlots->lineList = pipeSlots->polyLine = pipeline;
    for (GePrimitiveType type : drawableTypes)
        GeIm3DSetRenderPipeline(pipeline, type);
    _geD3D9Im3D.pipelinesMade = TRUE;
    // The Direct3D resources come last, and the result of opening them is the result of the whole
    // call.
    return _geD3D9Im3DRenderOpen();
}

void _geIm3DDestroyPlatformRenderPipelines(GeIm3DRenderPipelines *pipeSlots)
{
    // Resources are released first, then the types are unregistered. The shared pipeline is
    // destroyed once, and the aliasing slots are only nulled.
    _geD3D9Im3DRenderClose();
    _geD3D9Im3D.pipelinesMade = FALSE;
    for (GePrimitiveType type : drawableTypes)
        GeIm3DSetRenderPipeline(NULL, type);
    _gxPipelineDestroy(pipeSlots->triList);
    pipeSlots->triList = pipeSlots->triFan = pipeSlots->triStrip = NULL;
    pipeSlots->lineList = pipeSlots->polyLine = NULL;
}

BOOL _geD3D9Im3DRenderOpen(void)
{
    GeD3D9Im3DState *im3d = &_geD3D9Im3D;
    // Writes start again at the front of the new index buffer.
    im3d->indexOffset = 0;
    // With hardware transform and lighting the buffer goes in the default pool; otherwise it goes
    // in system memory.
    const D3DPOOL pool =
        (_GeD3D9DeviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
    // The buffer holds 65535 16-bit indices. It is write-only and dynamic so that
    // DrawThroughIndexBuffer can append with NOOVERWRITE and restart with DISCARD.
    if (FAILED(GED3D9CHECK(_GeD3DDevice->CreateIndexBuffer(GED3D9IM3DMAXINDICES * sizeof(GeUInt16),
                                                          D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16,
                                                          pool, &im3d->indexBuffer, NULL),
                           "IDirect3DDevice9_CreateIndexBuffer(_GeD3DDevice, 65535 * sizeof(GeUInt16), "
                           "D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, d3dPool, "
                           "&_geD3D9Im3DIndexBuffer, NULL)")))
    {
        // Close checks each member before freeing it, so it can undo an open that stopped partway.
        _geD3D9Im3DRenderClose();
        return FALSE;
    }
    // Each layout's declaration is stored in its field; SetSubmitStates and DrawFromUserPointers
    // read them from there.
    _gpD3D9FindVertexDeclaration(declFullElements, &im3d->declFull);
    _gpD3D9FindVertexDeclaration(declTexturedElements, &im3d->declTextured);
    _gpD3D9FindVertexDeclaration(declPlainElements, &im3d->declPlain);
    return TRUE;
}

void _geD3D9Im3DRenderClose(void)
{
    GeD3D9Im3DState *im3d = &_geD3D9Im3D;
    if (im3d->indexBuffer)
    {
        im3d->indexBuffer->Release();
        // Nulling after the release makes a second close do nothing for this buffer.
        im3d->indexBuffer = NULL;
    }
    // The declarations are freed in the reverse order they were made.
    DeleteDeclaration(&im3d->declPlain);
    DeleteDeclaration(&im3d->declTextured);
    DeleteDeclaration(&im3d->declFull);
    // The ring buffer is only referenced here, not owned, so it is forgotten rather than released.
    im3d->vertexBuffer = NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL D3D9ImmInstanceNode(GxPipelineNode * /*self*/, const GxNodeBodyParams *params)
{
    // This runs in the transform pipeline and touches no vertices. It only records the pool from
    // params->data; the submit node reads it later.
    _geD3D9Im3D.pool = (GeIm3DPool *)params->data;
    return TRUE;
}

static void DeleteDeclaration(IDirect3DVertexDeclaration9 **declaration)
{
    if (*declaration)
    {
        // The pointer is nulled after deletion, so repeated closes skip it.
        GeD3D9DeleteVertexDeclaration(*declaration);
        *declaration = NULL;
    }
}
