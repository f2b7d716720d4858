// gxpipedebug.cpp - putting a debug node into an unlocked pipeline between two
// nodes, where it asks for every cluster that flows there so that it sees
// the whole packet.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

static void DebugInsertMessage(GeInt32 line, const GeChar *text);
static BOOL NodeNamesTarget(const GxPipelineNode *node, GeUInt32 target, GeUInt32 *outputOut);
static GeUInt32 CollectClusters(const GxPipeline *pipeline, const GxPipelineNode *node,
                                GxClusterDefinition **list, GeUInt32 count);

// Reports the text together with the line of the failing check, then returns NULL from the
// enclosing function, so it only fits functions that return a pointer.
#define DEBUGINSERTFAIL(text)                  \
    do {                                       \
        DebugInsertMessage(__LINE__, (text));  \
        return NULL;                           \
    } while (0)

// Either end may be missing. With no after node, the before node must have no connected output,
// and the debug node is linked behind it from its first output. With no before node, the after
// node must be slot 0, and the debug node becomes the entry point. Returns the unlocked pipeline,
// or NULL.
GxPipeline *GxPipelineInsertDebugNode(GxPipeline *pipeline, GxPipelineNode *before,
                                      GxPipelineNode *after, GxNodeDefinition *debugNodeDef)
{
    if (!pipeline)
        DEBUGINSERTFAIL("pipeline pointer NULL");
    if (!debugNodeDef)
        DEBUGINSERTFAIL("debug node definition pointer NULL");
    if (!before && !after)
        DEBUGINSERTFAIL("both before and after node pointers NULL");
    GECHECK(!pipeline->locked, NULL);
    // pipeline->nodes is slot 0, the only node a debug node can be put in front of.
    if (!before && after != pipeline->nodes)
        DEBUGINSERTFAIL("before node NULL, but after node not the start of the pipeline");
    const GeUInt32 beforeIndex = before ? _gxPipelineNodeIndex(pipeline, before) : gxNONODE;
    if (before && beforeIndex == gxNONODE)
        DEBUGINSERTFAIL("before node not a member of specified pipeline!");
    if (before && !after)
    {
        for (GeUInt32 o = 0; o < before->numOutputs; o++)
        {
            if (before->outputs[o] != gxNONODE)
                DEBUGINSERTFAIL("after node NULL, but before node not a terminal node");
        }
    }
    const GeUInt32 afterIndex = after ? _gxPipelineNodeIndex(pipeline, after) : gxNONODE;
    if (after && afterIndex == gxNONODE)
        DEBUGINSERTFAIL("after node not a member of specified pipeline!");
    GeUInt32 output = 0;
    // output receives the first output of before that names after; that is the path the debug node
    // takes over.
    if (before && after && !NodeNamesTarget(before, afterIndex, &output))
        DEBUGINSERTFAIL("after node not an output of before node");

    // The clusters present on either side, each once.
    GxClusterDefinition **clusters = NULL;
    GeUInt32 numClusters = 0;
    if (pipeline->numClusterSlots)
    {
        // Each side adds at most numClusterSlots distinct definitions, so twice that is enough for
        // both.
        const GeUInt32 bytes = 2 * pipeline->numClusterSlots * (GeUInt32)sizeof(GxClusterDefinition *);
        clusters = (GxClusterDefinition **)GeMalloc(bytes, gxPIPETEMPHINT);
        if (!clusters)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)bytes);
            return NULL;
        }
        if (before)
            numClusters = CollectClusters(pipeline, before, clusters, numClusters);
        if (after)
            numClusters = CollectClusters(pipeline, after, clusters, numClusters);
    }

    // Locking may move the block: the nodes are found again by index.
    GxPipeline *result = NULL;
    GeUInt32 debugIndex = 0;
    if (!GxPipelineLock(pipeline))
    {
        // Still unlocked and usable.
    }
    else if (!GxLockedPipeAddFragment(pipeline, &debugIndex, debugNodeDef, (GxNodeDefinition *)NULL))
    {
        GxLockedPipeUnlock(pipeline); // back to what it was
    }
    else
    {
        // debugIndex is the slot of the fragment's only node.
        GxPipelineNode *debugNode = &pipeline->nodes[debugIndex];
        for (GeUInt32 c = 0; c < numClusters; c++)
            GxPipelineNodeRequestCluster(pipeline, debugNode, clusters[c]);
        // A link that cannot be made leaves the debug node apart, and the
        // unlock below refuses the pipeline.
        if (before)
        {
            // The old path is deleted before the new one is added, because GxLockedPipeAddPath
            // refuses an output that already names a node.
            GeUInt32 *out = GxPipelineNodeFindOutputByIndex(&pipeline->nodes[beforeIndex], output);
            if (out && after)
                GxLockedPipeDeletePath(pipeline, out, &pipeline->nodes[afterIndex]);
            if (out)
                GxLockedPipeAddPath(pipeline, out, debugNode);
        }
        if (after)
        {
            // A debug definition with no outputs gives NULL here, and the after node stays
            // unlinked.
            GeUInt32 *out = GxPipelineNodeFindOutputByIndex(debugNode, 0);
            if (out)
                GxLockedPipeAddPath(pipeline, out, &pipeline->nodes[afterIndex]);
            // In front of the first node the debug node becomes the entry.
            if (!before)
                GxLockedPipeSetEntryPoint(pipeline, debugNode);
        }
        result = GxLockedPipeUnlock(pipeline);
        // A pipeline the unlock refuses is destroyed here, so this NULL return leaves the caller
        // without a pipeline, unlike the earlier failures.
        if (!result)
            _gxPipelineDestroy(pipeline);
    }
    if (clusters)
        GeFree(clusters);
    return result;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void DebugInsertMessage(GeInt32 line, const GeChar *text)
{
    _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, line, "Debug node insert", text);
}

// Finds the first output of node that names target and reports its index.
static BOOL NodeNamesTarget(const GxPipelineNode *node, GeUInt32 target, GeUInt32 *outputOut)
{
    for (GeUInt32 o = 0; o < node->numOutputs; o++)
    {
        if (node->outputs[o] == target)
        {
            *outputOut = o;
            return TRUE;
        }
    }
    return FALSE;
}

// Adds the cluster definitions of the node's packet slots not yet listed.
static GeUInt32 CollectClusters(const GxPipeline *pipeline, const GxPipelineNode *node,
                                GxClusterDefinition **list, GeUInt32 count)
{
    // A node without slot references adds nothing. Each candidate is compared against the whole
    // list so far, so a definition already taken from the before side is not added again for the
    // after side.
    if (!node->slotClusterRefs)
        return count;
    for (GeUInt32 s = 0; s < pipeline->numClusterSlots; s++)
    {
        const GxPipelineCluster *ref = node->slotClusterRefs[s];
        if (!ref)
            continue;
        BOOL listed = FALSE;
        for (GeUInt32 i = 0; i < count && !listed; i++)
            listed = list[i] == ref->clusterDef;
        if (!listed)
            list[count++] = ref->clusterDef;
    }
    return count;
}
