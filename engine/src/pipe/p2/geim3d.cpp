// geim3d.cpp - immediate-mode 3D (see geim3d.h): the transform and its
// vertex pool, draws by primitive type through the current pipelines, the
// pipeline getters and setters, and the module's open and close, which take
// the platform pipelines from the installed driver.
#include "pipe/p2/geim3d.h"

#include <cstring>

#include "gedriver.h"
#include "pipe/p2/gepipeline.h"

// Module state.
GeModuleInfo im3DModule;

// Reaches a field of this module's block in the engine instance, found through im3DModule.
#define GEIM3DGLOBAL(field) (GEMODULEGLOBALS(GeIm3DGlobals, im3DModule)->field)

static BOOL Im3DActive(void);
static GxPipeline **RenderPipelineSlot(GeIm3DRenderPipelines *pipelines, GeUInt32 primType);
static BOOL ExecuteDraw(GxPipeline *pipeline);
static BOOL Im3DDrawIndices(GeUInt32 primType, GeUInt16 *indices, GeUInt32 numIndices);

GeIm3DVertex *GeIm3DTransform(GeIm3DVertex *vertices, GeInt32 numVertices, GeMatrix *ltm,
                              GeUInt32 flags)
{
    GEASSERT(im3DModule.numInstances);
    GECHECK(vertices, NULL);
    GECHECK(numVertices >= 0, NULL);
    // The limit matches 16-bit indices: 65536 vertices are numbered 0 to 65535, so every vertex a
    // GeUInt16 index can name exists.
    if (numVertices > geIM3DMAXVERTICES)
    {
        GEERROR(E_GX_TOOMANYVERTS);
        GEMESSAGE("Pipeline execution failed");
        return NULL;
    }
    // The pool keeps the caller's pointer, not a copy, so the array must stay alive until
    // GeIm3DEnd. A non-NULL pointer is also what marks a transform active for the draws.
    GeIm3DPool *pool = &GEIM3DGLOBAL(curPool);
    pool->numElements = (GeUInt32)numVertices;
    pool->vertices = vertices;
    pool->stride = sizeof(GeIm3DVertex);
    pool->stash.matrix = ltm;
    // With geIM3DOPAQUE (0x02) the stash holds 0x1A after geIM3DALWAYSFLAGS is added.
    pool->stash.flags = flags | geIM3DALWAYSFLAGS;
    if (!GxPipelineExecute(GEIM3DGLOBAL(currentTransformPipeline), pool, TRUE))
    {
        GEMESSAGE("Pipeline execution failed");
        return NULL;
    }
    return vertices;
}

BOOL GeIm3DEnd(void)
{
    GEASSERT(im3DModule.numInstances);
    // Ending with no active transform returns FALSE without an error. Otherwise zeroing the pool
    // clears its vertex pointer, so draws are refused until the next transform.
    if (!Im3DActive())
        return FALSE;
    memset(&GEIM3DGLOBAL(curPool), 0, sizeof(GeIm3DPool));
    return TRUE;
}

BOOL GeIm3DRenderPrimitive(GePrimitiveType primType)
{
    GEASSERT(im3DModule.numInstances);
    if (!Im3DActive())
    {
        GEERROR(E_GX_IM3DNOTACTIVE);
        return FALSE;
    }
    GeIm3DPool *pool = &GEIM3DGLOBAL(curPool);
    const GeUInt32 numVerts = pool->numElements;
    GxPipeline *pipeline = NULL;
    // Counts are only asserted here, not rounded: a tri-list pool of 7 vertices reaches the
    // pipeline as 7. A point list has a pipeline slot but falls to the default and is refused.
    switch (primType)
    {
    case gePRIMTYPELINELIST:
        GEASSERT(numVerts >= 2 && (numVerts & 1) == 0);
        break;
    case gePRIMTYPEPOLYLINE:
        GEASSERT(numVerts >= 2);
        break;
    case gePRIMTYPETRILIST:
        GEASSERT(numVerts >= 3 && numVerts % 3 == 0);
        break;
    case gePRIMTYPETRISTRIP:
    case gePRIMTYPETRIFAN:
        GEASSERT(numVerts >= 3);
        break;
    default:
        GEERROR(E_GX_INVALIDPRIMTYPE, (GeInt32)primType);
        return FALSE;
    }
    // The switch above let through only types that have a slot, so the slot is not NULL here.
    pipeline = *RenderPipelineSlot(&GEIM3DGLOBAL(im3DRenderPipelines), primType);
    pool->stash.pipeline = NULL;
    pool->stash.primType = primType;
    pool->stash.indices = NULL;
    // A NULL index array with a count equal to the pool's vertex count draws the pool in order.
    // ExecuteDraw fills stash.pipeline.
    pool->stash.numIndices = numVerts;
    return ExecuteDraw(pipeline);
}

