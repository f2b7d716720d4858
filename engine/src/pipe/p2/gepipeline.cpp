// gepipeline.cpp - the pipeline module: its open and close at engine start
// and stop (the global heap, the pipeline free list, the node limit, the
// default render-state vector) and the execution of unlocked pipelines with
// the one packet that their nodes pass on.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

// Module state.
GeModuleInfo pipelineModule;
GeUInt32 _gxPipelineMaxNodes = 64;
GxHeap *_gxHeapGlobal = NULL;
GxExecCtx _gxExecCtxGlobal;
static BOOL pipelineModuleOpen = FALSE;
static GeUInt32 globalHeapSize = 4096;
static GeUInt32 freeListBlockEntries = 64;
static GeUInt32 freeListPreallocBlocks = 1;
// The free list's descriptor lives here, not in a free list of descriptors.
static GeFreeList pipesFreeListDescriptor;

static GxPipelineNode *_gxEmbeddedPacketBetweenNodes(GxPipeline *pipeline, GxPipelineNode *node,
                                                     GeUInt32 output);
static void _gxEmbeddedPacketBetweenPipelines(GxPipeline *from, GxPipeline *to);
static void DestroyIfHeld(GxPipeline *pipeline);

// The offset is stored before _gxPipelineOpen runs because every GEPIPELINEGLOBAL access inside it
// resolves through globalsOffset. The instance count rises only when the open succeeds, and a NULL
// return reports the failure to the engine.
void *_geRenderPipelineOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    pipelineModule.globalsOffset = offset;
    if (!_gxPipelineOpen())
        return NULL;
    pipelineModule.numInstances++;
    return instance;
}

// Close cannot fail here, so the instance count always drops and the instance is always returned.
void *_geRenderPipelineClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    _gxPipelineClose();
    pipelineModule.numInstances--;
    return instance;
}

// A second open while already open fails instead of doing nothing. Resources are made heap first,
// then the free list. If the free list fails, the heap is destroyed again, so a failed open leaves
// nothing behind.
BOOL _gxPipelineOpen(void)
{
    if (pipelineModuleOpen)
        return FALSE;
    _gxHeapGlobal = GxHeapCreate(globalHeapSize);
    if (!_gxHeapGlobal)
    {
        GEMESSAGE("Could not create global pipeline heap.");
        return FALSE;
    }
    GEPIPELINEGLOBAL(pipesFreeList) = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GxPipeline), (GeInt32)freeListBlockEntries, (GeInt32)alignof(GxPipeline),
        (GeInt32)freeListPreallocBlocks, &pipesFreeListDescriptor, 0x40409u);
    if (!GEPIPELINEGLOBAL(pipesFreeList))
    {
        GEMESSAGE("Could not create GxPipeline freelist.");
        GxHeapDestroy(_gxHeapGlobal);
        _gxHeapGlobal = NULL;
        return FALSE;
    }
    GEPIPELINEGLOBAL(maxNodesPerPipe) = _gxPipelineMaxNodes;
    // Zeroing the context leaves its pipeline NULL, which GxPipelineExecute reads as "no execution
    // in progress".
    memset(&_gxExecCtxGlobal, 0, sizeof(_gxExecCtxGlobal));
    pipelineModuleOpen = TRUE;
    GxRenderStateVectorSetDefaultRenderStateVector(&GEPIPELINEGLOBAL(defaultRenderState));
    return TRUE;
}

// Closing a module that is not open does nothing and still returns TRUE. Teardown runs in the
// reverse order of creation.
BOOL _gxPipelineClose(void)
{
    if (pipelineModuleOpen)
    {
        GeFreeListDestroy(GEPIPELINEGLOBAL(pipesFreeList));
        GEPIPELINEGLOBAL(pipesFreeList) = NULL;
        GxHeapDestroy(_gxHeapGlobal);
        _gxHeapGlobal = NULL;
        pipelineModuleOpen = FALSE;
    }
    return TRUE;
}

// Both values are read only by _gxPipelineOpen, so they take effect at the next open. The return
// value is just blockEntries echoed back.
GeUInt32 GxPipelineSetFreeListCreateParams(GeUInt32 blockEntries, GeUInt32 preallocBlocks)
{
    freeListBlockEntries = blockEntries;
    freeListPreallocBlocks = preallocBlocks;
    return blockEntries;
}

BOOL _gePipeAttach(void)
{
    return TRUE;
}

