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

static void FrameSyncHierarchyLTMRecurse(GeFrame *frame, GeUInt32 flags);
static void FrameSyncObjects(GeFrame *frame);
static void FrameSyncHierarchyRecurse(GeFrame *frame, GeUInt32 inherited);
static void FrameSyncHierarchyRecurseNoLTM(GeFrame *frame);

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
        for (GeFrame *child = root->child; child; child = child->next)
            FrameSyncHierarchyLTMRecurse(child, rootFlags);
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
            for (GeFrame *child = root->child; child; child = child->next)
                FrameSyncHierarchyRecurse(child, flags & geFRAMEPRIVATESUBTREESYNCLTM);
        }
        else
        {
            FrameSyncObjects(root);
            for (GeFrame *child = root->child; child; child = child->next)
                FrameSyncHierarchyRecurseNoLTM(child);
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

// The lazy recomputation below the root: each frame ORs its own bits into
// the inherited ones, so a stale LTM makes every LTM below it stale.
static void FrameSyncHierarchyLTMRecurse(GeFrame *frame, GeUInt32 flags)
{
    GeFrame *parent = (GeFrame *)geObjectGetParent(frame);
    flags |= geObjectGetPrivateFlags(frame);
    if (flags & geFRAMEPRIVATESUBTREESYNCLTM)
    {
        GeMatrixMultiply(&frame->ltm, &frame->modelling, &parent->ltm);
        geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) &
                                           ~geFRAMEPRIVATESUBTREESYNCLTM);
    }
    for (GeFrame *child = frame->child; child; child = child->next)
        FrameSyncHierarchyLTMRecurse(child, flags);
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

static void FrameSyncHierarchyRecurse(GeFrame *frame, GeUInt32 inherited)
{
    GeFrame *parent = (GeFrame *)geObjectGetParent(frame);
    GeUInt32 flags = geObjectGetPrivateFlags(frame) | inherited;
    if (flags & geFRAMEPRIVATESUBTREESYNCLTM)
        GeMatrixMultiply(&frame->ltm, &frame->modelling, &parent->ltm);
    // Cleared before the callbacks, so that a mark they make survives.
    geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) & ~geFRAMEPRIVATESUBTREESYNC);
    FrameSyncObjects(frame);
    for (GeFrame *child = frame->child; child; child = child->next)
        FrameSyncHierarchyRecurse(child, flags);
}

static void FrameSyncHierarchyRecurseNoLTM(GeFrame *frame)
{
    GEASSERT(!(geObjectGetPrivateFlags(frame) & geFRAMEPRIVATESUBTREESYNCLTM));
    geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) &
                                       ~geFRAMEPRIVATESUBTREESYNCOBJ);
    FrameSyncObjects(frame);
    for (GeFrame *child = frame->child; child; child = child->next)
        FrameSyncHierarchyRecurseNoLTM(child);
}
