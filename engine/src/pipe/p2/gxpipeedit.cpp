// gxpipeedit.cpp - editing a locked pipeline (fragments, paths, replacing and
// deleting nodes, the entry point, clusters a node asks for) and the queries
// that work in either form.
#include "pipe/p2/gxpipeimpl.h"

#include <cstdarg>

static BOOL OutputBelongsTo(GxPipeline *pipeline, const GeUInt32 *out);
static BOOL NodeHasCluster(const GxPipelineNode *node, const GxClusterDefinition *clusterDef,
                           GeUInt32 *indexOut);
static BOOL NodeIsLive(const GxPipelineNode *node);

// Takes a NULL-terminated list of definitions and checks there is room for all of them first. It
// then creates each one in the next free slot and links output 0 of each node to the following
// one. For example, three definitions added to a pipeline of five nodes become slots 5, 6 and 7,
// with paths 5 to 6 and 6 to 7, and firstIndexOut receives 5. On any failure every node of the
// fragment is destroyed and the node count returns to what it was.
GxPipeline *GxLockedPipeAddFragment(GxPipeline *pipeline, GeUInt32 *firstIndexOut,
                                    GxNodeDefinition *nodeDef1, ...)
{
    GECHECK(pipeline, NULL);
    if (!pipeline->locked)
    {
        GEERROR(E_GX_UNLOCKEDPIPE);
        return NULL;
    }

    GeUInt32 count = 0;
    va_list args;
    va_start(args, nodeDef1);
    // The first pass only counts; the list is read again below with a fresh va_start.
    for (GxNodeDefinition *nodeDef = nodeDef1; nodeDef; nodeDef = va_arg(args, GxNodeDefinition *))
        count++;
    va_end(args);
    if (count == 0)
    {
        GEMESSAGE("No nodes specified to add!");
        return NULL;
    }
    if (pipeline->numNodes + count > GEPIPELINEGLOBAL(maxNodesPerPipe))
    {
        GEERROR(E_GX_PIPELINETOOMANYNODES);
        return NULL;
    }

    const GeUInt32 firstIndex = pipeline->numNodes;
    BOOL complete = TRUE;
    va_start(args, nodeDef1);
    GxNodeDefinition *nodeDef = nodeDef1;
    for (GeUInt32 i = 0; i < count; i++, nodeDef = va_arg(args, GxNodeDefinition *))
    {
        GxPipelineNode *node = &pipeline->nodes[pipeline->numNodes];
        if (!_NodeCreate(pipeline, node, nodeDef))
        {
            complete = FALSE;
            break;
        }
        // _NodeCreate has already counted the new node, which is why the previous one is at
        // numNodes - 2.
        if (i > 0)
        {
            // A definition without outputs cannot lead on to the next one.
            GxPipelineNode *previous = &pipeline->nodes[pipeline->numNodes - 2];
            GeUInt32 *out = GxPipelineNodeFindOutputByIndex(previous, 0);
            if (!out || !GxLockedPipeAddPath(pipeline, out, node))
            {
                // The unlinked node is removed at once; the loop below removes the rest.
                PipelineNodeDestroy(node, pipeline);
                complete = FALSE;
                break;
            }
        }
    }
    va_end(args);

    if (!complete)
    {
        GEMESSAGE("Failed to create and link all nodes in new fragment");
        // Removing from the top leaves the locked form of PipelineNodeDestroy no later node to
        // move. It only clears paths into the removed node.
        while (pipeline->numNodes > firstIndex)
            PipelineNodeDestroy(&pipeline->nodes[pipeline->numNodes - 1], pipeline);
        return NULL;
    }
    if (firstIndexOut)
        *firstIndexOut = firstIndex;
    return pipeline;
}

// The replacement is created in the next free slot and takes the outputs both definitions have.
// Every path into the old node is pointed at it, and destroying the old node then moves the nodes
// above down. Replacing slot 1 of 4 creates slot 4 and turns paths to 1 into paths to 4. After the
// destroy, the replacement sits in slot 3 with those paths renumbered to 3.
GxPipeline *GxLockedPipeReplaceNode(GxPipeline *pipeline, GxPipelineNode *node,
                                    GxNodeDefinition *nodeDef)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    GECHECK(nodeDef, NULL);
    const GeUInt32 oldIndex = _gxPipelineNodeIndex(pipeline, node);
    GECHECK(oldIndex != gxNONODE && NodeIsLive(node), NULL);

    const GeUInt32 newIndex = pipeline->numNodes;
    GxPipelineNode *replacement = &pipeline->nodes[newIndex];
    if (!_NodeCreate(pipeline, replacement, nodeDef))
        return NULL;
    GxPipelineNode *old = &pipeline->nodes[oldIndex];
    // Outputs past the shorter count are dropped from the old node or left unconnected on the
    // replacement.
    const GeUInt32 kept = old->numOutputs < replacement->numOutputs ? old->numOutputs
                                                                   : replacement->numOutputs;
    for (GeUInt32 o = 0; o < kept; o++)
        replacement->outputs[o] = old->outputs[o];
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *other = &pipeline->nodes[n];
        for (GeUInt32 o = 0; o < other->numOutputs; o++)
        {
            if (other->outputs[o] == oldIndex)
                other->outputs[o] = newIndex;
        }
    }
    PipelineNodeDestroy(old, pipeline);
    return pipeline;
}

