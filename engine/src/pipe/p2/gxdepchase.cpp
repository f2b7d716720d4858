// gxdepchase.cpp - the dependency analysis of the unlock: which clusters each
// node needs and passes on (requirements propagated from the last node back
// to the first, optional data that a path drops removed below it), which
// leave through which output, which uses of a cluster are one flowing
// instance (a scope, one packet slot), and the tables the execution reads.
// Working records come from the top of the super block, kept tables from the
// bottom.
#include "pipe/p2/gxpipeimpl.h"

#include <cstring>

// Declared ahead because each requirement entry points at the scope it belongs to.
struct GxScopeTrace;

// One cluster as seen at one node, stored in that node's GxReq table; entries are compared by
// clusterDef pointer, so one definition has at most one entry per node.
struct GxReqEntry
{
    GxClusterDefinition *clusterDef;
    // A gxCLREQ_ value; once an entry exists, ReqAdd only ever raises it to gxCLREQ_REQUIRED and
    // never lowers it.
    GeUInt32 requirement;
    // Starts at the node's inputCount when requirements are pulled back, or at 1 for entries added
    // for clusters the node keeps or makes valid; _PropDownElimPath counts it down.
    GeUInt32 pendingInputs; // paths into the node that may still supply it
    // NULL until _TraceClusterScopes gives the entry a scope; it may point at a scope that was
    // later merged below another, so ScopeRoot is needed to compare scopes.
    GxScopeTrace *scope;
    GxReqEntry *nextInScope;
    // Lets AssignSlots mark the slot as used in the owning node's table while walking a scope that
    // spans many nodes.
    GxReq *req;
    GeUInt32 continueBits; // bit o: leaves through output o
    // 0xFFFFFFFF until AssignSlots gives the entry its scope's slot.
    GeUInt32 slot;
    // The node whose own input requirement created this need, or most recently made it required;
    // the dropped-requirement error names it.
    GxPipelineNode *originator;
};

// The requirement table of one node, allocated as an aligned header immediately followed by its
// entry array.
struct GxReq
{
    // Entries 0 to numused-1 are live; removal moves the last entry into the gap, so entry order
    // is not stable.
    GeUInt32 numused;
    // Set to the pipeline's number of distinct clusters, so a node can hold an entry for every
    // cluster at once.
    GeUInt32 numalloced;
    // Bit s set when some entry of this node already holds slot s; the 32-bit mask is why
    // AssignSlots gives up when all bits are set.
    GeUInt32 usedSlots;
    GxReqEntry *entries;
    GxPipelineNode *node;
};

// A set of entries that form one flowing instance of a cluster; merged scopes hang off a root
// through the child chain, and only roots stay in the list.
struct GxScopeTrace
{
    GxReqEntry *entries;
    GxScopeTrace *child;  // next scope merged into this one
    GxScopeTrace *next;   // next scope of the list
    GxScopeTrace *parent; // the scope this one was merged into
};

// Two bump pointers over one block: StalacTiteBase grows down for working records, StalacMiteBase
// grows up for kept tables, and the gap between them is the free space.
GxUnlockMemory gMemoryLimits;

static GeInt32 _PropagateDependenciesAndKillDeadPaths(GxPipeline *pipeline, GeUInt32 clusters);
static GeInt32 OutputClustersAndContinuity(GxPipeline *pipeline);
static GeInt32 _TraceClusterScopes(GxPipeline *pipeline, GxScopeTrace **scopeList);
static GeInt32 AssignSlots(GxPipeline *pipeline, GxScopeTrace *scopeList);
static GeInt32 _ForAllNodesWriteClusterAllocations(GxPipeline *pipeline, GxScopeTrace *scopeList);
static void _PropDownElimPath(GxPipeline *pipeline, GeUInt32 index, GxClusterDefinition *clusterDef);
static GeUInt32 Validity(const GxPipelineNode *node, GeUInt32 output, const GxClusterDefinition *clusterDef);
static GxReq *NodeReq(const GxPipeline *pipeline, GeUInt32 index);
static GxReqEntry *ReqFind(GxReq *req, const GxClusterDefinition *clusterDef);
static GxReqEntry *ReqAdd(GxReq *req, GxClusterDefinition *clusterDef, GeUInt32 requirement,
                          GeUInt32 pendingInputs, GxPipelineNode *originator);
