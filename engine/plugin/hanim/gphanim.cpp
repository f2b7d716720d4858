// gphanim.cpp - the hierarchical-animation plugin: its registration and
// engine module (the hierarchy free list and the standard keyframe scheme)
// and hierarchies: creation, copies, sub-hierarchies and destruction. The
// frame extension and linking nodes to frames are in gphanimframe.cpp,
// streaming in gphanimstream.cpp, the matrix update in gphanimupdate.cpp, the
// interpolator pass-throughs in gphanimplay.cpp.
#include "plugin/hanim/gphanim.h"

#include <cstring>

#include "geframelist.h"

// Allocations are tagged with the plugin id: the object hint marks hierarchy entries, node tables
// and matrix blocks, and the engine hint marks the free list itself.
#define gpHANIMOBJECTHINT (geMEMHINTOBJECT | gpHANIMPLUGINID)
#define gpHANIMENGINEHINT (geMEMHINTENGINE | gpHANIMPLUGINID)

// Module state.
static GeInt32 hAnimFrameOffset = -1;
// Created by HAnimOpen and set back to NULL by HAnimClose; HierarchyEntry and HierarchyRelease go
// through it.
static GeFreeList *hierarchyFreeList = NULL;
// These two values are read only when HAnimOpen creates the free list, so a change made after that
// has no effect until the engine opens the module again.
static GeInt32 hierarchyFreeListBlockSize = 128;
static GeInt32 hierarchyFreeListPreallocBlocks = 1;

static void *HAnimOpen(void *instance, GeInt32 offset, GeInt32 size);
static void *HAnimClose(void *instance, GeInt32 offset, GeInt32 size);
static GpHAnimHierarchy *HierarchyEntry(void);
static void HierarchyRelease(GpHAnimHierarchy *hierarchy);
static BOOL SubHierarchyCount(const GpHAnimHierarchy *parent, GeInt32 startNode,
                              GeInt32 *count);
static BOOL SubHierarchyRootParent(const GpHAnimHierarchy *parent, GeInt32 startNode,
                                   GeInt32 *rootParent);

// Registers the engine module, then the frame extension (keeping its offset), then the extension's
// stream callbacks; it returns FALSE at the first failing step without undoing the steps before
// it.
BOOL GpHAnimPluginAttach(void)
{
    if (GeEngineRegisterPlugin(0, gpHANIMPLUGINID, HAnimOpen, HAnimClose) < 0)
        return FALSE;
    hAnimFrameOffset = GeFrameRegisterPlugin((GeInt32)sizeof(GpHAnimFrameExtension),
                                             gpHANIMPLUGINID, HAnimConstructor, HAnimDestructor,
                                             HAnimCopy);
    if (hAnimFrameOffset < 0)
        return FALSE;
    return GeFrameRegisterPluginStream(gpHANIMPLUGINID, HAnimRead, HAnimWrite, HAnimSize) >= 0
               ? TRUE
               : FALSE;
}

GeInt32 GpHAnimSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate)
{
    hierarchyFreeListBlockSize = blockSize;
    hierarchyFreeListPreallocBlocks = numBlocksToPreallocate;
    // The block size is returned unchanged; neither value is checked here.
    return blockSize;
}

// A NULL nodeIDs or nodeFlags gives every node 0 for that field; for example, numNodes 3 with
// nodeFlags NULL gives three nodes with no push or pop. Frames stay unlinked until an attach, and
// numNodes below 1 is refused by _gpHAnimHierarchyAllocate.
GpHAnimHierarchy *GpHAnimHierarchyCreate(GeInt32 numNodes, const GeInt32 *nodeFlags,
                                         const GeInt32 *nodeIDs, GeInt32 flags,
                                         GeInt32 maxInterpKeyFrameSize)
{
    GpHAnimHierarchy *hierarchy = _gpHAnimHierarchyAllocate(numNodes, flags, maxInterpKeyFrameSize);
    if (!hierarchy)
        return NULL;
    for (GeInt32 i = 0; i < numNodes; i++)
    {
        GpHAnimNodeInfo *node = &hierarchy->pNodeInfo[i];
        node->nodeID = nodeIDs ? nodeIDs[i] : 0;
        node->nodeIndex = i;
        node->flags = nodeFlags ? nodeFlags[i] : 0;
        node->pFrame = NULL;
    }
    return hierarchy;
}

