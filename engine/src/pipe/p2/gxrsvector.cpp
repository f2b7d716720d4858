// gxrsvector.cpp - render-state vectors (see gxrsvector.h): the fixed
// defaults, copies of the pipeline module's default vector, and snapshots of
// the engine's current render states.
#include "pipe/p2/gxpipeimpl.h"

#include "driver/common/gerenderstate.h"

static const GxRenderStateVector defaultVector = {
    gxRSVFLAGPERSPECTIVE | gxRSVFLAGZTEST | gxRSVFLAGZWRITE, // vertex alpha off
    2,          // Gouraud
    5,          // source alpha
    6,          // inverse source alpha
    NULL,       // no texture
    1,          // wrap
    1,          // wrap
    2,          // linear, no mipmaps
    0xFFFFFFFFu, // opaque white border
    0,          // no fog
    0xFFFFFFFFu, // opaque white fog
};

static BOOL EngineStarted(void);
static GeUInt32 ReadState(GeRenderState state);

GxRenderStateVector *GxRenderStateVectorSetDefaultRenderStateVector(GxRenderStateVector *rsv)
{
    if (!rsv)
    {
        GEERROR(E_GE_NULLP);
        return NULL;
    }
    if (EngineStarted())
    {
        *rsv = GEPIPELINEGLOBAL(defaultRenderState);
        return rsv;
    }
    // Before the engine has started only the module's own vector, while its
    // module opens, can be set.
    if (pipelineModule.globalsOffset == 0 || rsv != &GEPIPELINEGLOBAL(defaultRenderState))
    {
        GEERROR(E_GE_PLUGINNOTINIT);
        return NULL;
    }
    *rsv = defaultVector;
    return rsv;
}

const GxRenderStateVector *GxRenderStateVectorGetDefaultRenderStateVector(void)
{
    if (!EngineStarted())
    {
        GEERROR(E_GE_PLUGINNOTINIT);
        return NULL;
    }
    return &GEPIPELINEGLOBAL(defaultRenderState);
}

GxRenderStateVector *GxRenderStateVectorCreate(BOOL fromDriver)
{
    if (!EngineStarted())
    {
        GEERROR(E_GE_PLUGINNOTINIT);
        return NULL;
    }
    GxRenderStateVector *rsv =
        (GxRenderStateVector *)GeMalloc(sizeof(GxRenderStateVector), gxPIPEOBJECTHINT);
    if (!rsv)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)sizeof(GxRenderStateVector));
        return NULL;
    }
    if (!fromDriver)
    {
        *rsv = GEPIPELINEGLOBAL(defaultRenderState);
        return rsv;
    }
    if (!GxRenderStateVectorLoadDriverState(rsv))
    {
        GeFree(rsv);
        return NULL;
    }
    return rsv;
}

void GxRenderStateVectorDestroy(GxRenderStateVector *rsv)
{
    if (!rsv)
    {
        GEERROR(E_GE_NULLP);
        return;
    }
    GeFree(rsv);
}

GxRenderStateVector *GxRenderStateVectorLoadDriverState(GxRenderStateVector *rsv)
{
    if (!rsv)
    {
        GEERROR(E_GE_NULLP);
        return NULL;
    }
    rsv->flags = 0;
    if (ReadState(geRENDERSTATETEXTUREPERSPECTIVE))
        rsv->flags |= gxRSVFLAGPERSPECTIVE;
    if (ReadState(geRENDERSTATEZTESTENABLE))
        rsv->flags |= gxRSVFLAGZTEST;
    if (ReadState(geRENDERSTATEZWRITEENABLE))
        rsv->flags |= gxRSVFLAGZWRITE;
    if (ReadState(geRENDERSTATEVERTEXALPHAENABLE))
        rsv->flags |= gxRSVFLAGVERTEXALPHA;
    rsv->shadeMode = (GeInt32)ReadState(geRENDERSTATESHADEMODE);
    rsv->srcBlend = (GeInt32)ReadState(geRENDERSTATESRCBLEND);
    rsv->destBlend = (GeInt32)ReadState(geRENDERSTATEDESTBLEND);
    rsv->textureRaster = NULL;
    GeRenderStateGet(geRENDERSTATETEXTURERASTER, &rsv->textureRaster);

    // One address read serves both directions while they agree.
    GeInt32 address = 0;
    if (GeRenderStateGet(geRENDERSTATETEXTUREADDRESS, &address))
    {
        rsv->addressU = rsv->addressV = address;
    }
    else
    {
        rsv->addressU = (GeInt32)ReadState(geRENDERSTATETEXTUREADDRESSU);
        rsv->addressV = (GeInt32)ReadState(geRENDERSTATETEXTUREADDRESSV);
    }
    rsv->filterMode = (GeInt32)ReadState(geRENDERSTATETEXTUREFILTER);
    rsv->borderColor = ReadState(geRENDERSTATEBORDERCOLOR);
    rsv->fogType = (GeInt32)ReadState(geRENDERSTATEFOGTYPE);
    rsv->fogColor = ReadState(geRENDERSTATEFOGCOLOR);
    return rsv;
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL EngineStarted(void)
{
    return GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED && pipelineModule.numInstances;
}

// A 32-bit state's value; 0 when the driver declines it.
static GeUInt32 ReadState(GeRenderState state)
{
    GeUInt32 value = 0;
    GeRenderStateGet(state, &value);
    return value;
}