BOOL GeIm3DRenderIndexedPrimitive(GePrimitiveType primType, GeUInt16 *indices, GeInt32 numIndices)
{
    GEASSERT(im3DModule.numInstances);
    if (!Im3DActive())
    {
        GEERROR(E_GX_IM3DNOTACTIVE);
        return FALSE;
    }
    GECHECK(indices, FALSE);
    GECHECK(numIndices >= 0, FALSE);
    return Im3DDrawIndices(primType, indices, (GeUInt32)numIndices);
}

BOOL GeIm3DRenderTriangle(GeInt32 vert1, GeInt32 vert2, GeInt32 vert3)
{
    GEASSERT(im3DModule.numInstances);
    if (!Im3DActive())
    {
        GEERROR(E_GX_IM3DNOTACTIVE);
        return FALSE;
    }
    // The indices go through a heap block and the indexed path, and the block is freed whether or
    // not the draw succeeds.
    GeUInt16 *indices = (GeUInt16 *)GxHeapAlloc(GxHeapGetGlobalHeap(), 3 * sizeof(GeUInt16));
    if (!indices)
        return FALSE;
    // The casts run before the range test, but their values are used only when fits holds, so a
    // vert1 of 65536 refuses the draw rather than naming vertex 0.
    indices[0] = (GeUInt16)vert1;
    indices[1] = (GeUInt16)vert2;
    indices[2] = (GeUInt16)vert3;
    // Vertex numbers that do not fit an index are out of range.
    const BOOL fits = vert1 >= 0 && vert2 >= 0 && vert3 >= 0 && vert1 <= 0xFFFF && vert2 <= 0xFFFF &&
                      vert3 <= 0xFFFF;
    const BOOL drawn = fits && Im3DDrawIndices(gePRIMTYPETRILIST, indices, 3);
    GxHeapFree(GxHeapGetGlobalHeap(), indices);
    return drawn;
}

BOOL GeIm3DRenderLine(GeInt32 vert1, GeInt32 vert2)
{
    GEASSERT(im3DModule.numInstances);
    if (!Im3DActive())
    {
        GEERROR(E_GX_IM3DNOTACTIVE);
        return FALSE;
    }
    GeUInt16 *indices = (GeUInt16 *)GxHeapAlloc(GxHeapGetGlobalHeap(), 2 * sizeof(GeUInt16));
    if (!indices)
        return FALSE;
    indices[0] = (GeUInt16)vert1;
    indices[1] = (GeUInt16)vert2;
    // Same rule as GeIm3DRenderTriangle: each number must be 0 to 0xFFFF, and Im3DDrawIndices then
    // checks it against the pool's vertex count.
    const BOOL fits = vert1 >= 0 && vert2 >= 0 && vert1 <= 0xFFFF && vert2 <= 0xFFFF;
    const BOOL drawn = fits && Im3DDrawIndices(gePRIMTYPELINELIST, indices, 2);
    GxHeapFree(GxHeapGetGlobalHeap(), indices);
    return drawn;
}

GxPipeline *GeIm3DGetTransformPipeline(void)
{
    GEASSERT(im3DModule.numInstances);
    return GEIM3DGLOBAL(currentTransformPipeline);
}