// Copies the node table (ids, indices, flags) into a new hierarchy with its own interpolator and
// matrix block; the source's pose is not carried over, and sub-hierarchies are refused.
GpHAnimHierarchy *GpHAnimHierarchyCreateFromHierarchy(GpHAnimHierarchy *hierarchy, GeInt32 flags,
                                                      GeInt32 maxInterpKeyFrameSize)
{
    GECHECK(hierarchy, NULL);
    GECHECK(!(hierarchy->flags & gpHANIMHIERARCHYSUBHIERARCHY), NULL);
    GpHAnimHierarchy *copy =
        _gpHAnimHierarchyAllocate(hierarchy->numNodes, flags, maxInterpKeyFrameSize);
    if (!copy)
        return NULL;
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        copy->pNodeInfo[i] = hierarchy->pNodeInfo[i];
        // Frame links are cleared so the copy only points at frames after it is attached to its
        // own tree.
        copy->pNodeInfo[i].pFrame = NULL;
    }
    return copy;
}

// Builds a view onto the parent's nodes from startNode: it shares the parent's node table and
// matrices and gets its own sub-interpolator. Node 0 has no parent, so its root parent stays -1.
GpHAnimHierarchy *GpHAnimHierarchyCreateSubHierarchy(GpHAnimHierarchy *parentHierarchy,
                                                     GeInt32 startNode, GeInt32 flags,
                                                     GeInt32 maxInterpKeyFrameSize)
{
    GpHAnimHierarchy *parent = parentHierarchy;
    GECHECK(parent, NULL);
    GECHECK(startNode >= 0 && startNode < parent->numNodes, NULL);
    GeInt32 count, rootParent = -1;
    if (!SubHierarchyCount(parent, startNode, &count) ||
        (startNode > 0 && !SubHierarchyRootParent(parent, startNode, &rootParent)))
    {
        GEMESSAGE("Invalid hierarchy node flags.");
        return NULL;
    }

    // The entry comes zeroed; if the sub-interpolator cannot be made, the entry goes straight back
    // to the free list.
    GpHAnimHierarchy *sub = HierarchyEntry();
    if (!sub)
        return NULL;
    sub->currentAnim = GtAnimInterpolatorCreateSubInterpolator(parent->currentAnim, startNode,
                                                               count, maxInterpKeyFrameSize);
    if (!sub->currentAnim)
    {
        HierarchyRelease(sub);
        return NULL;
    }
    // The sub-hierarchy bit is forced on: GpHAnimHierarchyDestroy reads it to leave the shared
    // arrays alone, and copies refuse such hierarchies.
    sub->flags = flags | gpHANIMHIERARCHYSUBHIERARCHY;
    sub->numNodes = count;
    sub->rootParentOffset = rootParent;
    // Holds the frame linked to the start node at this moment, NULL if the parent is not attached;
    // later relinking does not update it.
    sub->parentFrame = parent->pNodeInfo[startNode].pFrame;
    // A NULL unaligned pointer marks the matrices as borrowed. Destroy sub-hierarchies before
    // their parent, since this and pNodeInfo point into the parent's blocks.
    sub->pMatrixArray = parent->pMatrixArray ? parent->pMatrixArray + startNode : NULL;
    sub->pMatrixArrayUnaligned = NULL;
    sub->parentHierarchy = parent;
    sub->pNodeInfo = parent->pNodeInfo + startNode;
    return sub;
}

// Frees the node table and matrix block only when they are its own, destroys the interpolator, and
// drops the stored frame's link if it still names this hierarchy. It always returns NULL, so
// callers can write h = GpHAnimHierarchyDestroy(h).
GpHAnimHierarchy *GpHAnimHierarchyDestroy(GpHAnimHierarchy *hierarchy)
{
    GECHECK(hierarchy, NULL);
    if (!(hierarchy->flags & gpHANIMHIERARCHYSUBHIERARCHY))
    {
        if (hierarchy->pMatrixArrayUnaligned)
            GeFree(hierarchy->pMatrixArrayUnaligned);
        GeFree(hierarchy->pNodeInfo);
    }
    hierarchy->pMatrixArray = NULL;
    hierarchy->pMatrixArrayUnaligned = NULL;
    hierarchy->pNodeInfo = NULL;
    GtAnimInterpolatorDestroy(hierarchy->currentAnim);
    hierarchy->currentAnim = NULL;
    // A frame keeps no link to a hierarchy that is gone.
    if (hierarchy->parentFrame)
    {
        GpHAnimFrameExtension *extension = _gpHAnimFrameExtension(hierarchy->parentFrame);
        if (extension->hierarchy == hierarchy)
            extension->hierarchy = NULL;
    }
    HierarchyRelease(hierarchy);
    return NULL;
}

