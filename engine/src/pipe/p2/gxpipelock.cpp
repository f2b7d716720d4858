// gxpipelock.cpp - pipelines as objects: creation from the module's free list,
// destruction in either form, locking (the packed block expanded back into
// the editable one), cloning, and moving the super block with every pointer
// into it.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

// Pipelines are created zeroed from the module's free list and move between two layouts held in
// one super block: an editable (locked) layout with fixed slots for maxNodesPerPipe nodes, their
// output tables and sort records, and the packed (unlocked) layout that GxLockedPipeUnlock builds.
// Locking runs each node's term hooks, grows the block when needed and expands the packed tables
// back into the editable slots. Cloning copies the nodes of an unlocked pipeline into a fresh
// locked one and then unlocks it. Whenever the block is reallocated to a new address, every
// pointer into it is rewritten by its offset.
static void Relocate(void *pointerAddress, GeUIntPtr oldStart, GeUIntPtr oldEnd, GeUIntPtr newStart);
static BOOL ExpandNodeCopy(GxPipelineNode *copy, const GxPipelineNode *source);
static void ForgetNodeCopy(GxPipelineNode *copy);
static void ForgetUnlockedTables(GxPipeline *pipeline);

GxPipeline *GxPipelineCreate(void)
{
    // Creation is refused until the pipeline module has at least one instance.
    if (!pipelineModule.numInstances)
    {
        _geDebugReport(geDEBUGMESSAGETYPEERROR, __FILE__, __LINE__, __func__,
                       "You cannot create pipelines until after Gelvane Graphics has been "
                       "started with GeEngineStart");
        return NULL;
    }
    GxPipeline *pipeline =
        (GxPipeline *)GeFreeListAlloc(GEPIPELINEGLOBAL(pipesFreeList), gxPIPEOBJECTHINT);
    if (!pipeline)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)sizeof(GxPipeline));
        return NULL;
    }
    // Zeroing leaves the pipeline unlocked with no nodes and no super block, which is the state
    // GxPipelineLock's first branch looks for.
    memset(pipeline, 0, sizeof(GxPipeline));
    return pipeline;
}

void _gxPipelineDestroy(GxPipeline *pipeline)
{
    if (!pipeline)
        return;
    const GeUInt32 count = pipeline->numNodes;
    if (pipeline->locked)
    {
        // Each destruction closes the gap above it; from the top there is none.
        for (GeUInt32 n = count; n-- > 0;)
            PipelineNodeDestroy(&pipeline->nodes[n], pipeline);
    }
    else
    {
        for (GeUInt32 n = 0; n < count; n++)
            PipelineNodeDestroy(&pipeline->nodes[n], pipeline);
    }
    // The super block holds the node array and every table, so it is freed only after all nodes
    // are destroyed.
    if (pipeline->superBlock)
        GeFree(pipeline->superBlock);
    GeFreeListFree(GEPIPELINEGLOBAL(pipesFreeList), pipeline);
}

GxPipeline *GxPipelineLock(GxPipeline *pipeline)
{
    GECHECK(pipeline, NULL);
    if (pipeline->locked)
        return pipeline;

    const GeUInt32 editableSize = _gxPipelineEditableSize();
    // A pipeline that never had a block gets a zeroed editable one, and there are no nodes to
    // terminate or expand.
    if (!pipeline->nodes)
    {
        void *block = GeMalloc(editableSize, gxPIPEBLOCKHINT);
        if (!block)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)editableSize);
            return NULL;
        }
        memset(block, 0, editableSize);
        pipeline->superBlock = block;
        pipeline->superBlockSize = editableSize;
        pipeline->nodes = (GxPipelineNode *)block;
        pipeline->locked = TRUE;
        return pipeline;
    }

    // A packed block smaller than the editable layout is grown, and one already large enough is
    // kept. If growth fails, the pipeline stays unlocked and NULL is returned.
    if (pipeline->superBlockSize < editableSize &&
        !ReallocAndFixupSuperBlock(pipeline, editableSize))
        return NULL;

    // The node hooks run while the private data they may read is intact; the
    // expansion below overwrites the packed tables.
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
        _gxPipelineNodeTerm(&pipeline->nodes[n]);
    // Here dst and src are the same pipeline, so no node records are copied; only the tables move
    // into their editable slots.
    LockPipelineExpandData(pipeline, pipeline);
    pipeline->locked = TRUE;
    return pipeline;
}

