// gxpipeunlock.cpp - turning an edited pipeline into its executable form: the
// graph is checked and sorted topologically (entry node first), the tables the
// execution reads are worked out (gxdepchase.cpp) and packed with the nodes
// into one block of exactly the size used, then the nodes are initialised and
// configured. Any failure leaves the pipeline locked and editable.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

static GeUInt32 UnlockBlockEstimate(const GxPipeline *pipeline);
static BOOL PipelineUnlockTopSort(GxPipeline *pipeline);
static void PipelineTopSort(GxPipeline *pipeline, GeUInt32 index, GeUInt32 *counter);
static void ExchangeNodes(GxPipeline *pipeline, GeUInt32 a, GeUInt32 b);
static void PackSortRecordsAndOutputs(GxPipeline *pipeline);
static BOOL InitialiseNodes(GxPipeline *pipeline, GeUInt32 *firstInitialised);
static void RollBackNodes(GxPipeline *pipeline, GeUInt32 firstInitialised);
static GxPipeline *BackToEditable(GxPipeline *pipeline);

GxPipeline *GxLockedPipeUnlock(GxPipeline *pipeline)
{
    GECHECK(pipeline, NULL);
    if (!pipeline->locked)
    {
        GEERROR(E_GX_UNLOCKEDPIPE);
        return NULL;
    }
    if (pipeline->numNodes == 0)
    {
        pipeline->locked = FALSE;
        return pipeline;
    }
    if (pipeline->entryPoint >= pipeline->numNodes || !pipeline->nodes[pipeline->entryPoint].nodeDef)
    {
        GEERROR(E_GX_INVALIDENTRYPOINT);
        return NULL;
    }

    GeUInt32 size = UnlockBlockEstimate(pipeline);
    if (size < _gxPipelineEditableSize())
        size = _gxPipelineEditableSize();
    if (pipeline->superBlockSize < size && !ReallocAndFixupSuperBlock(pipeline, size))
        return NULL;

    if (!PipelineUnlockTopSort(pipeline))
        return NULL;

    PackSortRecordsAndOutputs(pipeline);
    if (_gxChaseDependencies(pipeline) != 0)
    {
        LockPipelineExpandData(pipeline, pipeline);
        return NULL;
    }
    const GeUInt32 used = (GeUInt32)(gMemoryLimits.StalacMiteBase - (GeUInt8 *)pipeline->superBlock);
    if (!ReallocAndFixupSuperBlock(pipeline, used))
    {
        LockPipelineExpandData(pipeline, pipeline);
        return NULL;
    }
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
        pipeline->nodes[n].topSortData = NULL;
    _gePipelineCheckForTramplingOfNodePrivateSpace(pipeline);

    GeUInt32 firstInitialised = pipeline->numNodes;
    BOOL ready = InitialiseNodes(pipeline, &firstInitialised);
    for (GeUInt32 n = pipeline->numNodes; ready && n-- > 0;)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        if (node->nodeDef->methods.nodeConfigFn && !node->nodeDef->methods.nodeConfigFn(node, pipeline))
            ready = FALSE;
    }
    if (!ready)
    {
        RollBackNodes(pipeline, firstInitialised);
        return BackToEditable(pipeline);
    }

    _gePipelineCheckForTramplingOfNodePrivateSpace(pipeline);
    pipeline->locked = FALSE;
    return pipeline;
}

void _gePipelineCheckForTramplingOfNodePrivateSpace(GxPipeline *pipeline)
{
    GECHECK(pipeline, );
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        const GxPipelineNode *node = &pipeline->nodes[n];
        if (!node->privateData)
            continue;
        GeUInt32 guard;
        memcpy(&guard, (const GeUInt8 *)node->privateData + GxPipeAlign(node->nodeDef->privateDataSize),
               sizeof(guard));
        const BOOL tramplingOfNodePrivateSpace = guard != gxPRIVATEDATAGUARD;
        GEASSERT(!tramplingOfNodePrivateSpace);
    }
}

// ---------------------------------------------------------------------------
// Internal helpers

