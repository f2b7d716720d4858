// geim3d.h - immediate-mode 3D: caller-supplied object-space vertices drawn
// without geometry objects. A transform runs the current transform pipeline
// over the vertices; each draw runs the current render pipeline of its
// primitive type. The platform pipelines come from the installed driver when
// the module opens; callers may install their own per type.
//
//   if (GeIm3DTransform(vertices, 8, &ltm, geIM3DOPAQUE))
//   {
//       GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 36);
//       GeIm3DRenderLine(0, 1);
//       GeIm3DEnd();
//   }
#ifndef GEIM3D_H
#define GEIM3D_H

#include "plcore/getypes.h"
#include "plcore/gevector.h"
#include "geengine.h"

struct GeMatrix;
struct GxPipeline;
struct GxNodeDefinition;

// A vertex as the caller gives it (also the full vertex layout of the
// platform's fallback draws).
struct GeIm3DVertex
{
    GeV3d position;
    GeV3d normal; // not used by the platform render pipeline
    GeUInt32 color; // 0xAARRGGBB
    GeReal u;
    GeReal v;
};
static_assert(sizeof(GeIm3DVertex) == 36, "Im3D vertices are 36 bytes");

// Transform flags.
#define geIM3DTEXTURED 0x01
#define geIM3DOPAQUE 0x02
#define geIM3DNOCLIP 0x04
// Added to every transform's flags.
#define geIM3DALWAYSFLAGS 0x18

#define geIM3DMAXVERTICES 65536

// The current draw.
struct GeIm3DStash
{
    GeUInt32 flags;
    GeMatrix *matrix;
    GxPipeline *pipeline;
    GeUInt32 primType;
    GeUInt16 *indices;
    GeUInt32 numIndices;
};

// The vertices of the current transform.
struct GeIm3DPool
{
    GeUInt32 numElements;
    GeIm3DVertex *vertices; // NULL while no transform is active
    GeUInt32 stride;
    GeIm3DStash stash;
};

// One pipeline per primitive type, in this order.
struct GeIm3DRenderPipelines
{
    GxPipeline *triList;
    GxPipeline *triFan;
    GxPipeline *triStrip;
    GxPipeline *lineList;
    GxPipeline *polyLine;
    GxPipeline *pointList;
};

// The module's block in the engine instance.
struct GeIm3DGlobals
{
    GxPipeline *currentTransformPipeline;
    GeIm3DRenderPipelines im3DRenderPipelines;
    GxPipeline *platformTransformPipeline;
    GeIm3DRenderPipelines platformRenderPipelines;
    GeIm3DPool curPool;
};

extern GeModuleInfo im3DModule;

GeIm3DVertex *GeIm3DTransform(GeIm3DVertex *vertices, GeInt32 numVertices, GeMatrix *ltm,
                              GeUInt32 flags);
BOOL GeIm3DEnd(void);
BOOL GeIm3DRenderPrimitive(GePrimitiveType primType);
BOOL GeIm3DRenderIndexedPrimitive(GePrimitiveType primType, GeUInt16 *indices, GeInt32 numIndices);
BOOL GeIm3DRenderTriangle(GeInt32 vert1, GeInt32 vert2, GeInt32 vert3);
BOOL GeIm3DRenderLine(GeInt32 vert1, GeInt32 vert2);
GxPipeline *GeIm3DGetTransformPipeline(void);
GxPipeline *GeIm3DGetRenderPipeline(GePrimitiveType primType);
GxPipeline *GeIm3DSetTransformPipeline(GxPipeline *pipeline);
GxPipeline *GeIm3DSetRenderPipeline(GxPipeline *pipeline, GePrimitiveType primType);
GeIm3DPool *_geIm3DGetPool(void);
BOOL validate_vertices(const GeUInt16 *indices, GeUInt32 numIndices, GeUInt32 numVertices);

void *_geIm3DOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geIm3DClose(void *instance, GeInt32 offset, GeInt32 size);

// For drivers: a one-node Im3D pipeline (plugin 1) of the definition,
// unlocked; NULL on failure with nothing left behind.
GxPipeline *_geIm3DPipelineCreate(GxNodeDefinition *nodeDef);

#endif
