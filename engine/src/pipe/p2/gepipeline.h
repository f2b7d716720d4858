// gepipeline.h - rendering pipelines: directed acyclic graphs of nodes, each an
// instance of a node definition (a body that does the work, life-cycle hooks,
// the clusters of packet data it is interested in, its outputs). A pipeline is
// edited while locked and executed once unlocked; this module also owns the
// global pipeline heap and the default render-state vector.
//
// Building and running one (the pattern of every layer that draws):
//
//   GxPipeline *pipe = GxPipelineCreate();
//   pipe->pluginId = 1;
//   if (GxPipelineLock(pipe) &&
//       GxLockedPipeAddFragment(pipe, NULL, &myNodeDef, (GxNodeDefinition *)NULL) &&
//       GxLockedPipeUnlock(pipe))
//       GxPipelineExecute(pipe, myData, TRUE);
//   _gxPipelineDestroy(pipe);
#ifndef GEPIPELINE_H
#define GEPIPELINE_H

#include "plcore/getypes.h"
#include "geengine.h"
#include "pipe/p2/gxheap.h"
#include "pipe/p2/gxrsvector.h"

struct GxPipeline;
struct GxPipelineNode;
struct GxNodeDefinition;
struct GxPacket;
struct GxCluster;
struct GxPipelineCluster;
struct GxPipelineNodeTopSortData;

// Limits of a node definition.
#define GXNODEMAXOUTPUTS 32
#define GXNODEMAXCLUSTERSOFINTEREST 32

// No node: an unconnected output, a missing index.
#define gxNONODE 0xFFFFFFFFu

// What a node needs of a cluster on its input.
enum GxClusterValidityReq
{
    gxCLREQ_NONE = 0,
    gxCLREQ_REQUIRED = 1,
    gxCLREQ_IFPRESENT = 2
};

// What a node does to a cluster on the way out through an output.
enum GxClusterValid
{
    gxCLVALID_PASSTHROUGH = 0,
    gxCLVALID_VALID = 1,
    gxCLVALID_DROPPED = 2
};

// Packet states of a pipeline's one packet.
enum GxPacketState
{
    gxPKST_NONE = 0,
    gxPKST_UNUSED = 1,
    gxPKST_INUSE = 2,
    gxPKST_DISPATCHED = 3
};

// Cluster flags.
#define gxCLFLAGS_VALID 0x01
#define gxCLFLAGS_EXTERNAL 0x02
#define gxCLFLAGS_EXTERNALMUTABLE 0x04
#define gxCLFLAGS_WRITTEN 0x08

// What a node body receives: the data given to GxPipelineExecute and the
// pipeline module's global heap.
struct GxNodeBodyParams
{
    void *data;
    GxHeap *heap;
};

typedef BOOL (*GxNodeBodyFn)(GxPipelineNode *self, const GxNodeBodyParams *params);
typedef BOOL (*GxNodeDefInitFn)(GxNodeDefinition *self);
typedef void (*GxNodeDefTermFn)(GxNodeDefinition *self);
typedef BOOL (*GxPipelineNodeInitFn)(GxPipelineNode *self);
typedef void (*GxPipelineNodeTermFn)(GxPipelineNode *self);
typedef BOOL (*GxPipelineNodeConfigFn)(GxPipelineNode *self, GxPipeline *pipeline);
typedef GeInt32 (*GxConfigMsgHandlerFn)(GxPipelineNode *self, GeUInt32 msg, GeUInt32 intParam,
                                        void *ptrParam);

struct GxNodeMethodTable
{
    GxNodeBodyFn bodyFn;
    GxNodeDefInitFn defInitFn;
    GxNodeDefTermFn defTermFn;
    GxPipelineNodeInitFn nodeInitFn;
    GxPipelineNodeTermFn nodeTermFn;
    GxPipelineNodeConfigFn nodeConfigFn;
    GxConfigMsgHandlerFn configMsgFn;
};

// A kind of per-packet data, supplied by the node kind that defines it.
struct GxClusterDefinition
{
    const GeChar *name;
    GeUInt32 defaultStride;
    GeUInt32 defaultAttributes; // copied into each pipeline's cluster record
};

struct GxInterestCluster
{
    GxClusterDefinition *clusterDef;
    GeUInt32 keepAlways; // the cluster gets a slot here even if nobody downstream asks
    GeUInt32 reserved;
};

struct GxOutputDesc
{
    const GeChar *name;
    GeUInt32 *clusterValidity; // one per cluster of interest
    GeUInt32 otherValidity;    // for every other cluster
};

struct GxNodeIo
{
    GeUInt32 numClustersOfInterest;
    GxInterestCluster *clustersOfInterest;
    GeUInt32 *inputRequirements; // one per cluster of interest
    GeUInt32 numOutputs;
    GxOutputDesc *outputs;
};