GxPipeline *GxLockedPipeDeleteNode(GxPipeline *pipeline, GxPipelineNode *node)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    GECHECK(_gxPipelineNodeIndex(pipeline, node) != gxNONODE && NodeIsLive(node), NULL);
    PipelineNodeDestroy(node, pipeline);
    return pipeline;
}

GxPipeline *GxLockedPipeSetEntryPoint(GxPipeline *pipeline, GxPipelineNode *node)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    const GeUInt32 index = _gxPipelineNodeIndex(pipeline, node);
    if (index == gxNONODE)
        return NULL;
    // The entry point is kept as an index, not a pointer.
    pipeline->entryPoint = index;
    return pipeline;
}

GxPipelineNode *GxLockedPipeGetEntryPoint(GxPipeline *pipeline)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    // An entry index at or past numNodes, as deleting nodes can leave it, yields NULL.
    if (pipeline->entryPoint == gxNONODE || pipeline->entryPoint >= pipeline->numNodes)
        return NULL;
    return &pipeline->nodes[pipeline->entryPoint];
}

// out must point into an output table of this pipeline, and the target's index is stored in it. An
// output that already names a node is refused until GxLockedPipeDeletePath clears it.
GxPipeline *GxLockedPipeAddPath(GxPipeline *pipeline, GeUInt32 *out, GxPipelineNode *node)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    GECHECK(out, NULL);
    GECHECK(OutputBelongsTo(pipeline, out), NULL);
    const GeUInt32 target = _gxPipelineNodeIndex(pipeline, node);
    if (target == gxNONODE || !NodeIsLive(node))
    {
        GEMESSAGE("Node has been deleted from pipeline");
        return NULL;
    }
    if (*out != gxNONODE)
    {
        GEMESSAGE("Path already in use, use GxLockedPipeDeletePath()");
        return NULL;
    }
    *out = target;
    return pipeline;
}

GxPipeline *GxLockedPipeDeletePath(GxPipeline *pipeline, GeUInt32 *out, GxPipelineNode *node)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    GECHECK(out && OutputBelongsTo(pipeline, out), NULL);
    const GeUInt32 target = _gxPipelineNodeIndex(pipeline, node);
    // The path is cleared only if out currently names this node; any other target leaves it
    // untouched and returns NULL.
    if (target == gxNONODE || *out != target)
        return NULL;
    *out = gxNONODE;
    return pipeline;
}

GxPipeline *GxPipelineNodeRequestCluster(GxPipeline *pipeline, GxPipelineNode *node,
                                         GxClusterDefinition *clusterDef)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    GECHECK(_gxPipelineNodeIndex(pipeline, node) != gxNONODE && NodeIsLive(node), NULL);
    GECHECK(clusterDef, NULL);
    // Asking for a cluster the node already has returns NULL without any change.
    if (NodeHasCluster(node, clusterDef, NULL))
        return NULL;
    GxNodeDefinition *copy = _NodeClone(node, clusterDef);
    if (!copy)
        return NULL;
    // The clone appends the cluster last with gxCLREQ_NONE; here that is changed to
    // gxCLREQ_IFPRESENT.
    copy->io.inputRequirements[copy->io.numClustersOfInterest - 1] = gxCLREQ_IFPRESENT;
    return pipeline;
}

GxPipeline *GxPipelineNodeReplaceCluster(GxPipeline *pipeline, GxPipelineNode *node,
                                         GxClusterDefinition *oldClusterDef,
                                         GxClusterDefinition *newClusterDef)
{
    GECHECK(pipeline && pipeline->locked, NULL);
    GECHECK(_gxPipelineNodeIndex(pipeline, node) != gxNONODE && NodeIsLive(node), NULL);
    GeUInt32 index;
    if (!NodeHasCluster(node, oldClusterDef, &index))
        return NULL;
    // A clone without an extra cluster keeps every index, so the index found above still names the
    // old cluster's entry. Its requirement and validities stay as they were.
    GxNodeDefinition *copy = _NodeClone(node, NULL);
    if (!copy)
        return NULL;
    copy->io.clustersOfInterest[index].clusterDef = newClusterDef;
    return pipeline;
}