// Bytes the unlock may need: the relocated sort records, the packed nodes
// and outputs, the kept tables and the analysis' working records, each
// allocation rounded to pointer size.
static GeUInt32 UnlockBlockEstimate(const GxPipeline *pipeline)
{
    const GeUInt32 clusters = PipelineCalcNumUniqueClusters(pipeline);
    const GeUInt32 nodes = pipeline->numNodes;
    GeUInt32 slots = nodes * clusters;
    if (slots > 32)
        slots = 32;

    GeUInt32 outputs = 0;
    for (GeUInt32 n = 0; n < nodes; n++)
        outputs += pipeline->nodes[n].numOutputs;

    GeUInt32 size = GEPIPELINEGLOBAL(maxNodesPerPipe) * (GeUInt32)sizeof(GxPipelineNodeTopSortData);
    size += nodes * (GeUInt32)sizeof(GxPipelineNode) + GxPipeAlign(outputs * (GeUInt32)sizeof(GeUInt32));
    size += GxPipeAlign((GeUInt32)sizeof(GxPacket) + slots * (GeUInt32)sizeof(GxCluster));
    size += clusters * GxPipeAlign((GeUInt32)sizeof(GxPipelineCluster));
    size += clusters * (GeUInt32)sizeof(GxPipelineRequiresCluster);
    for (GeUInt32 n = 0; n < nodes; n++)
    {
        const GxNodeDefinition *nodeDef = pipeline->nodes[n].nodeDef;
        size += GxPipeAlign(slots * (GeUInt32)sizeof(GxPipelineCluster *));
        size += GxPipeAlign((slots + 1) * (GeUInt32)sizeof(GeUInt32));
        size += GxPipeAlign(nodeDef->io.numClustersOfInterest * (GeUInt32)sizeof(GeUInt32));
        if (nodeDef->privateDataSize)
            size += GxPipeAlign(nodeDef->privateDataSize) + gxPIPEALIGN;
        size += _gxReqBytes(clusters) + clusters * _gxScopeTraceBytes();
    }
    return size;
}

static BOOL PipelineUnlockTopSort(GxPipeline *pipeline)
{
    const GeUInt32 count = pipeline->numNodes;
    for (GeUInt32 n = 0; n < count; n++)
    {
        pipeline->nodes[n].topSortData->inputCount = 0;
        pipeline->nodes[n].topSortData->inputsVisited = 0;
    }
    for (GeUInt32 n = 0; n < count; n++)
    {
        const GxPipelineNode *node = &pipeline->nodes[n];
        for (GeUInt32 o = 0; o < node->numOutputs; o++)
        {
            if (node->outputs[o] < count)
                pipeline->nodes[node->outputs[o]].topSortData->inputCount++;
        }
    }
    if (pipeline->nodes[pipeline->entryPoint].topSortData->inputCount != 0)
    {
        GEERROR(E_GX_INVALIDENTRYPOINT);
        return FALSE;
    }
    for (GeUInt32 n = 0; n < count; n++)
    {
        if (n != pipeline->entryPoint && pipeline->nodes[n].topSortData->inputCount == 0)
        {
            GEERROR(E_GX_FRAGMENTEDPIPELINE);
            return FALSE;
        }
    }

    GeUInt32 counter = 0;
    PipelineTopSort(pipeline, pipeline->entryPoint, &counter);
    for (GeUInt32 n = 0; n < count; n++)
    {
        const GxPipelineNodeTopSortData *sort = pipeline->nodes[n].topSortData;
        if (sort->inputsVisited != sort->inputCount)
        {
            GEERROR(E_GX_CYCLICPIPELINE);
            return FALSE;
        }
    }
    pipeline->entryPoint = 0;
    return TRUE;
}

// Places the node at the counter's index, then each target whose every
// input has now been seen, depth first. Placed nodes never move again.
static void PipelineTopSort(GxPipeline *pipeline, GeUInt32 index, GeUInt32 *counter)
{
    const GeUInt32 placed = (*counter)++;
    if (index != placed)
        ExchangeNodes(pipeline, index, placed);
    GxPipelineNode *node = &pipeline->nodes[placed];
    for (GeUInt32 o = 0; o < node->numOutputs; o++)
    {
        const GeUInt32 target = node->outputs[o];
        if (target >= pipeline->numNodes)
            continue;
        GxPipelineNodeTopSortData *sort = pipeline->nodes[target].topSortData;
        sort->inputsVisited++;
        if (sort->inputsVisited == sort->inputCount)
            PipelineTopSort(pipeline, target, counter);
    }
}