struct GxNodeDefinition
{
    const GeChar *name;
    GxNodeMethodTable methods;
    GxNodeIo io;
    GeUInt32 privateDataSize;
    BOOL isHeapCopy;
    GeInt32 InputPipesCnt; // nodes of unlocked pipelines using this definition
};

struct GxPipelineNode
{
    GxNodeDefinition *nodeDef; // live while non-NULL
    GeUInt32 numOutputs;
    GeUInt32 *outputs;
    GxPipelineCluster **slotClusterRefs;
    GeUInt32 *slotContinueBits;
    void *privateData;
    GeUInt32 *inputToClusterSlot;
    GxPipelineNodeTopSortData *topSortData; // while locked
    void *initData;
    GeUInt32 initDataSize;
};

// The sort record of a node while its pipeline is locked.
struct GxReq;
struct GxPipelineNodeTopSortData
{
    GeUInt32 inputCount;
    GeUInt32 inputsVisited;
    GxReq *req;
};

// One record per distinct cluster definition of an unlocked pipeline.
struct GxPipelineCluster
{
    GxClusterDefinition *clusterDef;
    GeUInt32 creationAttributes;
};

// What the first node needs of a packet handed over from another pipeline.
// The sort key is a stable 32-bit identity of the cluster definition.
struct GxPipelineRequiresCluster
{
    GxClusterDefinition *clusterDef;
    GeUInt32 requirement;
    GeUInt32 slot;
    GeUInt32 sortKey;
};

struct GxCluster
{
    GeUInt16 flags;
    GeUInt16 stride;
    void *data;
    void *current;
    GeUInt32 capacity;
    GeUInt32 count;
    GxPipelineCluster *pipelineCluster;
    GeUInt32 attributes;
};

// A packet; its clusterCount clusters follow it (GxPacketClusters).
struct GxPacket
{
    GeUInt16 flags;
    GeUInt16 clusterCount;
    GxPipeline *pipeline;
    GeUInt32 *inputToClusterSlot;
    GeUInt32 *slotContinueBits;
    GxPipelineCluster **slotClusterRefs;
};

inline GxCluster *GxPacketClusters(GxPacket *packet)
{
    return (GxCluster *)(packet + 1);
}

struct GxPipeline
{
    BOOL locked;
    GeUInt32 numNodes;
    GxPipelineNode *nodes;
    GeUInt32 numClusterSlots;
    GeInt32 embeddedPacketState;
    GxPacket *embeddedPacket;
    GeUInt32 inputRequirementCount;
    GxPipelineRequiresCluster *inputRequirements;
    void *superBlock;
    GeUInt32 superBlockSize;
    GeUInt32 entryPoint;
    GeUInt32 pluginId;
    GeUInt32 pluginExtraData;
};

// The module's block in the engine instance.
struct GePipelineGlobals
{
    GeFreeList *pipesFreeList;
    GxRenderStateVector defaultRenderState;
    GeUInt32 maxNodesPerPipe;
};

extern GeModuleInfo pipelineModule;
#define GEPIPELINEGLOBAL(field) (GEMODULEGLOBALS(GePipelineGlobals, pipelineModule)->field)

// The node limit of pipelines made after the next engine start.
extern GeUInt32 _gxPipelineMaxNodes;

// Module.
void *_geRenderPipelineOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geRenderPipelineClose(void *instance, GeInt32 offset, GeInt32 size);
BOOL _gxPipelineOpen(void);
BOOL _gxPipelineClose(void);
GeUInt32 GxPipelineSetFreeListCreateParams(GeUInt32 blockEntries, GeUInt32 preallocBlocks);
BOOL _gePipeAttach(void);
void _gePipeInitForCamera(struct GeCamera *camera);
GxHeap *GxHeapGetGlobalHeap(void);

// Creation, destruction, locking and cloning.
GxPipeline *GxPipelineCreate(void);
void _gxPipelineDestroy(GxPipeline *pipeline);
GxPipeline *GxPipelineLock(GxPipeline *pipeline);
GxPipeline *GxLockedPipeUnlock(GxPipeline *pipeline);
GxPipeline *GxPipelineClone(GxPipeline *pipeline);

// Editing a locked pipeline.
GxPipeline *GxLockedPipeAddFragment(GxPipeline *pipeline, GeUInt32 *firstIndexOut,
                                    GxNodeDefinition *nodeDef1, ...);
GxPipeline *GxLockedPipeReplaceNode(GxPipeline *pipeline, GxPipelineNode *node,
                                    GxNodeDefinition *nodeDef);
GxPipeline *GxLockedPipeDeleteNode(GxPipeline *pipeline, GxPipelineNode *node);
GxPipeline *GxLockedPipeSetEntryPoint(GxPipeline *pipeline, GxPipelineNode *node);
GxPipelineNode *GxLockedPipeGetEntryPoint(GxPipeline *pipeline);
GxPipeline *GxLockedPipeAddPath(GxPipeline *pipeline, GeUInt32 *out, GxPipelineNode *node);
GxPipeline *GxLockedPipeDeletePath(GxPipeline *pipeline, GeUInt32 *out, GxPipelineNode *node);
GxPipeline *GxPipelineNodeRequestCluster(GxPipeline *pipeline, GxPipelineNode *node,
                                         GxClusterDefinition *clusterDef);
