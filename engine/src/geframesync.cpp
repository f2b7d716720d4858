// geframesync.cpp - keeping frame hierarchies up to date: marking a change
// (the root is listed in the engine's dirty-frame list), the lazy
// recomputation of local-to-world matrices, the synchronisation pass that
// brings every listed hierarchy and its attached objects up to date, and the
// attachment of objects to frames.
#include "geframeimpl.h"

// The root whose hierarchy the synchronisation pass is walking, and whether a
// callback marked that hierarchy again (it is then listed for the next pass).
static GeFrame *syncingRoot = NULL;
static BOOL syncingRootRelisted = FALSE;

static void FrameSyncHierarchyLTM(GeFrame *root, GeUInt32 rootFlags);
static void FrameSyncObjects(GeFrame *frame);
static void FrameSyncHierarchy(GeFrame *root, GeUInt32 rootFlags);
static void FrameSyncHierarchyNoLTM(GeFrame *root);

GeFrame *GeFrameUpdateObjects(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GeFrame *root = frame->root;
    if (!(geObjectGetPrivateFlags(root) & geFRAMEPRIVATEHIERARCHYSYNC))
    {
        // Most recently dirtied first.
        GeLinkListAddLLLink(&GESRCGLOBAL(dirtyFrames), &root->dirtyLink);
    }
    else if (root == syncingRoot && !syncingRootRelisted)
    {
        // The pass has taken this root out of the list while it walks it;
        // the new change is for the next pass.
        GeLinkListAddLLLink(&GESRCGLOBAL(dirtyFrames), &root->dirtyLink);
        syncingRootRelisted = TRUE;
    }
    geObjectSetPrivateFlags(root, geObjectGetPrivateFlags(root) | geFRAMEPRIVATEHIERARCHYSYNC);
    geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) | geFRAMEPRIVATESUBTREESYNC);
    return frame;
}

GeFrame *_geFrameUpdateObjectsOnly(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GeFrame *root = frame->root;
    if (!(geObjectGetPrivateFlags(root) & geFRAMEPRIVATEHIERARCHYSYNC))
    {
        GeLinkListAddLLLink(&GESRCGLOBAL(dirtyFrames), &root->dirtyLink);
        geObjectSetPrivateFlags(root, geObjectGetPrivateFlags(root) |
                                          geFRAMEPRIVATEHIERARCHYSYNCOBJ);
    }
    return frame;
}

GeFrame *_geFrameSetLTM(GeFrame *frame, const GeMatrix *ltm)
{
    FRAMEASSERTS(frame);
    GeMatrixCopy(&frame->ltm, ltm);
    // The matrix is current: only the frame's objects are still to be told.
    geObjectSetPrivateFlags(frame, (geObjectGetPrivateFlags(frame) &
                                    ~geFRAMEPRIVATESUBTREESYNCLTM) |
                                       geFRAMEPRIVATESUBTREESYNCOBJ);
    return frame;
}

GeUInt32 GeFrameDirty(const GeFrame *frame)
{
    FRAMEASSERTS(frame);
    return geObjectGetPrivateFlags(frame->root) & geFRAMEPRIVATEHIERARCHYSYNC;
}

GeMatrix *GeFrameGetLTM(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GeFrame *root = frame->root;
    GeUInt32 rootFlags = geObjectGetPrivateFlags(root);
    if (rootFlags & geFRAMEPRIVATEHIERARCHYSYNCLTM)
    {
        if (rootFlags & geFRAMEPRIVATESUBTREESYNCLTM)
            GeMatrixCopy(&root->ltm, &root->modelling);
        FrameSyncHierarchyLTM(root, rootFlags);
        // Objects are still told at the next pass: 0x02 and 0x08 stay.
        geObjectSetPrivateFlags(root, geObjectGetPrivateFlags(root) &
                                          ~(geFRAMEPRIVATEHIERARCHYSYNCLTM |
                                            geFRAMEPRIVATESUBTREESYNCLTM));
    }
    return &frame->ltm;
}

BOOL _geFrameSyncDirty(void)
{
    GeLinkList *dirty = &GESRCGLOBAL(dirtyFrames);
    if (GeLinkListEmpty(dirty))
    {
        GeLinkListInitialize(dirty);
        return TRUE;
    }

    // Walk a detached list: a root that a callback marks is then listed in
    // the emptied engine list for the next pass instead of being dropped.
    GeLinkList pending;
    pending.link.next = dirty->link.next;
    pending.link.prev = dirty->link.prev;
    pending.link.next->prev = &pending.link;
    pending.link.prev->next = &pending.link;
    GeLinkListInitialize(dirty);

    while (!GeLinkListEmpty(&pending))
    {
        GeFrame *root = GELLLINKGETDATA(GeLinkListGetFirstLLLink(&pending), GeFrame, dirtyLink);
        _geFrameDirtyUnlink(root);
        GEASSERT(root->root == root);
        syncingRoot = root;
        syncingRootRelisted = FALSE;

        GeUInt32 flags = geObjectGetPrivateFlags(root);
        // The root's own subtree bits are taken now, so that a mark made by a
        // callback sets them again and survives.
        geObjectSetPrivateFlags(root, flags & ~geFRAMEPRIVATESUBTREESYNC);
        if (flags & geFRAMEPRIVATEHIERARCHYSYNCLTM)
        {
            if (flags & geFRAMEPRIVATESUBTREESYNCLTM)
                GeMatrixCopy(&root->ltm, &root->modelling);
            FrameSyncObjects(root);
            FrameSyncHierarchy(root, flags);
        }
        else
        {
            FrameSyncObjects(root);
            FrameSyncHierarchyNoLTM(root);
        }

        if (syncingRoot == root && !syncingRootRelisted)
            geObjectSetPrivateFlags(root, geObjectGetPrivateFlags(root) & 0xF0);
        syncingRoot = NULL;
        syncingRootRelisted = FALSE;
    }
    return TRUE;
}

