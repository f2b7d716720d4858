// gxnode.cpp - pipeline nodes: creating one in its slot, destroying one in
// either form of its pipeline, and heap copies of node definitions (made when
// a node asks for another cluster, and by cloning), each one block that holds
// the record, its name, its clusters, requirements and outputs.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

static GeUInt32 TextBytes(const GeChar *text);
static GeChar *CopyText(GeUInt8 **cursor, const GeChar *text);
static void MoveNodeDown(GxPipeline *pipeline, GeUInt32 from);
static void FreeDefinitionIfUnused(GxNodeDefinition *nodeDef);

// The node must be the free slot at index numNodes. After that check the record is zeroed, so on a
// later failure the slot has no definition and reads as not live. The output limit, the cluster
// limit and the node count are all checked before returning, so one call can report several
// errors. A mismatch with _gxPipelineMaxNodes only prints a message.
BOOL _NodeCreate(GxPipeline *pipeline, GxPipelineNode *node, GxNodeDefinition *nodeDef)
{
    const GeUInt32 maxNodes = GEPIPELINEGLOBAL(maxNodesPerPipe);
    GECHECK(node == &pipeline->nodes[pipeline->numNodes], FALSE);
    memset(node, 0, sizeof(GxPipelineNode));

    BOOL failed = FALSE;
    if (nodeDef->io.numOutputs > GXNODEMAXOUTPUTS)
    {
        GEERROR(E_GX_NODETOOMANYOUTPUTS);
        failed = TRUE;
    }
    if (nodeDef->io.numClustersOfInterest > GXNODEMAXCLUSTERSOFINTEREST)
    {
        GEERROR(E_GX_NODETOOMANYCLUSTERSOFINTEREST);
        failed = TRUE;
    }
    if (maxNodes != _gxPipelineMaxNodes)
        GEMESSAGE("_gxPipelineMaxNodes should only be changed BEFORE initializing Gelvane!");
    if (pipeline->numNodes >= maxNodes)
    {
        GEERROR(E_GX_PIPELINETOOMANYNODES);
        failed = TRUE;
    }
    if (failed)
        return FALSE;

    const GeUInt32 slot = pipeline->numNodes;
    // Outputs live in the slot's own table in the editable block, not in separate memory, which is
    // why moving a node has to copy its entries.
    node->outputs = _gxPipelineEditableOutputs(pipeline, slot);
    node->numOutputs = nodeDef->io.numOutputs;
    for (GeUInt32 i = 0; i < node->numOutputs; i++)
        node->outputs[i] = gxNONODE;
    node->topSortData = _gxPipelineEditableSortData(pipeline, slot);
    memset(node->topSortData, 0, sizeof(GxPipelineNodeTopSortData));
    node->nodeDef = nodeDef;
    pipeline->numNodes++;
    return TRUE;
}

// When unlocked, the node goes through its term hook and numNodes drops without moving any record.
// When locked, the later nodes shift down one slot and every path is renumbered.
void PipelineNodeDestroy(GxPipelineNode *node, GxPipeline *pipeline)
{
    GxNodeDefinition *nodeDef = node->nodeDef;
    if (!pipeline->locked)
    {
        // The term hook runs first because it handles the definition's use count, which
        // FreeDefinitionIfUnused then reads.
        _gxPipelineNodeTerm(node);
        FreeDefinitionIfUnused(nodeDef);
        if (node->initData)
            GeFree(node->initData);
        memset(node, 0, sizeof(GxPipelineNode));
        pipeline->numNodes--;
        return;
    }

    if (node->initData)
        GeFree(node->initData);
    FreeDefinitionIfUnused(nodeDef);

    const GeUInt32 index = _gxPipelineNodeIndex(pipeline, node);
    // Moving in ascending order copies each slot before the one above it is written over it.
    // Deleting index 2 of 5 moves 3 to 2, then 4 to 3.
    for (GeUInt32 later = index + 1; later < pipeline->numNodes; later++)
        MoveNodeDown(pipeline, later);
    pipeline->numNodes--;
    // The vacated top slot is zeroed so it has no definition and reads as not live.
    memset(&pipeline->nodes[pipeline->numNodes], 0, sizeof(GxPipelineNode));

    // Paths into the deleted node go nowhere now, and the ones into the
    // nodes above it follow them down (also when the last node went, so that
    // no output names a slot a later node will take).
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *other = &pipeline->nodes[n];
        for (GeUInt32 o = 0; o < other->numOutputs; o++)
        {
            // Continuing the example, an output naming 2 becomes gxNONODE, 3 becomes 2 and 4
            // becomes 3. gxNONODE is tested before the comparison so the marker itself is never
            // decremented.
            if (other->outputs[o] == index)
                other->outputs[o] = gxNONODE;
            else if (other->outputs[o] != gxNONODE && other->outputs[o] > index)
                other->outputs[o]--;
        }
    }
}

// The old definition is released only if it is an unused heap copy, and then the node takes the
// copy. If copying fails, the node keeps its old definition.
GxNodeDefinition *_NodeClone(GxPipelineNode *node, GxClusterDefinition *extraClusterDef)
{
    GxNodeDefinition *copy = _gxNodeDefinitionCopy(node->nodeDef, extraClusterDef);
    if (!copy)
        return NULL;
    FreeDefinitionIfUnused(node->nodeDef);
    node->nodeDef = copy;
    return copy;
}