GxPipeline *GeIm3DGetRenderPipeline(GePrimitiveType primType)
{
    GEASSERT(im3DModule.numInstances);
    GxPipeline **slot = RenderPipelineSlot(&GEIM3DGLOBAL(im3DRenderPipelines), primType);
    if (!slot)
    {
        GEERROR(E_GX_INVALIDPRIMTYPE, (GeInt32)primType);
        return NULL;
    }
    GxPipeline *result = *slot;
    // A valid type's slot is asserted to hold a pipeline, so a debug build stops on a type with
    // none installed.
    GEASSERT(NULL != result);
    return result;
}

GxPipeline *GeIm3DSetTransformPipeline(GxPipeline *pipeline)
{
    GEASSERT(im3DModule.numInstances);
    // NULL puts back the platform pipeline made at open. The pipeline now current is returned.
    GEIM3DGLOBAL(currentTransformPipeline) = pipeline ? pipeline : GEIM3DGLOBAL(platformTransformPipeline);
    return GEIM3DGLOBAL(currentTransformPipeline);
}

GxPipeline *GeIm3DSetRenderPipeline(GxPipeline *pipeline, GePrimitiveType primType)
{
    GEASSERT(im3DModule.numInstances);
    GxPipeline **slot = RenderPipelineSlot(&GEIM3DGLOBAL(im3DRenderPipelines), primType);
    if (!slot)
    {
        GEERROR(E_GX_INVALIDPRIMTYPE, (GeInt32)primType);
        return NULL;
    }
    // NULL puts back this primitive type's platform pipeline. The returned pipeline is the one now
    // installed.
    if (!pipeline)
    {
        pipeline = *RenderPipelineSlot(&GEIM3DGLOBAL(platformRenderPipelines), primType);
        GEASSERT(NULL != pipeline);
    }
    *slot = pipeline;
    return pipeline;
}

GeIm3DPool *_geIm3DGetPool(void)
{
    return &GEIM3DGLOBAL(curPool);
}

// Goes on after a bad index, so a debug build asserts on each one. Zero indices give TRUE.
BOOL validate_vertices(const GeUInt16 *indices, GeUInt32 numIndices, GeUInt32 numVertices)
{
    BOOL valid = TRUE;
    for (GeUInt32 i = 0; i < numIndices; i++)
    {
        const BOOL validIndex = indices[i] < numVertices;
        GEASSERT(validIndex);
        valid = valid && validIndex;
    }
    return valid;
}

void *_geIm3DOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // Only one instance at a time. The offset is stored and the count raised before GEIM3DGLOBAL
    // is used, since that macro reaches the block through im3DModule.
    GEASSERT(im3DModule.numInstances == 0);
    im3DModule.globalsOffset = offset;
    im3DModule.numInstances++;
    memset(GEMODULEGLOBALS(GeIm3DGlobals, im3DModule), 0, sizeof(GeIm3DGlobals));

    const GeDriverEntry *driver = _geDriverGetInstalled();
    // Both creation entries must exist and succeed, transform first. If the transform one fails,
    // the render one is not called.
    const BOOL made = driver && driver->im3DCreatePlatformTransformPipeline &&
                      driver->im3DCreatePlatformRenderPipelines &&
                      driver->im3DCreatePlatformTransformPipeline(&GEIM3DGLOBAL(platformTransformPipeline)) &&
                      driver->im3DCreatePlatformRenderPipelines(&GEIM3DGLOBAL(platformRenderPipelines));
    if (!made)
    {
        GEMESSAGE("Failed to create generic and/or platform-specific default Im3D transform/render "
                  "pipelines");
        // Close lowers the count raised above and destroys only the platform pipelines that were
        // made.
        _geIm3DClose(instance, offset, 0);
        return NULL;
    }
    return instance;
}

void *_geIm3DClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    const GeDriverEntry *driver = _geDriverGetInstalled();
    // triList stands for the whole render set: it stays NULL from the zeroing at open unless the
    // driver's creation filled it, and the set is destroyed as one.
    if (GEIM3DGLOBAL(platformRenderPipelines).triList && driver && driver->im3DDestroyPlatformRenderPipelines)
        driver->im3DDestroyPlatformRenderPipelines(&GEIM3DGLOBAL(platformRenderPipelines));
    if (GEIM3DGLOBAL(platformTransformPipeline) && driver && driver->im3DDestroyPlatformTransformPipeline)
        driver->im3DDestroyPlatformTransformPipeline(&GEIM3DGLOBAL(platformTransformPipeline));
    im3DModule.numInstances--;
    return instance;
}

