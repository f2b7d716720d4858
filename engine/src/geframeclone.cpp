// geframeclone.cpp - cloning frame hierarchies. While a clone is made, every
// source frame's root field points at its own clone, so that a caller (the
// clump clone) can map source frames to clones before the links are purged.
#include "geframeimpl.h"

static GeFrame *FrameCloneTop(GeFrame *root);
static GeFrame *FrameCloneFrames(GeFrame *source);
static BOOL FrameCloneRunPlugins(GeFrame *source);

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
    GeFrame *clone = FrameCloneFrames(root);
    if (clone && !FrameCloneRunPlugins(root))
    {
        _geFrameFreeHierarchy(clone, FALSE);
        clone = NULL;
    }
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

// Makes the clone of every frame of source's subtree, parents first, and
// links each to its clone through the source's root field. Each clone goes
// at the head of its parent clone's children, so the clones list their
// children in the reverse order. Plugins are not run yet; NULL when a frame
// cannot be had.
static GeFrame *FrameCloneFrames(GeFrame *source)
{
    GeFrame *top = NULL;
    GeInt32 depth = 0;
    for (GeFrame *s = source; s; s = _geFrameWalkNext(s, source, &depth))
    {
        GeFrame *clone = (GeFrame *)GeFreeListAlloc(GEFRAMEGLOBAL(frameFreeList), geFRAMEHINT);
        if (!clone)
        {
            if (top)
                _geFrameFreeHierarchy(top, FALSE);
            return NULL;
        }
        GEASSERT(GEFREELISTALIGNED(clone, GEFRAMEGLOBAL(frameFreeList)));

        clone->object = s->object;
        geObjectSetParent(clone, NULL);
        // A clone lives in the free list's memory even when its source is static.
        geObjectSetPrivateFlags(clone, geObjectGetPrivateFlags(clone) & ~geFRAMEPRIVATESTATIC);
        _geFrameDirtyLinkReset(clone);
        GeLinkListInitialize(&clone->attachedObjects);
        GeMatrixCopy(&clone->modelling, &s->modelling);
        GeMatrixCopy(&clone->ltm, &s->ltm);
        clone->child = NULL;
        clone->next = NULL;
        if (!top)
            top = clone;
        clone->root = top;
        if (s != source)
        {
            // The parent was cloned before: its root field leads to its clone.
            GeFrame *parentClone = ((GeFrame *)geObjectGetParent(s))->root;
            clone->next = parentClone->child;
            parentClone->child = clone;
            geObjectSetParent(clone, parentClone);
        }
        s->root = clone;
    }
    return top;
}

// Runs the plugin constructors and copy callbacks of every clone, children
// first. When a constructor refuses, the clones done so far are destructed
// again (the others never were constructed) and FALSE is returned.
static BOOL FrameCloneRunPlugins(GeFrame *source)
{
    GeFrame *s = _geFrameWalkFirstChildrenFirst(source);
    for (; s; s = _geFrameWalkNextChildrenFirst(s, source))
    {
        if (!_gePluginRegistryInitObject(&frameTKList, s->root))
            break;
        _gePluginRegistryCopyObject(&frameTKList, s->root, s);
    }
    if (!s)
        return TRUE;
    GeFrame *failed = s;
    for (s = _geFrameWalkFirstChildrenFirst(source); s != failed;
         s = _geFrameWalkNextChildrenFirst(s, source))
        _gePluginRegistryDeInitObject(&frameTKList, s->root);
    return FALSE;
}