GxPipelineNode *GxPipelineFindNodeByName(GxPipeline *pipeline, const GeChar *name,
                                         GxPipelineNode *startNode, GeUInt32 *indexOut)
{
    if (indexOut)
        *indexOut = gxNONODE;
    GECHECK(pipeline, NULL);
    GECHECK(name, NULL);
    // The search starts after startNode, so passing back the previous result steps through every
    // live node with that name. indexOut stays gxNONODE when none is found.
    GeUInt32 first = 0;
    if (startNode)
    {
        const GeUInt32 start = _gxPipelineNodeIndex(pipeline, startNode);
        GECHECK(start != gxNONODE, NULL);
        first = start + 1;
    }
    for (GeUInt32 n = first; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        if (NodeIsLive(node) && node->nodeDef->name && geStrcmp(node->nodeDef->name, name) == 0)
        {
            if (indexOut)
                *indexOut = n;
            return node;
        }
    }
    return NULL;
}

GxPipelineNode *GxPipelineFindNodeByIndex(GxPipeline *pipeline, GeUInt32 index)
{
    GECHECK(pipeline, NULL);
    // Any slot below numNodes is returned, without checking that it is live.
    return index < pipeline->numNodes ? &pipeline->nodes[index] : NULL;
}

GeUInt32 *GxPipelineNodeFindOutputByName(GxPipelineNode *node, const GeChar *outputName)
{
    GECHECK(NodeIsLive(node), NULL);
    GECHECK(outputName, NULL);
    const GxNodeIo *io = &node->nodeDef->io;
    // Bounded by both the node's and the definition's output counts. The result points into the
    // node's table, the form GxLockedPipeAddPath takes.
    for (GeUInt32 o = 0; o < node->numOutputs && o < io->numOutputs; o++)
    {
        if (io->outputs[o].name && geStrcmp(io->outputs[o].name, outputName) == 0)
            return &node->outputs[o];
    }
    return NULL;
}

GeUInt32 *GxPipelineNodeFindOutputByIndex(GxPipelineNode *node, GeUInt32 index)
{
    if (!NodeIsLive(node) || index >= node->numOutputs)
        return NULL;
    return &node->outputs[index];
}

GxPipelineNode *GxPipelineNodeFindInput(GxPipelineNode *node)
{
    // A node is its own input, so the live node itself comes back.
    return NodeIsLive(node) ? node : NULL;
}

void *GxPipelineNodeCreateInitData(GxPipelineNode *node, GeUInt32 size)
{
    GECHECK(NodeIsLive(node), NULL);
    // Earlier data is freed before the new allocation, so a failed allocation leaves the node with
    // none.
    if (node->initData)
    {
        GeFree(node->initData);
        node->initData = NULL;
        node->initDataSize = 0;
    }
    void *data = GeMalloc(size, gxPIPEOBJECTHINT);
    if (!data)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)size);
        return NULL;
    }
    node->initData = data;
    node->initDataSize = size;
    return data;
}

void *GxPipelineNodeGetInitData(GxPipelineNode *node)
{
    GECHECK(node, NULL);
    return node->initData;
}

GxNodeDefinition *GxPipelineNodeCloneDefinition(GxPipelineNode *node,
                                                GxClusterDefinition *clusterDef)
{
    GECHECK(NodeIsLive(node), NULL);
    // A NULL cluster asks for a plain copy; a cluster the node already has is refused.
    const BOOL clusteralreadypresent = clusterDef && NodeHasCluster(node, clusterDef, NULL);
    GECHECK(!clusteralreadypresent, NULL);
    return _NodeClone(node, clusterDef);
}

// ---------------------------------------------------------------------------
// Internal helpers

// Whether `out` is an entry of some live node's outputs of this pipeline.
static BOOL OutputBelongsTo(GxPipeline *pipeline, const GeUInt32 *out)
{
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        const GxPipelineNode *node = &pipeline->nodes[n];
        // A pointer range test against each slot's table below numNodes. Slots with no table are
        // skipped, but the test does not look at whether a node is live.
        if (node->outputs && out >= node->outputs && out < node->outputs + node->numOutputs)
            return TRUE;
    }
    return FALSE;
}

static BOOL NodeHasCluster(const GxPipelineNode *node, const GxClusterDefinition *clusterDef,
                           GeUInt32 *indexOut)
{
    const GxNodeIo *io = &node->nodeDef->io;
    for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
    {
        if (io->clustersOfInterest[i].clusterDef == clusterDef)
        {
            if (indexOut)
                *indexOut = i;
            return TRUE;
        }
    }
    return FALSE;
}

static BOOL NodeIsLive(const GxPipelineNode *node)
{
    // A slot is live while it has a definition. Slots zeroed by a failed creation or by deletion
    // are not live.
    return node && node->nodeDef;
}