void _gePipeInitForCamera(GeCamera * /*camera*/)
{
}

GxHeap *GxHeapGetGlobalHeap(void)
{
    return _gxHeapGlobal;
}

// Preconditions: the module is open, no other execution is running (a body calling this again
// fails the second check), and the pipeline is unlocked and has nodes. Execution is depth first:
// each GxPacketDispatch runs the next body inside the current one. So when the entry body returns,
// the whole graph has run. The result is the pipeline, or NULL if any body returned FALSE.
GxPipeline *GxPipelineExecute(GxPipeline *pipeline, void *data, BOOL heapReset)
{
    const BOOL GxPipelineInstanced = pipelineModuleOpen;
    GECHECK(GxPipelineInstanced, NULL);
    GECHECK(_gxExecCtxGlobal.pipeline == NULL, NULL);
    GECHECK(pipeline, NULL);
    GECHECK(!pipeline->locked && pipeline->numNodes > 0, NULL);

    // The global heap is reset only when the caller asks and something was allocated since the
    // last reset.
    if (heapReset && _gxHeapGlobal->dirty)
        _gxHeapReset(_gxHeapGlobal);

    _gxExecCtxGlobal.result = TRUE;
    _gxExecCtxGlobal.params.data = data;
    _gxExecCtxGlobal.params.heap = _gxHeapGlobal;
    _gxExecCtxGlobal.pipeline = pipeline;

    GEASSERT(pipeline->embeddedPacketState == gxPKST_UNUSED ||
             pipeline->embeddedPacketState == gxPKST_NONE);
    // NONE marks a run with no packet yet; GxPacketCreate accepts it like UNUSED.
    pipeline->embeddedPacketState = gxPKST_NONE;

    // Node 0 is taken as the entry. A node with no body counts as success.
    GxPipelineNode *entry = &pipeline->nodes[0];
    if (entry->nodeDef->methods.bodyFn &&
        !entry->nodeDef->methods.bodyFn(entry, &_gxExecCtxGlobal.params))
        _gxExecCtxGlobal.result = FALSE;

    // A packet the graph left in use, or dispatched but never fetched, is destroyed here.
    DestroyIfHeld(pipeline);

    // The context is cleared before returning so that the next GxPipelineExecute passes the
    // reentry check.
    const BOOL result = _gxExecCtxGlobal.result;
    _gxExecCtxGlobal.pipeline = NULL;
    _gxExecCtxGlobal.params.data = NULL;
    _gxExecCtxGlobal.params.heap = NULL;
    return result ? pipeline : NULL;
}

// Claims the pipeline's single embedded packet, so a second create before the packet is destroyed
// fails. The packet takes the node's tables so that ClusterOfInterest can map the node's cluster
// indices to slots.
GxPacket *GxPacketCreate(GxPipelineNode *node)
{
    GxPipeline *pipeline = _gxExecCtxGlobal.pipeline;
    GECHECK(pipeline, NULL);
    GECHECK(node, NULL);
    GECHECK(pipeline->embeddedPacketState == gxPKST_UNUSED ||
                pipeline->embeddedPacketState == gxPKST_NONE,
            NULL);
    pipeline->embeddedPacketState = gxPKST_INUSE;
    GxPacket *packet = pipeline->embeddedPacket;
    packet->inputToClusterSlot = node->inputToClusterSlot;
    packet->slotContinueBits = node->slotContinueBits;
    packet->slotClusterRefs = node->slotClusterRefs;
    return packet;
}

// Returns the packet only in DISPATCHED state, that is, one handed on by GxPacketDispatch or
// GxPacketDispatchToPipeline. It returns NULL when nothing arrived, for example at the entry node
// where the state is NONE.
GxPacket *GxPacketFetch(GxPipelineNode * /*node*/)
{
    GxPipeline *pipeline = _gxExecCtxGlobal.pipeline;
    GECHECK(pipeline, NULL);
    GECHECK((_gxExecCtxGlobal.pipeline)->embeddedPacketState != gxPKST_INUSE, NULL);
    if (pipeline->embeddedPacketState != gxPKST_DISPATCHED)
        return NULL;
    pipeline->embeddedPacketState = gxPKST_INUSE;
    return pipeline->embeddedPacket;
}

