// nodeD3D9AtomicAllInOne.h - the pipeline node that draws an atomic on
// Direct3D 9 in one step: instance (or refresh) its geometry's vertex data,
// light it, set its world transform and call the render callback; with the
// default callbacks for atomics that choose the vertex streams and the
// declaration and fill the buffers.
#ifndef NODED3D9ATOMICALLINONE_H
#define NODED3D9ATOMICALLINONE_H

#include "world/pipe/p2/d3d9/D3D9pipe.h"

struct GpAtomic;

GxNodeDefinition *GxNodeDefinitionGetD3D9AtomicAllInOne(void);
BOOL D3D9AtomicAllInOneNode(GxPipelineNode *node, const GxNodeBodyParams *params);
BOOL D3D9AtomicAllInOnePipelineInit(GxPipelineNode *node);
BOOL D3D9AtomicDefaultInstanceCallback(void *object, GxD3D9ResEntryHeader *header, BOOL reinstance);
BOOL D3D9AtomicDefaultReinstanceCallback(void *object, GeResEntry *entry,
                                         GxD3D9AllInOneInstanceCallBack instanceCallback);
int D3D9VertexElementSortCB(const void *a, const void *b);

#endif