GxPipeline *GxPipelineClone(GxPipeline *pipeline)
{
    GECHECK(pipeline, NULL);
    // Only an unlocked source has the packed tables that LockPipelineExpandData reads.
    GECHECK(!pipeline->locked, NULL);
    GxPipeline *clone = GxPipelineCreate();
    if (!clone)
        return NULL;
    clone->pluginId = pipeline->pluginId;
    clone->pluginExtraData = pipeline->pluginExtraData;
    // An empty source gives an empty, unlocked clone without a super block.
    if (pipeline->numNodes == 0)
        return clone;

    // Locking the empty clone gives it an editable block. The expansion copies the source's nodes
    // into that block, and unlocking then sorts and initialises them as for any pipeline. On any
    // failure the clone is destroyed, which _gxPipelineDestroy handles in either form.
    if (!GxPipelineLock(clone) || !LockPipelineExpandData(clone, pipeline) ||
        !GxLockedPipeUnlock(clone))
    {
        _gxPipelineDestroy(clone);
        return NULL;
    }
    return clone;
}

BOOL ReallocAndFixupSuperBlock(GxPipeline *pipeline, GeUInt32 size)
{
    // The old range is taken before GeRealloc, because afterwards only pointers inside [oldStart,
    // oldEnd) are moved.
    const GeUIntPtr oldStart = (GeUIntPtr)pipeline->superBlock;
    const GeUIntPtr oldEnd = oldStart + pipeline->superBlockSize;
    void *block = GeRealloc(pipeline->superBlock, size, gxPIPEBLOCKGROWHINT);
    if (!block)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)size);
        return FALSE;
    }
    pipeline->superBlock = block;
    pipeline->superBlockSize = size;
    // The node array always begins the super block, in both layouts.
    pipeline->nodes = (GxPipelineNode *)block;
    const GeUIntPtr newStart = (GeUIntPtr)block;
    if (newStart == oldStart)
        return TRUE;

    // Every pointer into the old block moves with it, including the ones
    // stored inside the block (cluster references, the packet's tables).
    Relocate(&pipeline->embeddedPacket, oldStart, oldEnd, newStart);
    Relocate(&pipeline->inputRequirements, oldStart, oldEnd, newStart);
    if (pipeline->embeddedPacket)
    {
        GxPacket *packet = pipeline->embeddedPacket;
        Relocate(&packet->inputToClusterSlot, oldStart, oldEnd, newStart);
        Relocate(&packet->slotContinueBits, oldStart, oldEnd, newStart);
        Relocate(&packet->slotClusterRefs, oldStart, oldEnd, newStart);
        for (GeUInt32 c = 0; c < packet->clusterCount; c++)
            Relocate(&GxPacketClusters(packet)[c].pipelineCluster, oldStart, oldEnd, newStart);
    }
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        Relocate(&node->outputs, oldStart, oldEnd, newStart);
        Relocate(&node->slotClusterRefs, oldStart, oldEnd, newStart);
        Relocate(&node->slotContinueBits, oldStart, oldEnd, newStart);
        Relocate(&node->privateData, oldStart, oldEnd, newStart);
        Relocate(&node->inputToClusterSlot, oldStart, oldEnd, newStart);
        Relocate(&node->topSortData, oldStart, oldEnd, newStart);
        if (node->slotClusterRefs)
        {
            // Each of the numClusterSlots entries may point at a cluster inside the block.
            for (GeUInt32 s = 0; s < pipeline->numClusterSlots; s++)
                Relocate(&node->slotClusterRefs[s], oldStart, oldEnd, newStart);
        }
    }
    return TRUE;
}