// Once a body has failed, later bodies are skipped but the packet is still destroyed. Example:
// dispatching to an unconnected output gives next == NULL, the packet stays INUSE, and
// DestroyIfHeld discards it.
void GxPacketDispatch(GxPacket *packet, GeUInt32 output, GxPipelineNode *node)
{
    GxPipeline *pipeline = _gxExecCtxGlobal.pipeline;
    GECHECK(pipeline, );
    GECHECK(packet == pipeline->embeddedPacket, );
    GECHECK(node, );
    if (_gxExecCtxGlobal.result)
    {
        GxPipelineNode *next = _gxEmbeddedPacketBetweenNodes(pipeline, node, output);
        if (next && next->nodeDef->methods.bodyFn &&
            !next->nodeDef->methods.bodyFn(next, &_gxExecCtxGlobal.params))
            _gxExecCtxGlobal.result = FALSE;
    }
    DestroyIfHeld(pipeline);
}

// While dest's entry body runs, the context points at dest so its create, fetch and dispatch calls
// act on dest's packet. Afterwards the context is restored so the caller continues in its own
// pipeline.
void GxPacketDispatchToPipeline(GxPacket *packet, GxPipeline *dest, GxPipelineNode *node)
{
    GxPipeline *pipeline = _gxExecCtxGlobal.pipeline;
    GECHECK(pipeline, );
    GECHECK(packet == pipeline->embeddedPacket, );
    GECHECK(dest && !dest->locked && dest->numNodes > 0, );
    GECHECK(node, );
    if (_gxExecCtxGlobal.result)
    {
        _gxEmbeddedPacketBetweenPipelines(pipeline, dest);
        _gxExecCtxGlobal.pipeline = dest;
        GxPipelineNode *entry = &dest->nodes[0];
        if (entry->nodeDef->methods.bodyFn &&
            !entry->nodeDef->methods.bodyFn(entry, &_gxExecCtxGlobal.params))
            _gxExecCtxGlobal.result = FALSE;
        _gxExecCtxGlobal.pipeline = pipeline;
    }
    DestroyIfHeld(dest);
}

// Returns -1 for a missing node or definition, and 0 when the definition has no message handler.
GeInt32 GxPipelineNodeSendConfigMsg(GxPipelineNode *dest, GeUInt32 msg, GeUInt32 intParam,
                                    void *ptrParam)
{
    GECHECK(dest, -1);
    GECHECK(dest->nodeDef, -1);
    if (!dest->nodeDef->methods.configMsgFn)
        return 0;
    return dest->nodeDef->methods.configMsgFn(dest, msg, intParam, ptrParam);
}

// Returns NULL for a missing node or callback, or a node not in the pipeline. Outputs whose target
// is not a node index, such as gxNONODE, are skipped. The walk stops at the first callback that
// returns NULL.
GxPipelineNode *GxPipelineNodeForAllConnectedOutputs(GxPipelineNode *node, GxPipeline *pipeline,
                                                     GxPipelineNodeOutputCallBack callback,
                                                     void *data)
{
    if (!node || !callback || _gxPipelineNodeIndex(pipeline, node) == gxNONODE)
        return NULL;
    for (GeUInt32 o = 0; o < node->numOutputs; o++)
    {
        const GeUInt32 target = node->outputs[o];
        if (target < pipeline->numNodes && !callback(node, &pipeline->nodes[target], data))
            break;
    }
    return node;
}

// Only an in-use packet can be destroyed; setting it UNUSED lets GxPacketCreate claim it again.
// Clusters never bound to a pipeline cluster record are left as they are.
void _gxPacketDestroy(GxPacket *packet)
{
    GxPipeline *pipeline = packet->pipeline;
    GECHECK(packet == pipeline->embeddedPacket, );
    GECHECK(pipeline->embeddedPacketState == gxPKST_INUSE, );
    pipeline->embeddedPacketState = gxPKST_UNUSED;
    for (GeUInt32 c = 0; c < packet->clusterCount; c++)
    {
        GxCluster *cluster = &GxPacketClusters(packet)[c];
        if (cluster->pipelineCluster)
            _gxClusterRelease(cluster);
    }
    packet->flags = 0;
}

// ---------------------------------------------------------------------------
// Internal helpers

// A packet nobody took further is destroyed (marked in use first, which is
// the state destruction expects).
static void DestroyIfHeld(GxPipeline *pipeline)
{
    // A dispatched packet is switched to INUSE first because _gxPacketDestroy rejects any other
    // state.
    if (pipeline->embeddedPacketState == gxPKST_INUSE ||
        pipeline->embeddedPacketState == gxPKST_DISPATCHED)
    {
        pipeline->embeddedPacketState = gxPKST_INUSE;
        _gxPacketDestroy(pipeline->embeddedPacket);
    }
}

