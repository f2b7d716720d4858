// null_driver_im3d.h - the null driver's immediate-mode 3D pipelines: one
// transform node and one render node for every drawable type, which draw
// nothing but record each draw they receive.
#ifndef TESTS_SUPPORT_NULL_DRIVER_IM3D_H
#define TESTS_SUPPORT_NULL_DRIVER_IM3D_H

#include <vector>

#include "pipe/p2/geim3d.h"

struct GeIm3DRenderPipelines;

// One draw as the render node saw it.
struct NullIm3DDraw
{
    GeUInt32 primType;
    GeUInt32 numVertices;
    std::vector<GeUInt16> indices; // empty for a draw without indices
    GeUInt32 numIndices;
    GeUInt32 flags;
};

// The draws since the driver was installed, in order.
std::vector<NullIm3DDraw> &NullDriverIm3DDraws();

BOOL NullIm3DCreateTransformPipeline(GxPipeline **pipeSlot);
void NullIm3DDestroyTransformPipeline(GxPipeline **pipeSlot);
BOOL NullIm3DCreateRenderPipelines(GeIm3DRenderPipelines *pipeSlots);
void NullIm3DDestroyRenderPipelines(GeIm3DRenderPipelines *pipeSlots);

#endif