static GxScopeTrace *ScopeRoot(GxScopeTrace *scope);
static GeUInt32 StableClusterId(const GxClusterDefinition *clusterDef);

// Takes memory from the top by lowering StalacTiteBase and returning the new value; on shortage it
// reports and returns NULL with both pointers unchanged. Example: top 0x1000, bottom 0x800, size
// 0x40 returns 0xFC0.
void *StalacTiteAlloc(GeUInt32 size)
{
    // Sizes must be multiples of gxPIPEALIGN, so that the top pointer stays aligned after every
    // allocation.
    GEASSERT(size % gxPIPEALIGN == 0);
    if ((GeUIntPtr)(gMemoryLimits.StalacTiteBase - gMemoryLimits.StalacMiteBase) < size)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)size);
        return NULL;
    }
    gMemoryLimits.StalacTiteBase -= size;
    return gMemoryLimits.StalacTiteBase;
}

// Takes memory from the bottom and returns the old StalacMiteBase, so consecutive calls lie one
// after another in address order.
void *StalacMiteAlloc(GeUInt32 size)
{
    GEASSERT(size % gxPIPEALIGN == 0);
    if ((GeUIntPtr)(gMemoryLimits.StalacTiteBase - gMemoryLimits.StalacMiteBase) < size)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)size);
        return NULL;
    }
    void *allocation = gMemoryLimits.StalacMiteBase;
    gMemoryLimits.StalacMiteBase += size;
    return allocation;
}

// Covers the aligned GxReq header plus `clusters` entries, which matches the layout set up in
// _PropagateDependenciesAndKillDeadPaths.
GeUInt32 _gxReqBytes(GeUInt32 clusters)
{
    return GxPipeAlign((GeUInt32)sizeof(GxReq)) + clusters * (GeUInt32)sizeof(GxReqEntry);
}

GeUInt32 _gxScopeTraceBytes(void)
{
    return GxPipeAlign((GeUInt32)sizeof(GxScopeTrace));
}

// Counts distinct non-null cluster definitions, comparing pointers, across all nodes' clusters of
// interest. Each occurrence is checked against every earlier one. Example: node 0 naming {A,B} and
// node 1 naming {B,C} gives 3.
GeUInt32 PipelineCalcNumUniqueClusters(const GxPipeline *pipeline)
{
    GeUInt32 unique = 0;
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        const GxNodeIo *io = &pipeline->nodes[n].nodeDef->io;
        for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
        {
            const GxClusterDefinition *clusterDef = io->clustersOfInterest[i].clusterDef;
            if (!clusterDef)
                continue;
            // Counted at its first occurrence only.
            BOOL seen = FALSE;
            for (GeUInt32 m = 0; m <= n && !seen; m++)
            {
                const GxNodeIo *earlier = &pipeline->nodes[m].nodeDef->io;
                // Within the current node only the earlier indices count, so an occurrence never
                // matches itself.
                const GeUInt32 limit = m == n ? i : earlier->numClustersOfInterest;
                for (GeUInt32 j = 0; j < limit && !seen; j++)
                    seen = earlier->clustersOfInterest[j].clusterDef == clusterDef;
            }
            if (!seen)
                unique++;
        }
    }
    return unique;
}

