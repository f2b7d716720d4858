// geframeclone.cpp - cloning frame hierarchies. While a clone is made, every
// source frame's root field points at its own clone, so that a caller (the
// clump clone) can map source frames to clones before the links are purged.
#include "geframeimpl.h"

static GeFrame *FrameCloneRecurse(GeFrame *source, GeFrame *root);
static GeFrame *FrameCloneTop(GeFrame *root);
static void FrameFreeClonedChildren(GeFrame *clone);

GeFrame *GeFrameCloneHierarchy(GeFrame *root)
{
    FRAMEASSERTS(root);
    GeFrame *clone = FrameCloneTop(root);
    if (clone)
        _geFramePurgeClone(root);
    return clone;
}

GeFrame *_geFrameCloneAndLinkClones(GeFrame *root)
{
    FRAMEASSERTS(root);
    return FrameCloneTop(root);
}

GeFrame *_geFramePurgeClone(GeFrame *root)
{
    FRAMEASSERTS(root);
    GeFrame *parent = GeFrameGetParent(root);
    _geFrameSetHierarchyRoot(root, parent ? parent->root : root);
    return root;
}

// ---------------------------------------------------------------------------
// Internal helpers

static GeFrame *FrameCloneTop(GeFrame *root)
{
    GeFrame *clone = FrameCloneRecurse(root, NULL);
    if (!clone)
    {
        // Some source root fields may point at clones that were freed.
        _geFramePurgeClone(root);
        return NULL;
    }
    // The copied pending bits belong to the source's list entry, not to the
    // clone: the clone becomes a dirty root of its own.
    geObjectSetPrivateFlags(clone, geObjectGetPrivateFlags(clone) &
                                       ~geFRAMEPRIVATEHIERARCHYSYNC);
    GeFrameUpdateObjects(clone);
    return clone;
}

// Clones source and everything below it; root is the new hierarchy's root,
// NULL at the top (the clone is then its own root).
static GeFrame *FrameCloneRecurse(GeFrame *source, GeFrame *root)
{
    GeFrame *clone = (GeFrame *)GeFreeListAlloc(GEFRAMEGLOBAL(frameFreeList), geFRAMEHINT);
    if (!clone)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(clone, GEFRAMEGLOBAL(frameFreeList)));

    clone->object = source->object;
    geObjectSetParent(clone, NULL);
    // A clone lives in the free list's memory even when its source is static.
    geObjectSetPrivateFlags(clone, geObjectGetPrivateFlags(clone) & ~geFRAMEPRIVATESTATIC);
    _geFrameDirtyLinkReset(clone);
    GeLinkListInitialize(&clone->attachedObjects);
    GeMatrixCopy(&clone->modelling, &source->modelling);
    GeMatrixCopy(&clone->ltm, &source->ltm);
    clone->child = NULL;
    clone->next = NULL;
    clone->root = root ? root : clone;
    source->root = clone;

    for (GeFrame *child = source->child; child; child = child->next)
    {
        GeFrame *childClone = FrameCloneRecurse(child, clone->root);
        if (!childClone)
        {
            FrameFreeClonedChildren(clone);
            GeFreeListFree(GEFRAMEGLOBAL(frameFreeList), clone);
            return NULL;
        }
        // At the head: the clone lists its children in the reverse order.
        childClone->next = clone->child;
        clone->child = childClone;
        geObjectSetParent(childClone, clone);
    }

    if (!_gePluginRegistryInitObject(&frameTKList, clone))
    {
        FrameFreeClonedChildren(clone);
        GeFreeListFree(GEFRAMEGLOBAL(frameFreeList), clone);
        return NULL;
    }
    _gePluginRegistryCopyObject(&frameTKList, clone, source);
    return clone;
}

static void FrameFreeClonedChildren(GeFrame *clone)
{
    GeFrame *child = clone->child;
    while (child)
    {
        GeFrame *next = child->next;
        geObjectSetParent(child, NULL);
        _geFrameFreeHierarchy(child);
        child = next;
    }
    clone->child = NULL;
}