void _geFrameDirtyForget(GeFrame *frame)
{
    if (frame->root == frame &&
        (geObjectGetPrivateFlags(frame) & geFRAMEPRIVATEHIERARCHYSYNC))
    {
        _geFrameDirtyUnlink(frame);
        geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) &
                                           ~geFRAMEPRIVATEHIERARCHYSYNC);
    }
    if (frame == syncingRoot)
        syncingRoot = NULL;
}

GeObjectHasFrame *_geObjectHasFrameSetFrame(void *object, GeFrame *frame)
{
    GeObjectHasFrame *ohf = (GeObjectHasFrame *)object;
    GEASSERT(ohf);
    if (geObjectGetParent(ohf))
        GeLLLinkRemove(&ohf->frameLink);
    geObjectSetParent(ohf, frame);
    if (frame)
    {
        GeLinkListAddLLLink(&frame->attachedObjects, &ohf->frameLink);
        GeFrameUpdateObjects(frame);
    }
    return ohf;
}

GeObjectHasFrame *_geObjectHasFrameReleaseFrame(void *object)
{
    GeObjectHasFrame *ohf = (GeObjectHasFrame *)object;
    GEASSERT(ohf);
    if (geObjectGetParent(ohf))
        GeLLLinkRemove(&ohf->frameLink);
    return ohf;
}

// ---------------------------------------------------------------------------
// Internal helpers

// A stale LTM makes every LTM below it stale. The walks below the root keep
// the depth of the nearest frame whose own stale bit started it, and forget
// it when they step to a frame that is not below that one.
#define geFRAMENOTSTALE 0x7FFFFFFF

static BOOL FrameIsStale(const GeFrame *frame, GeInt32 depth, GeInt32 *staleDepth)
{
    if (depth <= *staleDepth)
        *staleDepth = geFRAMENOTSTALE;
    if (*staleDepth == geFRAMENOTSTALE &&
        (geObjectGetPrivateFlags(frame) & geFRAMEPRIVATESUBTREESYNCLTM))
        *staleDepth = depth;
    return *staleDepth != geFRAMENOTSTALE;
}

// The lazy recomputation below the root.
static void FrameSyncHierarchyLTM(GeFrame *root, GeUInt32 rootFlags)
{
    GeInt32 depth = 0;
    GeInt32 staleDepth = (rootFlags & geFRAMEPRIVATESUBTREESYNCLTM) ? 0 : geFRAMENOTSTALE;
    for (GeFrame *frame = _geFrameWalkNext(root, root, &depth); frame;
         frame = _geFrameWalkNext(frame, root, &depth))
    {
        if (FrameIsStale(frame, depth, &staleDepth))
        {
            GeFrame *parent = (GeFrame *)geObjectGetParent(frame);
            GeMatrixMultiply(&frame->ltm, &frame->modelling, &parent->ltm);
            geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) &
                                               ~geFRAMEPRIVATESUBTREESYNCLTM);
        }
    }
}

static void FrameSyncObjects(GeFrame *frame)
{
    GeLink *end = GeLinkListGetTerminator(&frame->attachedObjects);
    GeLink *cur = GeLinkListGetFirstLLLink(&frame->attachedObjects);
    while (cur != end)
    {
        GeLink *next = cur->next;
        GeObjectHasFrame *object = GELLLINKGETDATA(cur, GeObjectHasFrame, frameLink);
        if (object->syncCallback)
            object->syncCallback(object);
        cur = next;
    }
}

// Below a root whose LTMs are stale somewhere: each frame's LTM when stale,
// then its objects; a parent is always done before its children.
static void FrameSyncHierarchy(GeFrame *root, GeUInt32 rootFlags)
{
    GeInt32 depth = 0;
    GeInt32 staleDepth = (rootFlags & geFRAMEPRIVATESUBTREESYNCLTM) ? 0 : geFRAMENOTSTALE;
    for (GeFrame *frame = _geFrameWalkNext(root, root, &depth); frame;
         frame = _geFrameWalkNext(frame, root, &depth))
    {
        if (FrameIsStale(frame, depth, &staleDepth))
        {
            GeFrame *parent = (GeFrame *)geObjectGetParent(frame);
            GeMatrixMultiply(&frame->ltm, &frame->modelling, &parent->ltm);
        }
        // Cleared before the callbacks, so that a mark they make survives.
        geObjectSetPrivateFlags(frame,
                                geObjectGetPrivateFlags(frame) & ~geFRAMEPRIVATESUBTREESYNC);
        FrameSyncObjects(frame);
    }
}

static void FrameSyncHierarchyNoLTM(GeFrame *root)
{
    GeInt32 depth = 0;
    for (GeFrame *frame = _geFrameWalkNext(root, root, &depth); frame;
         frame = _geFrameWalkNext(frame, root, &depth))
    {
        GEASSERT(!(geObjectGetPrivateFlags(frame) & geFRAMEPRIVATESUBTREESYNCLTM));
        geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) &
                                           ~geFRAMEPRIVATESUBTREESYNCOBJ);
        FrameSyncObjects(frame);
    }
}