// Runs the passes in order, stopping at the first nonzero code. Each pass reads what the one
// before built: the tables, then continueBits, then scopes, then slots. The working records stay
// at the top of the block afterwards.
GeInt32 _gxChaseDependencies(GxPipeline *pipeline)
{
    GeInt32 code = _PropagateDependenciesAndKillDeadPaths(pipeline, PipelineCalcNumUniqueClusters(pipeline));
    if (code == 0)
        code = OutputClustersAndContinuity(pipeline);
    GxScopeTrace *scopeList = NULL;
    if (code == 0)
        code = _TraceClusterScopes(pipeline, &scopeList);
    if (code == 0)
        code = AssignSlots(pipeline, scopeList);
    if (code == 0)
        code = _ForAllNodesWriteClusterAllocations(pipeline, scopeList);
    return code;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeInt32 _PropagateDependenciesAndKillDeadPaths(GxPipeline *pipeline, GeUInt32 clusters)
{
    // Visits nodes from last to first, so the tables of the nodes an output feeds are normally
    // built before their requirements are pulled back into this node.
    for (GeUInt32 n = pipeline->numNodes; n-- > 0;)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        const GxNodeIo *io = &node->nodeDef->io;
        for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
        {
            const GxClusterDefinition *clusterDef = io->clustersOfInterest[i].clusterDef;
            if (!clusterDef)
            {
                GEERROR(E_GX_DEP_NULLCLUSTERDEF, node->nodeDef->name, (GeInt32)i);
                return E_GX_DEP_NULLCLUSTERDEF;
            }
            // A cluster named twice by one node is rejected, because entries and Validity assume
            // one index per definition.
            for (GeUInt32 j = 0; j < i; j++)
            {
                if (io->clustersOfInterest[j].clusterDef == clusterDef)
                {
                    GEERROR(E_GX_DEP_DUPLICATECLUSTERDEFS, node->nodeDef->name, clusterDef->name);
                    return E_GX_DEP_DUPLICATECLUSTERDEFS;
                }
            }
        }

        // Every node gets a table with room for every distinct cluster; the tables live at the top
        // among the working records.
        GxReq *req = (GxReq *)StalacTiteAlloc(_gxReqBytes(clusters));
        if (!req)
        {
            GEERROR(E_GX_DEP_OUTOFMEMORY);
            return E_GX_DEP_OUTOFMEMORY;
        }
        req->numused = 0;
        req->numalloced = clusters;
        req->usedSlots = 0;
        req->entries = (GxReqEntry *)((GeUInt8 *)req + GxPipeAlign((GeUInt32)sizeof(GxReq)));
        req->node = node;
        // Later passes and NodeReq find the table through topSortData.
        node->topSortData->req = req;
        const GeUInt32 inputs = node->topSortData->inputCount;

        for (GeUInt32 o = 0; o < node->numOutputs; o++)
        {
            const GeUInt32 target = node->outputs[o];
            // A target index that is not below numNodes leads to no node, so nothing is pulled
            // back through that output.
            if (target >= pipeline->numNodes)
                continue;
            GxReq *targetReq = NodeReq(pipeline, target);
            if (!targetReq)
            {
                GEMESSAGE("Topological sorting produced incorrect results - the pipeline probably "
                          "contains a cycle, but that should have been detected (GE bug!)");
                continue;
            }
            for (GeUInt32 k = 0; k < targetReq->numused;)
            {
                GxReqEntry *entry = &targetReq->entries[k];
                const GeUInt32 validity = Validity(node, o, entry->clusterDef);
                // The node hands the cluster through output o unchanged, so the target's need
                // becomes this node's need with the same requirement and originator. Any validity
                // other than passthrough or dropped adds nothing here.
                if (validity == gxCLVALID_PASSTHROUGH)
                {
                    if (!ReqAdd(req, entry->clusterDef, entry->requirement, inputs, entry->originator))
                    {
                        GEERROR(E_GX_DEP_OUTOFMEMORY);
                        return E_GX_DEP_OUTOFMEMORY;
                    }
                }
                else if (validity == gxCLVALID_DROPPED)
                {
                    // A required cluster that this output throws away can never reach its user, so
                    // the whole analysis fails.
                    if (entry->requirement == gxCLREQ_REQUIRED)
                    {
                        const GxOutputDesc *out = &node->nodeDef->io.outputs[o];
                        GEERROR(E_GX_DEP_DEPENDENCIESMISMATCH, entry->clusterDef->name,
                                entry->originator->nodeDef->name, node->nodeDef->name, (long)o,
                                out->name ? out->name : "");
                        return E_GX_DEP_DEPENDENCIESMISMATCH;
                    }
                    // An optional cluster loses this path: the target, and the nodes that only
                    // pass it on below the target, drop it once no input can bring it. If the
                    // target's table shrank, index k now holds the former last entry, which still
                    // needs checking.
                    const GeUInt32 before = targetReq->numused;
                    _PropDownElimPath(pipeline, target, entry->clusterDef);
                    if (targetReq->numused < before)
                        continue; // the last entry moved into slot k
                }
                k++;
            }
        }

        // The node's own needs are added after the pulled-back ones, so a required use here
        // upgrades a passed-through entry and becomes its originator.
        for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
        {
            if (io->inputRequirements[i] == gxCLREQ_NONE)
                continue;
            if (!ReqAdd(req, io->clustersOfInterest[i].clusterDef, io->inputRequirements[i], inputs, node))
            {
                GEERROR(E_GX_DEP_OUTOFMEMORY);
                return E_GX_DEP_OUTOFMEMORY;
            }
        }
    }
    return 0;
}

