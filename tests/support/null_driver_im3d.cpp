// null_driver_im3d.cpp - the null driver's immediate-mode 3D pipelines.
#include "support/null_driver_im3d.h"

#include "pipe/p2/gepipeline.h"
#include "support/nulldriver.h"

// Every draw the render node receives, appended in order; only ScopedNullDriver's constructor
// empties it, through NullDriverIm3DDraws.
static std::vector<NullIm3DDraw> draws;
// The pool of the last transform, as the transform node received it.
static GeIm3DPool *transformedPool = NULL;

// Keeps only the pool pointer from params->data. The render body later reads its element count, so
// a render with no transform since the pipeline was destroyed records 0 vertices.
static BOOL NullTransformBody(GxPipelineNode *, const GxNodeBodyParams *params)
{
    transformedPool = (GeIm3DPool *)params->data;
    return TRUE;
}

static BOOL NullRenderBody(GxPipelineNode *, const GxNodeBodyParams *params)
{
    const GeIm3DStash *stash = (const GeIm3DStash *)params->data;
    NullIm3DDraw draw;
    draw.primType = stash->primType;
    draw.numVertices = transformedPool ? transformedPool->numElements : 0;
    // The indices are copied out of the stash, so a recorded draw stays readable after the stash
    // is reused.
    if (stash->indices)
        draw.indices.assign(stash->indices, stash->indices + stash->numIndices);
    draw.numIndices = stash->numIndices;
    draw.flags = stash->flags;
    draws.push_back(draw);
    return TRUE;
}

static GxNodeDefinition nullTransformNode = {"NullIm3DTransform.gvl", {NullTransformBody, NULL, NULL, NULL, NULL, NULL, NULL}, {}, 0, FALSE, 0};
static GxNodeDefinition nullRenderNode = {"NullIm3DRender.gvl", {NullRenderBody, NULL, NULL, NULL, NULL, NULL, NULL}, {}, 0, FALSE, 0};

std::vector<NullIm3DDraw> &NullDriverIm3DDraws()
{
    return draws;
}

BOOL NullIm3DCreateTransformPipeline(GxPipeline **pipeSlot)
{
    // A failure requested through the driver settings returns before anything is built, so the
    // slot is left as it was.
    if (NullDriverConfig().failIm3D)
        return FALSE;
    *pipeSlot = _geIm3DPipelineCreate(&nullTransformNode);
    if (!*pipeSlot)
        return FALSE;
    GeIm3DSetTransformPipeline(*pipeSlot);
    return TRUE;
}

void NullIm3DDestroyTransformPipeline(GxPipeline **pipeSlot)
{
    // The pipeline is detached from the engine before it is destroyed, and the pool pointer from
    // its last transform is dropped with it.
    GeIm3DSetTransformPipeline(NULL);
    _gxPipelineDestroy(*pipeSlot);
    *pipeSlot = NULL;
    transformedPool = NULL;
}

BOOL NullIm3DCreateRenderPipelines(GeIm3DRenderPipelines *pipeSlots)
{
    GxPipeline *pipeline = _geIm3DPipelineCreate(&nullRenderNode);
    if (!pipeline)
        return FALSE;
    // All five slots share one pipeline, so the destroy function below frees it once, through
    // triList.
    pipeSlots->triList = pipeSlots->triFan = pipeSlots->triStrip = pipeline;
    pipeSlots->lineList = pipeSlots->polyLine = pipeline;
    // The one pipeline is registered for each of the five drawable primitive types.
    for (GePrimitiveType type : {gePRIMTYPETRILIST, gePRIMTYPETRIFAN, gePRIMTYPETRISTRIP, gePRIMTYPELINELIST,
                                 gePRIMTYPEPOLYLINE})
        GeIm3DSetRenderPipeline(pipeline, type);
    return TRUE;
}

void NullIm3DDestroyRenderPipelines(GeIm3DRenderPipelines *pipeSlots)
{
    for (GePrimitiveType type : {gePRIMTYPETRILIST, gePRIMTYPETRIFAN, gePRIMTYPETRISTRIP, gePRIMTYPELINELIST,
                                 gePRIMTYPEPOLYLINE})
        GeIm3DSetRenderPipeline(NULL, type);
    _gxPipelineDestroy(pipeSlots->triList);
    pipeSlots->triList = pipeSlots->triFan = pipeSlots->triStrip = NULL;
    pipeSlots->lineList = pipeSlots->polyLine = NULL;
}