// Replaces the whole word, including gpHANIMHIERARCHYSUBHIERARCHY, which Destroy uses to decide
// ownership of the arrays; keep that bit as it was.
GpHAnimHierarchy *GpHAnimHierarchySetFlags(GpHAnimHierarchy *hierarchy, GeInt32 flags)
{
    GECHECK(hierarchy, NULL);
    hierarchy->flags = flags;
    return hierarchy;
}

// A NULL hierarchy also yields 0, the same as a hierarchy with no flags set.
GeInt32 GpHAnimHierarchyGetFlags(const GpHAnimHierarchy *hierarchy)
{
    GECHECK(hierarchy, 0);
    return hierarchy->flags;
}

// NULL when the hierarchy was made with gpHANIMHIERARCHYNOMATRIXARRAY; for a sub-hierarchy this
// points into the parent's block.
GeMatrix *GpHAnimHierarchyGetMatrixArray(const GpHAnimHierarchy *hierarchy)
{
    GECHECK(hierarchy, NULL);
    return hierarchy->pMatrixArray;
}

GpHAnimFrameExtension *_gpHAnimFrameExtension(GeFrame *frame)
{
    // Pointer arithmetic only; the frame is not checked.
    return (GpHAnimFrameExtension *)((GeUInt8 *)frame + hAnimFrameOffset);
}

GpHAnimHierarchy *_gpHAnimHierarchyAllocate(GeInt32 numNodes, GeInt32 flags,
                                            GeInt32 maxInterpKeyFrameSize)
{
    GECHECK(numNodes >= 1, NULL);
    GpHAnimHierarchy *hierarchy = HierarchyEntry();
    if (!hierarchy)
        return NULL;
    hierarchy->flags = flags;
    hierarchy->numNodes = numNodes;
    // A full hierarchy is its own parent, while a sub-hierarchy names the one it was cut from.
    hierarchy->parentHierarchy = hierarchy;
    hierarchy->rootParentOffset = -1;
    hierarchy->currentAnim = GtAnimInterpolatorCreate(numNodes, maxInterpKeyFrameSize);
    // No arrays exist yet, so the bare entry is released. The later failures go through Destroy,
    // which also destroys the interpolator.
    if (!hierarchy->currentAnim)
    {
        HierarchyRelease(hierarchy);
        return NULL;
    }
    if (!(flags & gpHANIMHIERARCHYNOMATRIXARRAY))
    {
        // Room to align the first matrix to 16 bytes for the skinning code.
        const size_t bytes = (size_t)numNodes * sizeof(GeMatrix) + 15;
        hierarchy->pMatrixArrayUnaligned = GeMalloc(bytes, gpHANIMOBJECTHINT);
        if (!hierarchy->pMatrixArrayUnaligned)
        {
            GEERROR(E_GE_NOMEM, (GeInt32)bytes);
            GpHAnimHierarchyDestroy(hierarchy);
            return NULL;
        }
        // Rounding up moves the start at most 15 bytes into the block, so numNodes matrices still
        // fit; for example, address 4104 plus 15 is 4119, and clearing the low four bits gives
        // 4112.
        hierarchy->pMatrixArray =
            (GeMatrix *)(((GeUIntPtr)hierarchy->pMatrixArrayUnaligned + 15) & ~(GeUIntPtr)15);
        // A skin drawn before the first update multiplies these: start them
        // as identities rather than whatever the allocator left.
        for (GeInt32 i = 0; i < numNodes; i++)
            GeMatrixSetIdentity(&hierarchy->pMatrixArray[i]);
    }
    // The node table is left uninitialized; each creator fills every field.
    const size_t nodeBytes = (size_t)numNodes * sizeof(GpHAnimNodeInfo);
    hierarchy->pNodeInfo = (GpHAnimNodeInfo *)GeMalloc(nodeBytes, gpHANIMOBJECTHINT);
    if (!hierarchy->pNodeInfo)
    {
        GEERROR(E_GE_NOMEM, (GeInt32)nodeBytes);
        GpHAnimHierarchyDestroy(hierarchy);
        return NULL;
    }
    return hierarchy;
}