// In forward order, adds entries for clusters a node keeps always or makes valid for a target that
// needs them. It then records in continueBits every output through which a present cluster is not
// dropped.
static GeInt32 OutputClustersAndContinuity(GxPipeline *pipeline)
{
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        GxReq *req = node->topSortData->req;
        const GxNodeIo *io = &node->nodeDef->io;
        for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
        {
            GxClusterDefinition *clusterDef = io->clustersOfInterest[i].clusterDef;
            // A kept cluster gets an entry with no requirement even if nothing below needs it.
            if (io->clustersOfInterest[i].keepAlways && !ReqFind(req, clusterDef) &&
                !ReqAdd(req, clusterDef, gxCLREQ_NONE, 1, node))
            {
                GEERROR(E_GX_DEP_OUTOFMEMORY);
                return E_GX_DEP_OUTOFMEMORY;
            }
        }
        for (GeUInt32 o = 0; o < node->numOutputs; o++)
        {
            const GeUInt32 target = node->outputs[o];
            if (target >= pipeline->numNodes)
                continue;
            const GxReq *targetReq = NodeReq(pipeline, target);
            for (GeUInt32 k = 0; targetReq && k < targetReq->numused; k++)
            {
                GxClusterDefinition *clusterDef = targetReq->entries[k].clusterDef;
                const GeUInt32 validity = Validity(node, o, clusterDef);
                GxReqEntry *own = ReqFind(req, clusterDef);
                // The node makes the cluster valid on this output for a target that needs it, so
                // the cluster is present here even though no one upstream supplies it.
                if (validity == gxCLVALID_VALID && !own)
                {
                    own = ReqAdd(req, clusterDef, gxCLREQ_NONE, 1, node);
                    if (!own)
                    {
                        GEERROR(E_GX_DEP_OUTOFMEMORY);
                        return E_GX_DEP_OUTOFMEMORY;
                    }
                }
                // Any validity other than dropped continues. Example: a cluster present here that
                // passes on output 0 and is dropped on output 1 gets continueBits 0b01.
                if (own && validity != gxCLVALID_DROPPED)
                    own->continueBits |= 1u << o;
            }
        }
    }
    return 0;
}