// The target of the output; on the way the clusters that do not continue
// through it are freed and the packet takes on the target's tables.
static GxPipelineNode *_gxEmbeddedPacketBetweenNodes(GxPipeline *pipeline, GxPipelineNode *node,
                                                     GeUInt32 output)
{
    // An output outside the node's range, or one leading to no node, returns NULL and leaves the
    // packet untouched.
    if (output >= node->numOutputs)
        return NULL;
    const GeUInt32 target = node->outputs[output];
    if (target >= pipeline->numNodes)
        return NULL;
    GxPipelineNode *next = &pipeline->nodes[target];
    // Only an in-use packet is carried; otherwise the target still runs, and its GxPacketFetch
    // returns NULL.
    if (pipeline->embeddedPacketState == gxPKST_INUSE)
    {
        GxPacket *packet = pipeline->embeddedPacket;
        // Word 0 having the output's bit means every cluster continues, so the scan is skipped.
        // Otherwise word slot+1 decides for each slot. Example: for output 2 the bit is 0x4, and
        // slot 3 is released unless word 4 has 0x4.
        const GeUInt32 bit = 1u << output;
        if (!(node->slotContinueBits[0] & bit))
        {
            // Counting down with slot-- > 0 visits clusterCount-1 to 0 and does nothing for a
            // count of 0, with no unsigned wrap.
            for (GeUInt32 slot = packet->clusterCount; slot-- > 0;)
            {
                GxCluster *cluster = &GxPacketClusters(packet)[slot];
                if (!(node->slotContinueBits[slot + 1] & bit) && cluster->pipelineCluster)
                    _gxClusterRelease(cluster);
            }
        }
        packet->inputToClusterSlot = next->inputToClusterSlot;
        packet->slotContinueBits = next->slotContinueBits;
        packet->slotClusterRefs = next->slotClusterRefs;
        // DISPATCHED is what the target's GxPacketFetch waits for.
        pipeline->embeddedPacketState = gxPKST_DISPATCHED;
    }
    return next;
}

// For each cluster the destination's first node needs, the first source cluster with the same
// definition is moved into the required slot. A missing required cluster asserts; a missing
// optional one is skipped.
static void _gxEmbeddedPacketBetweenPipelines(GxPipeline *from, GxPipeline *to)
{
    if (from->embeddedPacketState != gxPKST_INUSE)
        return;
    GxPacket *source = from->embeddedPacket;
    GxPacket *destination = to->embeddedPacket;
    for (GeUInt32 r = 0; r < to->inputRequirementCount; r++)
    {
        const GxPipelineRequiresCluster *need = &to->inputRequirements[r];
        GxCluster *found = NULL;
        for (GeUInt32 c = 0; c < source->clusterCount && !found; c++)
        {
            GxCluster *cluster = &GxPacketClusters(source)[c];
            if (cluster->pipelineCluster && cluster->pipelineCluster->clusterDef == need->clusterDef)
                found = cluster;
        }
        if (found && found->data && need->slot < destination->clusterCount)
        {
            GxCluster *copy = &GxPacketClusters(destination)[need->slot];
            *copy = *found;
            // The moved cluster is rebound to the destination pipeline's own record for that slot.
            copy->pipelineCluster = to->nodes[0].slotClusterRefs[need->slot];
            // With data NULL, OwnsArray is false, so destroying the source below does not free the
            // moved array.
            found->data = NULL; // the array belongs to the destination now
        }
        else
        {
            const BOOL PacketBetweenPipelines_required_cluster_present =
                need->requirement != gxCLREQ_REQUIRED;
            GEASSERT(PacketBetweenPipelines_required_cluster_present);
        }
    }
    // Clusters the destination did not take are released with the source packet.
    _gxPacketDestroy(source);
    destination->inputToClusterSlot = to->nodes[0].inputToClusterSlot;
    destination->slotContinueBits = to->nodes[0].slotContinueBits;
    destination->slotClusterRefs = to->nodes[0].slotClusterRefs;
    // The destination's entry node picks the packet up through GxPacketFetch.
    to->embeddedPacketState = gxPKST_DISPATCHED;
}
