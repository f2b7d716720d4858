// gxpipeimpl.h - what the pipeline module's files share and nothing else
// calls: the super block's layouts, node creation and destruction, copies of
// node definitions, the node hooks around locking and unlocking, the
// dependency analysis of the unlock and the execution context.
#ifndef GXPIPEIMPL_H
#define GXPIPEIMPL_H

#include "pipe/p2/gepipeline.h"

// Memory hints.
#define gxPIPEOBJECTHINT 0x30409u
#define gxPIPEBLOCKHINT 0x1030409u
#define gxPIPEBLOCKGROWHINT 0x1040409u
#define gxPIPETEMPHINT 0x10409u

// The guard word after every node's private data.
#define gxPRIVATEDATAGUARD 0x4D534D53u

// Sizes inside super blocks keep pointer alignment.
#define gxPIPEALIGN ((GeUInt32)sizeof(void *))
inline GeUInt32 GxPipeAlign(GeUInt32 size)
{
    return (size + gxPIPEALIGN - 1) & ~(gxPIPEALIGN - 1);
}

// The editable block: node records, then 32-entry output tables, then sort
// records, each maxNodesPerPipe long.
GeUInt32 _gxPipelineEditableSize(void);
GeUInt32 *_gxPipelineEditableOutputs(GxPipeline *pipeline, GeUInt32 slot);
GxPipelineNodeTopSortData *_gxPipelineEditableSortData(GxPipeline *pipeline, GeUInt32 slot);

// The index of a node record of this pipeline below numNodes, else gxNONODE.
GeUInt32 _gxPipelineNodeIndex(const GxPipeline *pipeline, const GxPipelineNode *node);

BOOL _NodeCreate(GxPipeline *pipeline, GxPipelineNode *node, GxNodeDefinition *nodeDef);
void PipelineNodeDestroy(GxPipelineNode *node, GxPipeline *pipeline);
GxNodeDefinition *_NodeClone(GxPipelineNode *node, GxClusterDefinition *extraClusterDef);
// A heap copy of a definition, unchanged (NULL on failure, reported).
GxNodeDefinition *_gxNodeDefinitionCopy(const GxNodeDefinition *nodeDef,
                                        GxClusterDefinition *extraClusterDef);

BOOL ReallocAndFixupSuperBlock(GxPipeline *pipeline, GeUInt32 size);
BOOL LockPipelineExpandData(GxPipeline *dst, GxPipeline *src);

// Hooks: nodeTermFn and the definition's use count for one node.
void _gxPipelineNodeTerm(GxPipelineNode *node);

// The dependency analysis between the two cursors of the super block.
struct GxUnlockMemory
{
    GeUInt8 *StalacTiteBase; // top cursor, moves down
    GeUInt8 *StalacMiteBase; // bottom cursor, moves up
};
extern GxUnlockMemory gMemoryLimits;
void *StalacTiteAlloc(GeUInt32 size);
void *StalacMiteAlloc(GeUInt32 size);
GeInt32 _gxChaseDependencies(GxPipeline *pipeline);
// Bytes of one node's requirement set for `clusters` clusters, and of one
// scope trace, as the analysis takes them from the top cursor.
GeUInt32 _gxReqBytes(GeUInt32 clusters);
GeUInt32 _gxScopeTraceBytes(void);
// The number of distinct non-NULL cluster definitions of the pipeline.
GeUInt32 PipelineCalcNumUniqueClusters(const GxPipeline *pipeline);

// The one execution running now.
struct GxExecCtx
{
    GxPipeline *pipeline;
    BOOL result;
    GxNodeBodyParams params;
};
extern GxExecCtx _gxExecCtxGlobal;
extern GxHeap *_gxHeapGlobal;
void _gxPacketDestroy(GxPacket *packet);
// Frees a cluster's own array and forgets its data.
void _gxClusterRelease(GxCluster *cluster);

#endif