// In forward order, gives every unscoped entry its own scope at the front of the list. It then
// joins each target entry that receives a continuing cluster to this node's scope. When two scopes
// meet, their roots are merged and the absorbed root leaves the list.
static GeInt32 _TraceClusterScopes(GxPipeline *pipeline, GxScopeTrace **scopeList)
{
    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        GxReq *req = node->topSortData->req;
        for (GeUInt32 k = 0; k < req->numused; k++)
        {
            GxReqEntry *entry = &req->entries[k];
            if (entry->scope)
                continue;
            GxScopeTrace *scope = (GxScopeTrace *)StalacTiteAlloc(_gxScopeTraceBytes());
            if (!scope)
            {
                GEERROR(E_GX_DEP_OUTOFMEMORY);
                return E_GX_DEP_OUTOFMEMORY;
            }
            // Zeroing leaves child and parent NULL, which marks a fresh root.
            memset(scope, 0, sizeof(GxScopeTrace));
            scope->entries = entry;
            entry->scope = scope;
            entry->nextInScope = NULL;
            scope->next = *scopeList;
            *scopeList = scope;
        }

        for (GeUInt32 o = 0; o < node->numOutputs; o++)
        {
            const GeUInt32 target = node->outputs[o];
            if (target >= pipeline->numNodes)
                continue;
            GxReq *targetReq = NodeReq(pipeline, target);
            for (GeUInt32 k = 0; targetReq && k < targetReq->numused; k++)
            {
                GxReqEntry *entry = &targetReq->entries[k];
                // Entries with no requirement are only ever added at their node, for clusters it
                // keeps or makes valid, so they start their own instance instead of joining the
                // incoming one.
                if (entry->requirement == gxCLREQ_NONE)
                    continue;
                GxReqEntry *own = ReqFind(req, entry->clusterDef);
                if (!own || !(own->continueBits & (1u << o)))
                    continue;
                // The first node to reach the target entry takes it into its own scope by
                // prepending it to that scope's entry list.
                if (!entry->scope)
                {
                    entry->scope = own->scope;
                    entry->nextInScope = own->scope->entries;
                    own->scope->entries = entry;
                    continue;
                }
                // The target entry was already reached along another path, so both paths carry one
                // instance and their scopes must share a slot.
                GxScopeTrace *root = ScopeRoot(entry->scope);
                GxScopeTrace *merged = ScopeRoot(own->scope);
                if (root == merged)
                    continue;
                // The absorbed root, with its own chain behind it, goes to the end of the root's
                // child chain; walking the child chain from a root therefore visits every merged
                // scope.
                GxScopeTrace *last = root;
                while (last->child)
                    last = last->child;
                last->child = merged;
                merged->parent = root;
                // Unlinking the absorbed root from the list makes AssignSlots handle each merged
                // scope only once, through its root.
                for (GxScopeTrace **link = scopeList; *link; link = &(*link)->next)
                {
                    if (*link == merged)
                    {
                        *link = merged->next;
                        break;
                    }
                }
            }
        }
    }
    return 0;
}

// Each scope takes the lowest slot free at every node it touches, so
// clusters present at one node never share a slot and a flowing cluster
// keeps its slot from node to node.
static GeInt32 AssignSlots(GxPipeline *pipeline, GxScopeTrace *scopeList)
{
    GeUInt32 slots = 0;
    for (GxScopeTrace *scope = scopeList; scope; scope = scope->next)
    {
        // Gathers the slots already taken at every node that any entry of this scope, or of its
        // merged scopes, belongs to.
        GeUInt32 used = 0;
        for (GxScopeTrace *member = scope; member; member = member->child)
            for (GxReqEntry *entry = member->entries; entry; entry = entry->nextInScope)
                used |= entry->req->usedSlots;
        if (used == 0xFFFFFFFFu)
        {
            // A pipeline's packet has at most 32 slots.
            GEERROR(E_GX_DEP_OUTOFMEMORY);
            return E_GX_DEP_OUTOFMEMORY;
        }
        // Picks the lowest clear bit. Example: used 0b1011 gives slot 2.
        GeUInt32 slot = 0;
        while (used & (1u << slot))
            slot++;
        for (GxScopeTrace *member = scope; member; member = member->child)
        {
            for (GxReqEntry *entry = member->entries; entry; entry = entry->nextInScope)
            {
                entry->slot = slot;
                entry->req->usedSlots |= 1u << slot;
            }
        }
        // The packet needs one slot more than the highest slot handed out; with no scopes this
        // stays 0.
        if (slot + 1 > slots)
            slots = slot + 1;
    }
    pipeline->numClusterSlots = slots;
    return 0;
}