GxPipeline *_geIm3DPipelineCreate(GxNodeDefinition *nodeDef)
{
    GxPipeline *pipeline = GxPipelineCreate();
    if (!pipeline)
        return NULL;
    // The pipeline is marked as plugin 1 and gets its single node through lock, add fragment,
    // unlock. A failure at any step destroys it.
    pipeline->pluginId = 1;
    if (!GxPipelineLock(pipeline) ||
        !GxLockedPipeAddFragment(pipeline, NULL, nodeDef, (GxNodeDefinition *)NULL) ||
        !GxLockedPipeUnlock(pipeline))
    {
        _gxPipelineDestroy(pipeline);
        return NULL;
    }
    return pipeline;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL Im3DActive(void)
{
    // Active from GeIm3DTransform until GeIm3DEnd zeroes the pool.
    return GEIM3DGLOBAL(curPool).vertices != NULL;
}

// NULL for any type not listed, so a caller must test the result unless it has already filtered
// the type.
static GxPipeline **RenderPipelineSlot(GeIm3DRenderPipelines *pipelines, GeUInt32 primType)
{
    switch (primType)
    {
    case gePRIMTYPELINELIST:
        return &pipelines->lineList;
    case gePRIMTYPEPOLYLINE:
        return &pipelines->polyLine;
    case gePRIMTYPETRILIST:
        return &pipelines->triList;
    case gePRIMTYPETRISTRIP:
        return &pipelines->triStrip;
    case gePRIMTYPETRIFAN:
        return &pipelines->triFan;
    case gePRIMTYPEPOINTLIST:
        return &pipelines->pointList;
    default:
        return NULL;
    }
}

static BOOL ExecuteDraw(GxPipeline *pipeline)
{
    GeIm3DStash *stash = &GEIM3DGLOBAL(curPool).stash;
    // An empty slot refuses the draw. The pipeline is recorded in the stash before the stash is
    // handed to it as the draw's data.
    GECHECK(pipeline, FALSE);
    stash->pipeline = pipeline;
    return GxPipelineExecute(pipeline, stash, FALSE) != NULL;
}

// An indexed draw: the count rounded to whole primitives, every index below
// the vertex count (a draw naming a vertex that does not exist is refused).
static BOOL Im3DDrawIndices(GeUInt32 primType, GeUInt16 *indices, GeUInt32 numIndices)
{
    switch (primType)
    {
    case gePRIMTYPELINELIST:
        GEASSERT(numIndices >= 2);
        // Counts are rounded down to whole primitives: 5 line-list indices draw 2 lines (4
        // indices), and 7 tri-list indices draw 2 triangles (6).
        numIndices &= ~1u;
        break;
    case gePRIMTYPEPOLYLINE:
        GEASSERT(numIndices >= 2);
        break;
    case gePRIMTYPETRILIST:
        GEASSERT(numIndices >= 3);
        numIndices -= numIndices % 3;
        break;
    case gePRIMTYPETRISTRIP:
    case gePRIMTYPETRIFAN:
        GEASSERT(numIndices >= 3);
        break;
    default:
        GEERROR(E_GX_INVALIDPRIMTYPE, (GeInt32)primType);
        return FALSE;
    }
    GeIm3DPool *pool = &GEIM3DGLOBAL(curPool);
    GxPipeline *pipeline = *RenderPipelineSlot(&GEIM3DGLOBAL(im3DRenderPipelines), primType);
    pool->stash.indices = indices;
    pool->stash.pipeline = NULL;
    pool->stash.primType = primType;
    pool->stash.numIndices = numIndices;
    // Only the rounded count is validated, so an index dropped by rounding is never checked. An
    // index naming a vertex past the pool refuses the draw.
    if (!validate_vertices(indices, numIndices, pool->numElements))
        return FALSE;
    return ExecuteDraw(pipeline);
}