// ---------------------------------------------------------------------------
// Internal helpers

static void *HAnimOpen(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // Uses the block parameters current at open time and the hierarchy's alignment; NULL reports
    // that the module could not open.
    hierarchyFreeList = GeFreeListCreateAndPreallocateSpace(
        (GeInt32)sizeof(GpHAnimHierarchy), hierarchyFreeListBlockSize,
        (GeInt32)alignof(GpHAnimHierarchy), hierarchyFreeListPreallocBlocks, NULL,
        gpHANIMENGINEHINT);
    if (!hierarchyFreeList)
        return NULL;
    // A table already holding the scheme (reported) plays it just the same.
    GtAnimRegisterInterpolationScheme(&gpHAnimStdKeyFrameScheme);
    return instance;
}

static void *HAnimClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // The pointer is reset so a later open creates a fresh list.
    if (hierarchyFreeList)
    {
        GeFreeListDestroy(hierarchyFreeList);
        hierarchyFreeList = NULL;
    }
    return instance;
}

// A zeroed hierarchy entry from the free list.
static GpHAnimHierarchy *HierarchyEntry(void)
{
    GpHAnimHierarchy *hierarchy =
        (GpHAnimHierarchy *)GeFreeListAlloc(hierarchyFreeList, gpHANIMOBJECTHINT);
    if (!hierarchy)
        return NULL;
    // Zeroing leaves every array pointer NULL, which Destroy depends on when it cleans up a partly
    // built entry.
    memset(hierarchy, 0, sizeof(*hierarchy));
    return hierarchy;
}

static void HierarchyRelease(GpHAnimHierarchy *hierarchy)
{
    // Returns only the entry; its arrays and interpolator must already be handled.
    GeFreeListFree(hierarchyFreeList, hierarchy);
}

// The nodes of the start node's subtree; FALSE when the flags do not close
// it before the parent's last node.
static BOOL SubHierarchyCount(const GpHAnimHierarchy *parent, GeInt32 startNode,
                              GeInt32 *count)
{
    const GpHAnimNodeInfo *nodes = parent->pNodeInfo;
    *count = 1;
    // A start node with the pop flag is a leaf that closes its branch, so its subtree is that node
    // alone.
    if (nodes[startNode].flags & gpHANIMNODEPOP)
        return TRUE;
    GeInt32 depth = 1;
    // Push opens a level and pop closes one. For example, with startNode 1, node 2 push, node 3
    // pop and node 4 pop, depth goes 2, 1, 0 and count ends at 4 (nodes 1 to 4).
    for (GeInt32 i = startNode + 1; depth > 0; i++)
    {
        // Running off the end means the flags never close the subtree.
        if (i >= parent->numNodes)
            return FALSE;
        if (nodes[i].flags & gpHANIMNODEPUSH)
            depth++;
        if (nodes[i].flags & gpHANIMNODEPOP)
            depth--;
        (*count)++;
    }
    return TRUE;
}

// The index of the start node's parent, found by replaying the flags of the
// nodes before it; FALSE when they pop more than they pushed or push deeper
// than the update's stack.
static BOOL SubHierarchyRootParent(const GpHAnimHierarchy *parent, GeInt32 startNode,
                                   GeInt32 *rootParent)
{
    GeInt32 stack[HANIMMATRIXSTACKHEIGHT];
    GeInt32 depth = 0;
    GeInt32 current = -1;
    // Push saves the current parent, pop restores the saved one, and any other node becomes the
    // current one. For example, node 0 plain, node 1 push, node 2 pop and startNode 3: current
    // becomes 0, then 1 with 0 saved, then 0 restored, so node 3's parent is 0.
    for (GeInt32 k = 0; k < startNode; k++)
    {
        const GeInt32 flags = parent->pNodeInfo[k].flags;
        if (flags & gpHANIMNODEPUSH)
        {
            if (depth == HANIMMATRIXSTACKHEIGHT)
                return FALSE;
            stack[depth++] = current;
        }
        if (flags & gpHANIMNODEPOP)
        {
            if (depth == 0)
                return FALSE;
            current = stack[--depth];
        }
        else
            current = k;
    }
    *rootParent = current;
    return TRUE;
}