// Lays out, from the bottom of the block, the tables the execution reads. These are the packet,
// one record per cluster, each node's slot, continuity, input and private-data tables, and the
// entry node's sorted requirements.
static GeInt32 _ForAllNodesWriteClusterAllocations(GxPipeline *pipeline, GxScopeTrace *scopeList)
{
    // Zeroes only the free gap, which leaves the working records at the top intact. Every kept
    // table below therefore starts zeroed, so unused slot references are NULL and private data
    // starts cleared.
    memset(gMemoryLimits.StalacMiteBase, 0,
           (size_t)(gMemoryLimits.StalacTiteBase - gMemoryLimits.StalacMiteBase));
    const GeUInt32 slots = pipeline->numClusterSlots;

    GxPacket *packet =
        (GxPacket *)StalacMiteAlloc(GxPipeAlign((GeUInt32)(sizeof(GxPacket) + slots * sizeof(GxCluster))));
    if (!packet)
        return E_GE_NOMEM;
    // The slot count is at most 32 after AssignSlots, so it fits the 16-bit field.
    packet->clusterCount = (GeUInt16)slots;
    packet->pipeline = pipeline;
    pipeline->embeddedPacket = packet;
    pipeline->embeddedPacketState = gxPKST_NONE;

    // One record per distinct cluster; they lie one after another.
    GxPipelineCluster *records = (GxPipelineCluster *)gMemoryLimits.StalacMiteBase;
    GeUInt32 numRecords = 0;
    for (GxScopeTrace *scope = scopeList; scope; scope = scope->next)
    {
        for (GxScopeTrace *member = scope; member; member = member->child)
        {
            for (GxReqEntry *entry = member->entries; entry; entry = entry->nextInScope)
            {
                BOOL known = FALSE;
                // A cluster carried by several scopes gets a single record, found by a linear
                // search over the records made so far.
                for (GeUInt32 r = 0; r < numRecords && !known; r++)
                    known = records[r].clusterDef == entry->clusterDef;
                if (known)
                    continue;
                GxPipelineCluster *record =
                    (GxPipelineCluster *)StalacMiteAlloc(GxPipeAlign((GeUInt32)sizeof(GxPipelineCluster)));
                if (!record)
                    return E_GE_NOMEM;
                record->clusterDef = entry->clusterDef;
                record->creationAttributes = entry->clusterDef->defaultAttributes;
                numRecords++;
            }
        }
    }

    for (GeUInt32 n = 0; n < pipeline->numNodes; n++)
    {
        GxPipelineNode *node = &pipeline->nodes[n];
        const GxReq *req = node->topSortData->req;
        const GxNodeIo *io = &node->nodeDef->io;
        if (slots)
        {
            node->slotClusterRefs =
                (GxPipelineCluster **)StalacMiteAlloc(GxPipeAlign(slots * (GeUInt32)sizeof(GxPipelineCluster *)));
            if (!node->slotClusterRefs)
                return E_GE_NOMEM;
        }
        // Word 0 holds the outputs through which every cluster of the node continues; word s+1
        // holds the bits of slot s. Example: entries with 0b11 and 0b01 give word 0 equal to 0b01.
        // With no entries, word 0 stays all ones.
        node->slotContinueBits = (GeUInt32 *)StalacMiteAlloc(GxPipeAlign((slots + 1) * (GeUInt32)sizeof(GeUInt32)));
        if (!node->slotContinueBits)
            return E_GE_NOMEM;
        if (io->numClustersOfInterest)
        {
            node->inputToClusterSlot =
                (GeUInt32 *)StalacMiteAlloc(GxPipeAlign(io->numClustersOfInterest * (GeUInt32)sizeof(GeUInt32)));
            if (!node->inputToClusterSlot)
                return E_GE_NOMEM;
        }
        if (node->nodeDef->privateDataSize)
        {
            const GeUInt32 privateBytes = GxPipeAlign(node->nodeDef->privateDataSize);
            // One alignment unit past the rounded data holds a guard value written right after it.
            node->privateData = StalacMiteAlloc(privateBytes + gxPIPEALIGN);
            if (!node->privateData)
                return E_GE_NOMEM;
            const GeUInt32 guard = gxPRIVATEDATAGUARD;
            memcpy((GeUInt8 *)node->privateData + privateBytes, &guard, sizeof(guard));
        }

        GeUInt32 allContinue = 0xFFFFFFFFu;
        for (GeUInt32 k = 0; k < req->numused; k++)
        {
            const GxReqEntry *entry = &req->entries[k];
            for (GeUInt32 r = 0; r < numRecords; r++)
            {
                if (records[r].clusterDef == entry->clusterDef)
                    node->slotClusterRefs[entry->slot] = &records[r];
            }
            node->slotContinueBits[entry->slot + 1] = entry->continueBits;
            allContinue &= entry->continueBits;
        }
        node->slotContinueBits[0] = allContinue;
        for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
        {
            // A cluster of interest with no entry at this node gets gxNONODE instead of a slot.
            const GxReqEntry *entry = ReqFind((GxReq *)req, io->clustersOfInterest[i].clusterDef);
            node->inputToClusterSlot[i] = entry ? entry->slot : gxNONODE;
        }
    }

    // What the entry node needs of a packet handed over from elsewhere.
    const GxReq *entryReq = pipeline->nodes[0].topSortData->req;
    // Counts only entries with a requirement, so clusters the entry node creates or keeps do not
    // count.
    GeUInt32 needed = 0;
    for (GeUInt32 k = 0; k < entryReq->numused; k++)
        needed += entryReq->entries[k].requirement != gxCLREQ_NONE;
    pipeline->inputRequirements = NULL;
    pipeline->inputRequirementCount = needed;
    if (needed)
    {
        GxPipelineRequiresCluster *requires = (GxPipelineRequiresCluster *)StalacMiteAlloc(
            GxPipeAlign(needed * (GeUInt32)sizeof(GxPipelineRequiresCluster)));
        if (!requires)
            return E_GE_NOMEM;
        GeUInt32 r = 0;
        for (GeUInt32 k = 0; k < entryReq->numused; k++)
        {
            const GxReqEntry *entry = &entryReq->entries[k];
            if (entry->requirement == gxCLREQ_NONE)
                continue;
            requires[r].clusterDef = entry->clusterDef;
            requires[r].requirement = entry->requirement;
            requires[r].slot = entry->slot;
            // The sort key is folded from the definition's address by StableClusterId.
            requires[r].sortKey = StableClusterId(entry->clusterDef);
            r++;
        }
        // The requirements are ordered by sortKey through the engine's radix exchange sort before
        // the pipeline keeps them.
        _gx_gxRadixExchangeSort(requires, needed, (GeUInt32)sizeof(GxPipelineRequiresCluster),
                                (GeUInt32)offsetof(GxPipelineRequiresCluster, sortKey), 0, 0xFFFFFFFFu);
        pipeline->inputRequirements = requires;
    }
    return 0;
}

