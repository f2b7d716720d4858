// d3d9im3d.h - immediate-mode 3D on Direct3D 9: the platform pipelines (a
// transform node that remembers the vertex pool, a submit node that draws it
// unlit), the index buffer and vertex declarations they draw with, which are
// released before a device reset and made again after it.
#ifndef D3D9IM3D_H
#define D3D9IM3D_H

#include "driver/d3d9/d3d9types.h"
#include "pipe/p2/geim3d.h"
#include "pipe/p2/gepipeline.h"

// Indices in the dynamic index buffer.
#define GED3D9IM3DMAXINDICES 65535u
// Indexed draws of at most this many indices are expanded into plain draws.
#define GED3D9IM3DEXPANDLIMIT 8u

// The resources and state of the submit node.
struct GeD3D9Im3DState
{
    BOOL pipelinesMade; // the render pipelines exist
    GeIm3DPool *pool; // of the last transform
    IDirect3DIndexBuffer9 *indexBuffer;
    GeUInt32 indexOffset; // next free index
    IDirect3DVertexBuffer9 *vertexBuffer; // of the last vertex lock
    GeUInt32 baseIndex;                   // its first vertex
    IDirect3DVertexDeclaration9 *declFull;
    IDirect3DVertexDeclaration9 *declTextured;
    IDirect3DVertexDeclaration9 *declPlain;
};
extern GeD3D9Im3DState _geD3D9Im3D;

GxNodeDefinition *GxNodeDefinitionGetD3D9ImmInstance(void);
GxNodeDefinition *GxNodeDefinitionGetD3D9SubmitNoLight(void);
BOOL gxD3D9SubmitNode(GxPipelineNode *self, const GxNodeBodyParams *params);

BOOL _geIm3DCreatePlatformTransformPipeline(GxPipeline **pipeSlot);
void _geIm3DDestroyPlatformTransformPipeline(GxPipeline **pipeSlot);
BOOL _geIm3DCreatePlatformRenderPipelines(GeIm3DRenderPipelines *pipeSlots);
void _geIm3DDestroyPlatformRenderPipelines(GeIm3DRenderPipelines *pipeSlots);

// The index buffer and declarations; also around a device reset.
BOOL _geD3D9Im3DRenderOpen(void);
void _geD3D9Im3DRenderClose(void);

#endif