// The copy is one allocation: the record padded to pointer size, the name, the cluster array, the
// requirement words and the output descriptors, then each output's name followed by its own
// validity words. wordsBytes is one word per cluster padded to pointer size; 3 clusters with
// 8-byte pointers gives 12, rounded to 16. An extra cluster goes last, with gxCLREQ_NONE as its
// requirement and each output's otherValidity as its validity.
GxNodeDefinition *_gxNodeDefinitionCopy(const GxNodeDefinition *nodeDef,
                                        GxClusterDefinition *extraClusterDef)
{
    const GxNodeIo *io = &nodeDef->io;
    const GeUInt32 clusters = io->numClustersOfInterest + (extraClusterDef ? 1 : 0);
    const GeUInt32 outputs = io->numOutputs;
    const GeUInt32 wordsBytes = GxPipeAlign(clusters * (GeUInt32)sizeof(GeUInt32));

    GeUInt32 bytes = GxPipeAlign((GeUInt32)sizeof(GxNodeDefinition)) + TextBytes(nodeDef->name) +
                     clusters * (GeUInt32)sizeof(GxInterestCluster) + wordsBytes +
                     outputs * (GeUInt32)sizeof(GxOutputDesc);
    for (GeUInt32 o = 0; o < outputs; o++)
        bytes += TextBytes(io->outputs[o].name) + wordsBytes;

    GeUInt8 *block = (GeUInt8 *)GeMalloc(bytes, gxPIPEOBJECTHINT);
    if (!block)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    memset(block, 0, bytes);
    GxNodeDefinition *copy = (GxNodeDefinition *)block;
    GeUInt8 *cursor = block + GxPipeAlign((GeUInt32)sizeof(GxNodeDefinition));
    copy->name = CopyText(&cursor, nodeDef->name);
    // The method table is shared with the source, not copied.
    copy->methods = nodeDef->methods;

    copy->io.numClustersOfInterest = clusters;
    copy->io.clustersOfInterest = (GxInterestCluster *)cursor;
    cursor += clusters * sizeof(GxInterestCluster);
    copy->io.inputRequirements = (GeUInt32 *)cursor;
    cursor += wordsBytes;
    for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
    {
        copy->io.clustersOfInterest[i] = io->clustersOfInterest[i];
        copy->io.inputRequirements[i] = io->inputRequirements[i];
    }
    if (extraClusterDef)
    {
        GxInterestCluster *extra = &copy->io.clustersOfInterest[clusters - 1];
        extra->clusterDef = extraClusterDef;
        copy->io.inputRequirements[clusters - 1] = gxCLREQ_NONE;
    }

    copy->io.numOutputs = outputs;
    copy->io.outputs = outputs ? (GxOutputDesc *)cursor : NULL;
    cursor += outputs * sizeof(GxOutputDesc);
    for (GeUInt32 o = 0; o < outputs; o++)
    {
        GxOutputDesc *out = &copy->io.outputs[o];
        const GxOutputDesc *source = &io->outputs[o];
        out->name = CopyText(&cursor, source->name);
        out->clusterValidity = (GeUInt32 *)cursor;
        cursor += wordsBytes;
        for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
            out->clusterValidity[i] = source->clusterValidity[i];
        if (extraClusterDef)
            out->clusterValidity[clusters - 1] = source->otherValidity;
        out->otherValidity = source->otherValidity;
    }

    copy->privateDataSize = nodeDef->privateDataSize;
    // Marked as a heap copy with no uses, so FreeDefinitionIfUnused frees it when its node is
    // destroyed or given another copy.
    copy->isHeapCopy = TRUE;
    copy->InputPipesCnt = 0;
    return copy;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Bytes a copied text takes: with its NUL, padded; none for no text.
static GeUInt32 TextBytes(const GeChar *text)
{
    return text ? GxPipeAlign((GeUInt32)strlen(text) + 1) : 0;
}

// Places the text and its NUL at the cursor and advances by the padded size, so the next part
// stays pointer-aligned. A NULL text takes no space and yields NULL.
static GeChar *CopyText(GeUInt8 **cursor, const GeChar *text)
{
    if (!text)
        return NULL;
    GeChar *copy = (GeChar *)*cursor;
    memcpy(copy, text, strlen(text) + 1);
    *cursor += TextBytes(text);
    return copy;
}

// The node in slot `from` moves to slot from - 1 with its output entries and
// sort record; each slot keeps its own tables.
static void MoveNodeDown(GxPipeline *pipeline, GeUInt32 from)
{
    GxPipelineNode *source = &pipeline->nodes[from];
    GxPipelineNode *target = &pipeline->nodes[from - 1];
    GeUInt32 *targetOutputs = _gxPipelineEditableOutputs(pipeline, from - 1);
    GxPipelineNodeTopSortData *targetSort = _gxPipelineEditableSortData(pipeline, from - 1);
    // Only the source's numOutputs entries are copied. The record copy below brings along the
    // source's table pointers, and the two lines after it point them back at the target slot's own
    // tables.
    memcpy(targetOutputs, source->outputs, source->numOutputs * sizeof(GeUInt32));
    *targetSort = *source->topSortData;
    *target = *source;
    target->outputs = targetOutputs;
    target->topSortData = targetSort;
}

// Heap copies belong to their node and go when no unlocked node uses them.
static void FreeDefinitionIfUnused(GxNodeDefinition *nodeDef)
{
    if (nodeDef && nodeDef->isHeapCopy && nodeDef->InputPipesCnt == 0)
        GeFree(nodeDef);
}