// Takes one path away from the cluster at the node; once no path into the
// node can bring it, it goes from there and from everything below that only
// passes it on.
static void _PropDownElimPath(GxPipeline *pipeline, GeUInt32 index, GxClusterDefinition *clusterDef)
{
    GxPipelineNode *node = &pipeline->nodes[index];
    GxReq *req = node->topSortData->req;
    // A node without a table or without the cluster has nothing to lose.
    GxReqEntry *entry = req ? ReqFind(req, clusterDef) : NULL;
    if (!entry)
        return;
    // A count already at zero is not taken below zero, and the entry is removed at once. Example:
    // with inputCount 2, the first dropped path leaves 1 and keeps the entry, and the second
    // removes it.
    if (entry->pendingInputs > 0)
        entry->pendingInputs--;
    if (entry->pendingInputs > 0)
        return;
    *entry = req->entries[req->numused - 1];
    req->numused--;
    // Only targets to which this node passes the cluster through lost their supply; a target that
    // gets it as valid from this node keeps it.
    for (GeUInt32 o = 0; o < node->numOutputs; o++)
    {
        const GeUInt32 target = node->outputs[o];
        if (target < pipeline->numNodes && Validity(node, o, clusterDef) == gxCLVALID_PASSTHROUGH)
            _PropDownElimPath(pipeline, target, clusterDef);
    }
}