BOOL LockPipelineExpandData(GxPipeline *dst, GxPipeline *src)
{
    const GeUInt32 count = src->numNodes;
    if (dst != src)
    {
        for (GeUInt32 n = count; n-- > 0;)
        {
            if (!ExpandNodeCopy(&dst->nodes[n], &src->nodes[n]))
            {
                // Entry n was already zeroed by ExpandNodeCopy, so only the copies above it are
                // released.
                for (GeUInt32 done = n + 1; done < count; done++)
                    ForgetNodeCopy(&dst->nodes[done]);
                return FALSE;
            }
        }
        // The count is set only after every copy has succeeded, so a failure leaves dst's numNodes
        // unchanged.
        dst->numNodes = count;
    }

    // From the last node down, so that entries not yet moved are never
    // overwritten when expanding in place.
    for (GeUInt32 n = count; n-- > 0;)
    {
        GxPipelineNode *node = &dst->nodes[n];
        const GeUInt32 *packed = src->nodes[n].outputs;
        GeUInt32 *table = _gxPipelineEditableOutputs(dst, n);
        if (node->numOutputs)
            memmove(table, packed, node->numOutputs * sizeof(GeUInt32));
        node->outputs = table;
    }
    // The sort records are cleared for the next topological sort, and the pointers to the packed
    // layout's analysis tables are dropped, because the editable layout overwrites those tables.
    for (GeUInt32 n = 0; n < count; n++)
    {
        GxPipelineNode *node = &dst->nodes[n];
        node->topSortData = _gxPipelineEditableSortData(dst, n);
        memset(node->topSortData, 0, sizeof(GxPipelineNodeTopSortData));
        node->slotClusterRefs = NULL;
        node->slotContinueBits = NULL;
        node->privateData = NULL;
        node->inputToClusterSlot = NULL;
    }
    ForgetUnlockedTables(dst);
    return TRUE;
}

void _gxPipelineNodeTerm(GxPipelineNode *node)
{
    GxNodeDefinition *nodeDef = node->nodeDef;
    // This mirrors InitialiseNodes in gxpipeunlock.cpp: the node hook runs first, then the
    // definition's use count drops, and defTermFn runs when the last user goes. The count check
    // stops the count from wrapping below zero.
    if (nodeDef->methods.nodeTermFn)
        nodeDef->methods.nodeTermFn(node);
    if (nodeDef->InputPipesCnt > 0)
    {
        nodeDef->InputPipesCnt--;
        if (nodeDef->InputPipesCnt == 0 && nodeDef->methods.defTermFn)
            nodeDef->methods.defTermFn(nodeDef);
    }
}

GeUInt32 _gxPipelineEditableSize(void)
{
    const GeUInt32 maxNodes = GEPIPELINEGLOBAL(maxNodesPerPipe);
    // The layout is maxNodes node records, then maxNodes output tables of GXNODEMAXOUTPUTS words,
    // then maxNodes sort records. With maxNodes 2, a 64-byte node, 8 outputs and an 8-byte sort
    // record, the size is 2 × (64 + 32 + 8) = 208 bytes.
    return maxNodes * ((GeUInt32)sizeof(GxPipelineNode) + GXNODEMAXOUTPUTS * (GeUInt32)sizeof(GeUInt32) +
                       (GeUInt32)sizeof(GxPipelineNodeTopSortData));
}

GeUInt32 *_gxPipelineEditableOutputs(GxPipeline *pipeline, GeUInt32 slot)
{
    const GeUInt32 maxNodes = GEPIPELINEGLOBAL(maxNodesPerPipe);
    // This is valid only in the editable layout: slot 3's table starts 3 × GXNODEMAXOUTPUTS words
    // past the end of the full node array.
    GeUInt32 *tables = (GeUInt32 *)((GeUInt8 *)pipeline->superBlock + maxNodes * sizeof(GxPipelineNode));
    return tables + (size_t)slot * GXNODEMAXOUTPUTS;
}