// Two nodes change slots with their output entries and sort records, and
// every path that named one names the other.
static void ExchangeNodes(GxPipeline *pipeline, GeUInt32 a, GeUInt32 b)
{
    GxPipelineNode *nodeA = &pipeline->nodes[a];
    GxPipelineNode *nodeB = &pipeline->nodes[b];
    GeUInt32 tableA[GXNODEMAXOUTPUTS];
    memcpy(tableA, nodeA->outputs, sizeof(tableA));
    memcpy(nodeA->outputs, nodeB->outputs, sizeof(tableA));
    memcpy(nodeB->outputs, tableA, sizeof(tableA));
    const GxPipelineNodeTopSortData sortA = *nodeA->topSortData;
    *nodeA->topSortData = *nodeB->topSortData;
    *nodeB->topSortData = sortA;

    GxPipelineNode recordA = *nodeA;
    GeUInt32 *outputsA = nodeA->outputs;
    GxPipelineNodeTopSortData *sortDataA = nodeA->topSortData;
    *nodeA = *nodeB;
    nodeA->outputs = outputsA;
    nodeA->topSortData = sortDataA;
    recordA.outputs = nodeB->outputs;
    recordA.topSortData = nodeB->topSortData;
    *nodeB = recordA;

    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        for (GeUInt32 o = 0; o < node->numOutputs; o++)
        {
            if (node->outputs[o] == a)
                node->outputs[o] = b;
            else if (node->outputs[o] == b)
                node->outputs[o] = a;
        }
    }
}

// The sort records move to the very top of the block and the output tables
// close up behind the node array; the two cursors start between them.
static void PackSortRecordsAndOutputs(GxPipeline *pipeline)
{
    GeUInt8 *block = (GeUInt8 *)pipeline->superBlock;
    const GeUInt32 count = pipeline->numNodes;
    GxPipelineNodeTopSortData *top =
        (GxPipelineNodeTopSortData *)(block + pipeline->superBlockSize) - count;
    // Copies only ever move up, so the last one goes first.
    for (GeUInt32 n = count; n-- > 0;)
    {
        memmove(&top[n], pipeline->nodes[n].topSortData, sizeof(GxPipelineNodeTopSortData));
        pipeline->nodes[n].topSortData = &top[n];
    }

    GeUInt32 *packed = (GeUInt32 *)(block + count * sizeof(GxPipelineNode));
    for (GeUInt32 n = 0; n < count; n++)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        if (node->numOutputs == 0)
        {
            node->outputs = NULL;
            continue;
        }
        memmove(packed, node->outputs, node->numOutputs * sizeof(GeUInt32));
        node->outputs = packed;
        packed += node->numOutputs;
    }
    gMemoryLimits.StalacTiteBase = (GeUInt8 *)top;
    gMemoryLimits.StalacMiteBase = block + GxPipeAlign((GeUInt32)((GeUInt8 *)packed - block));
}

// From the last node to the first: the definition's use count, defInitFn on
// its first use, nodeInitFn. Nodes from *firstInitialised up are done.
static BOOL InitialiseNodes(GxPipeline *pipeline, GeUInt32 *firstInitialised)
{
    for (GeUInt32 n = pipeline->numNodes; n-- > 0;)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        GxNodeDefinition *nodeDef = node->nodeDef;
        nodeDef->InputPipesCnt++;
        if (nodeDef->InputPipesCnt == 1 && nodeDef->methods.defInitFn &&
            !nodeDef->methods.defInitFn(nodeDef))
        {
            nodeDef->InputPipesCnt--;
            return FALSE;
        }
        if (nodeDef->methods.nodeInitFn && !nodeDef->methods.nodeInitFn(node))
        {
            nodeDef->InputPipesCnt--;
            if (nodeDef->InputPipesCnt == 0 && nodeDef->methods.defTermFn)
                nodeDef->methods.defTermFn(nodeDef);
            return FALSE;
        }
        *firstInitialised = n;
    }
    return TRUE;
}

static void RollBackNodes(GxPipeline *pipeline, GeUInt32 firstInitialised)
{
    for (GeUInt32 n = firstInitialised; n < pipeline->numNodes; n++)
        _gxPipelineNodeTerm(&pipeline->nodes[n]);
}

// After a failed initialisation: the editable block again. Should even that
// growth fail, the nodes are given up and the pipeline is left empty and
// unlocked, so that nothing edits the packed block as if it were editable.
static GxPipeline *BackToEditable(GxPipeline *pipeline)
{
    if (!ReallocAndFixupSuperBlock(pipeline, _gxPipelineEditableSize()))
    {
        while (pipeline->numNodes > 0)
            PipelineNodeDestroy(&pipeline->nodes[pipeline->numNodes - 1], pipeline);
        GeFree(pipeline->superBlock);
        memset(pipeline, 0, offsetof(GxPipeline, pluginId));
        return NULL;
    }
    LockPipelineExpandData(pipeline, pipeline);
    return NULL;
}