GxPipeline *GxPipelineNodeReplaceCluster(GxPipeline *pipeline, GxPipelineNode *node,
                                         GxClusterDefinition *oldClusterDef,
                                         GxClusterDefinition *newClusterDef);
GxPipeline *GxPipelineInsertDebugNode(GxPipeline *pipeline, GxPipelineNode *before,
                                      GxPipelineNode *after, GxNodeDefinition *debugNodeDef);

// Queries.
GxPipelineNode *GxPipelineFindNodeByName(GxPipeline *pipeline, const GeChar *name,
                                         GxPipelineNode *startNode, GeUInt32 *indexOut);
GxPipelineNode *GxPipelineFindNodeByIndex(GxPipeline *pipeline, GeUInt32 index);
GeUInt32 *GxPipelineNodeFindOutputByName(GxPipelineNode *node, const GeChar *outputName);
GeUInt32 *GxPipelineNodeFindOutputByIndex(GxPipelineNode *node, GeUInt32 index);
GxPipelineNode *GxPipelineNodeFindInput(GxPipelineNode *node);
void *GxPipelineNodeCreateInitData(GxPipelineNode *node, GeUInt32 size);
void *GxPipelineNodeGetInitData(GxPipelineNode *node);
GxNodeDefinition *GxPipelineNodeCloneDefinition(GxPipelineNode *node,
                                                GxClusterDefinition *clusterDef);

// Execution.
GxPipeline *GxPipelineExecute(GxPipeline *pipeline, void *data, BOOL heapReset);
GxPacket *GxPacketCreate(GxPipelineNode *node);
GxPacket *GxPacketFetch(GxPipelineNode *node);
void GxPacketDispatch(GxPacket *packet, GeUInt32 output, GxPipelineNode *node);
void GxPacketDispatchToPipeline(GxPacket *packet, GxPipeline *dest, GxPipelineNode *node);
GeInt32 GxPipelineNodeSendConfigMsg(GxPipelineNode *dest, GeUInt32 msg, GeUInt32 intParam,
                                    void *ptrParam);
typedef GxPipelineNode *(*GxPipelineNodeOutputCallBack)(GxPipelineNode *node,
                                                        GxPipelineNode *target, void *data);
GxPipelineNode *GxPipelineNodeForAllConnectedOutputs(GxPipelineNode *node, GxPipeline *pipeline,
                                                     GxPipelineNodeOutputCallBack callback,
                                                     void *data);

// Clusters.
GxCluster *GxClusterLockRead(GxPacket *packet, GeUInt32 clusterIndex);
GxCluster *GxClusterLockWrite(GxPacket *packet, GeUInt32 clusterIndex);
void GxClusterUnlock(GxCluster *cluster);
GxCluster *GxClusterSetStride(GxCluster *cluster, GeUInt32 stride);
GxCluster *GxClusterSetExternalData(GxCluster *cluster, void *data, GeUInt32 stride,
                                    GeUInt32 numElements);
GxCluster *GxClusterSetData(GxCluster *cluster, void *data, GeUInt32 stride,
                            GeUInt32 numElements);
GxCluster *GxClusterInitializeData(GxCluster *cluster, GeUInt32 numElements, GeUInt32 stride);
GxCluster *GxClusterResizeData(GxCluster *cluster, GeUInt32 numElements);
GxCluster *GxClusterDestroyData(GxCluster *cluster);
GeUInt32 GxClusterGetAttributes(const GxCluster *cluster);
GxCluster *GxClusterSetAttributes(GxCluster *cluster, GeUInt32 attributes);
GeUInt32 GxPipelineClusterGetCreationAttributes(const GxPipelineCluster *cluster);
GxPipelineCluster *GxPipelineClusterSetCreationAttributes(GxPipelineCluster *cluster,
                                                          GeUInt32 attributes);
GxPipelineCluster *GxPipelineNodeGetPipelineCluster(GxPipelineNode *node,
                                                    GeUInt32 clustersOfInterestIndex);

// Sorting records of recordSize bytes ascending by the u32 key at keyOffset.
void _gx_gxRadixExchangeSort(void *base, GeUInt32 count, GeUInt32 recordSize, GeUInt32 keyOffset,
                             GeUInt32 minKey, GeUInt32 maxKey);
void _gxSelectionSort(void *base, GeUInt32 count, GeUInt32 recordSize, GeUInt32 keyOffset,
                      GeUInt32 minKey, GeUInt32 maxKey);

// Asserts that every node's private-data guard word is intact.
void _gePipelineCheckForTramplingOfNodePrivateSpace(GxPipeline *pipeline);

#endif