// Looks the cluster up among the node's clusters of interest and returns that index's validity for
// the output; a cluster the node does not name gets the output's otherValidity.
static GeUInt32 Validity(const GxPipelineNode *node, GeUInt32 output, const GxClusterDefinition *clusterDef)
{
    const GxNodeIo *io = &node->nodeDef->io;
    const GxOutputDesc *out = &io->outputs[output];
    for (GeUInt32 i = 0; i < io->numClustersOfInterest; i++)
    {
        if (io->clustersOfInterest[i].clusterDef == clusterDef)
            return out->clusterValidity[i];
    }
    return out->otherValidity;
}

// NULL until _PropagateDependenciesAndKillDeadPaths has visited the node.
static GxReq *NodeReq(const GxPipeline *pipeline, GeUInt32 index)
{
    return pipeline->nodes[index].topSortData->req;
}

// A linear search by pointer; the returned pointer may point at a different cluster after a later
// swap-removal from the same table.
static GxReqEntry *ReqFind(GxReq *req, const GxClusterDefinition *clusterDef)
{
    for (GeUInt32 k = 0; k < req->numused; k++)
    {
        if (req->entries[k].clusterDef == clusterDef)
            return &req->entries[k];
    }
    return NULL;
}

// An entry already there changes only when a required use is added, which
// makes it required and names the new originator.
static GxReqEntry *ReqAdd(GxReq *req, GxClusterDefinition *clusterDef, GeUInt32 requirement,
                          GeUInt32 pendingInputs, GxPipelineNode *originator)
{
    GxReqEntry *entry = ReqFind(req, clusterDef);
    if (entry)
    {
        if (requirement == gxCLREQ_REQUIRED)
        {
            entry->requirement = gxCLREQ_REQUIRED;
            entry->originator = originator;
        }
        return entry;
    }
    // A full table gives NULL, which every caller reports as out of memory.
    if (req->numused >= req->numalloced)
        return NULL;
    entry = &req->entries[req->numused++];
    // Zeroing leaves scope, nextInScope and continueBits empty for the later passes.
    memset(entry, 0, sizeof(GxReqEntry));
    entry->clusterDef = clusterDef;
    entry->requirement = requirement;
    entry->pendingInputs = pendingInputs;
    entry->req = req;
    entry->slot = 0xFFFFFFFFu;
    entry->originator = originator;
    return entry;
}

static GxScopeTrace *ScopeRoot(GxScopeTrace *scope)
{
    // Merged scopes point at the root they were hung under, and that root may itself have been
    // merged later, so the walk continues until a scope whose parent is NULL.
    while (scope->parent)
        scope = scope->parent;
    return scope;
}

// Addresses are wider than the key: both halves fold into it.
static GeUInt32 StableClusterId(const GxClusterDefinition *clusterDef)
{
    // Example: address 0x0000000100000020 gives 0x20 ^ 0x1 = 0x21; with 32-bit addresses the upper
    // half is zero and the key is the address itself.
    const GeUInt64 address = (GeUInt64)(GeUIntPtr)clusterDef;
    return (GeUInt32)(address ^ (address >> 32));
}
