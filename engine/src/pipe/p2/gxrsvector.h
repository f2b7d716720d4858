// gxrsvector.h - render-state vectors: snapshots of the engine render states
// that matter to pipeline nodes (blending, depth, shading, the texture raster
// with its addressing and filtering, border and fog colour, fog type, vertex
// alpha). The pipeline module keeps the default one; nothing applies a vector
// back to the device.
#ifndef GXRSVECTOR_H
#define GXRSVECTOR_H

#include "plcore/getypes.h"

struct GeRaster;

// Bits of GxRenderStateVector.flags.
#define gxRSVFLAGPERSPECTIVE 0x01
#define gxRSVFLAGZTEST 0x02
#define gxRSVFLAGZWRITE 0x04
#define gxRSVFLAGVERTEXALPHA 0x08

struct GxRenderStateVector
{
    GeUInt32 flags;
    GeInt32 shadeMode;
    GeInt32 srcBlend;
    GeInt32 destBlend;
    GeRaster *textureRaster;
    GeInt32 addressU;
    GeInt32 addressV;
    GeInt32 filterMode;
    GeUInt32 borderColor;
    GeInt32 fogType;
    GeUInt32 fogColor;
};

GxRenderStateVector *GxRenderStateVectorSetDefaultRenderStateVector(GxRenderStateVector *rsv);
const GxRenderStateVector *GxRenderStateVectorGetDefaultRenderStateVector(void);
GxRenderStateVector *GxRenderStateVectorCreate(BOOL fromDriver);
void GxRenderStateVectorDestroy(GxRenderStateVector *rsv);
GxRenderStateVector *GxRenderStateVectorLoadDriverState(GxRenderStateVector *rsv);

#endif