GxPipelineNodeTopSortData *_gxPipelineEditableSortData(GxPipeline *pipeline, GeUInt32 slot)
{
    const GeUInt32 maxNodes = GEPIPELINEGLOBAL(maxNodesPerPipe);
    // The sort records follow all maxNodes output tables.
    GeUInt8 *records = (GeUInt8 *)pipeline->superBlock +
                       maxNodes * (sizeof(GxPipelineNode) + GXNODEMAXOUTPUTS * sizeof(GeUInt32));
    return (GxPipelineNodeTopSortData *)records + slot;
}

GeUInt32 _gxPipelineNodeIndex(const GxPipeline *pipeline, const GxPipelineNode *node)
{
    if (!pipeline || !node || !pipeline->nodes)
        return gxNONODE;
    const GeUIntPtr first = (GeUIntPtr)pipeline->nodes;
    const GeUIntPtr address = (GeUIntPtr)node;
    // Addresses below the array or off a record boundary are rejected. For example, first + 2 ×
    // sizeof(GxPipelineNode) gives 2, provided numNodes is above 2.
    if (address < first || (address - first) % sizeof(GxPipelineNode) != 0)
        return gxNONODE;
    const GeUIntPtr index = (address - first) / sizeof(GxPipelineNode);
    return index < pipeline->numNodes ? (GeUInt32)index : gxNONODE;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Moves a pointer (stored at pointerAddress) that points into the old block.
static void Relocate(void *pointerAddress, GeUIntPtr oldStart, GeUIntPtr oldEnd, GeUIntPtr newStart)
{
    GeUIntPtr value;
    // memcpy reads and writes the pointer as an integer whatever type it points to. oldEnd is
    // exclusive, so a pointer one past the block is left alone.
    memcpy(&value, pointerAddress, sizeof(value));
    if (value >= oldStart && value < oldEnd)
    {
        value = value - oldStart + newStart;
        memcpy(pointerAddress, &value, sizeof(value));
    }
}

// A node record copied into another pipeline with its own initialisation
// data and its own copy of a heap-copied definition, so that no two
// pipelines ever share (and free) one.
static BOOL ExpandNodeCopy(GxPipelineNode *copy, const GxPipelineNode *source)
{
    *copy = *source;
    // These point into the source's packed block and would be wrong in the copy; the next unlock
    // rebuilds them.
    copy->slotClusterRefs = NULL;
    copy->slotContinueBits = NULL;
    copy->privateData = NULL;
    copy->inputToClusterSlot = NULL;
    copy->initData = NULL;
    if (source->initData)
    {
        copy->initData = GeMalloc(source->initDataSize, gxPIPEOBJECTHINT);
        if (!copy->initData)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)source->initDataSize);
            // A zeroed record leaves nothing for the rollback in LockPipelineExpandData to free.
            memset(copy, 0, sizeof(GxPipelineNode));
            return FALSE;
        }
        memcpy(copy->initData, source->initData, source->initDataSize);
    }
    // A definition not marked isHeapCopy stays shared between the two pipelines.
    if (source->nodeDef->isHeapCopy)
    {
        copy->nodeDef = _gxNodeDefinitionCopy(source->nodeDef, NULL);
        if (!copy->nodeDef)
        {
            if (copy->initData)
                GeFree(copy->initData);
            memset(copy, 0, sizeof(GxPipelineNode));
            return FALSE;
        }
    }
    return TRUE;
}

static void ForgetNodeCopy(GxPipelineNode *copy)
{
    if (copy->initData)
        GeFree(copy->initData);
    // The record owns only a heap-copied definition; a shared one is left alone.
    if (copy->nodeDef && copy->nodeDef->isHeapCopy)
        GeFree(copy->nodeDef);
    memset(copy, 0, sizeof(GxPipelineNode));
}

// The tables of the unlocked form do not exist while locked.
static void ForgetUnlockedTables(GxPipeline *pipeline)
{
    pipeline->numClusterSlots = 0;
    pipeline->embeddedPacket = NULL;
    pipeline->embeddedPacketState = gxPKST_NONE;
    pipeline->inputRequirements = NULL;
    pipeline->inputRequirementCount = 0;
}
