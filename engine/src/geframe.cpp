// geframe.cpp - the frame module: frames from a free list, their hierarchy
// (attach, detach, destroy), the transforms of their modelling matrices, the
// frame plugin registry and the module's open and close. Marking and the
// synchronisation pass are in geframesync.cpp, cloning in geframeclone.cpp.
#include "geframeimpl.h"

// Module state.
GeModuleInfo frameModule;
GePluginRegistry frameTKList = GEPLUGINREGISTRYINIT(sizeof(GeFrame));
static GeInt32 frameFreeListBlockSize = 50;
static GeInt32 frameFreeListPreallocBlocks = 1;

static void FrameInitialize(GeFrame *frame);
static void FrameOrphanChildren(GeFrame *frame);
static BOOL geFrameIsAParentOf(const GeFrame *ancestor, const GeFrame *frame);

// ---------------------------------------------------------------------------
// Creation and destruction

GeFrame *GeFrameCreate(void)
{
    GEASSERT(frameModule.numInstances);
    GeFrame *frame = (GeFrame *)GeFreeListAlloc(GEFRAMEGLOBAL(frameFreeList), geFRAMEHINT);
    if (!frame)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(frame, GEFRAMEGLOBAL(frameFreeList)));

    FrameInitialize(frame);
    if (!_gePluginRegistryInitObject(&frameTKList, frame))
    {
        // A plugin refused the frame; its constructors have been unwound.
        GeFreeListFree(GEFRAMEGLOBAL(frameFreeList), frame);
        return NULL;
    }
    return frame;
}

BOOL GeFrameDestroy(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GEASSERT(!(geObjectGetPrivateFlags(frame) & geFRAMEPRIVATESTATIC));
    if (geObjectGetPrivateFlags(frame) & geFRAMEPRIVATESTATIC)
    {
        // The caller owns the memory: freeing it into the list would corrupt both.
        GEERROR(E_GE_FRAMEDESTROYSTATIC);
        return FALSE;
    }

    _gePluginRegistryDeInitObject(&frameTKList, frame);
    if (GeFrameGetParent(frame))
        GeFrameRemoveChild(frame);
    _geFrameDirtyForget(frame);
    FrameOrphanChildren(frame);
    GeFreeListFree(GEFRAMEGLOBAL(frameFreeList), frame);
    return TRUE;
}

BOOL GeFrameDestroyHierarchy(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    // Detached first, so that no parent keeps a pointer to freed frames.
    if (GeFrameGetParent(frame))
        GeFrameRemoveChild(frame);
    _geFrameFreeHierarchy(frame, TRUE);
    return TRUE;
}

BOOL _geFrameInit(GeFrame *frame)
{
    GEASSERT(frameModule.numInstances);
    GEASSERT(frame);
    GEASSERT(frameTKList.staticAlloc);
    FrameInitialize(frame);
    _gePluginRegistryInitObject(&frameTKList, frame);
    geObjectSetPrivateFlags(frame, geObjectGetPrivateFlags(frame) | geFRAMEPRIVATESTATIC);
    return TRUE;
}

BOOL _geFrameDeInit(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GEASSERT(frameTKList.staticAlloc);
    _gePluginRegistryDeInitObject(&frameTKList, frame);
    if (GeFrameGetParent(frame))
        GeFrameRemoveChild(frame);
    _geFrameDirtyForget(frame);
    FrameOrphanChildren(frame);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Queries

GeFrame *GeFrameGetParent(const GeFrame *frame)
{
    FRAMEASSERTS(frame);
    return (GeFrame *)geObjectGetParent(frame);
}

GeFrame *GeFrameGetRoot(const GeFrame *frame)
{
    FRAMEASSERTS(frame);
    return frame->root;
}

GeMatrix *GeFrameGetMatrix(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    return &frame->modelling;
}

GeInt32 GeFrameCount(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GeInt32 count = 0;
    GeInt32 depth = 0;
    for (GeFrame *f = frame; f; f = _geFrameWalkNext(f, frame, &depth))
        count++;
    return count;
}

GeFrame *GeFrameForAllChildren(GeFrame *frame, GeFrameCallBack callBack, void *data)
{
    FRAMEASSERTS(frame);
    GEASSERT(callBack);
    GeFrame *child = frame->child;
    while (child)
    {
        // Read first: the callback may detach or destroy the child.
        GeFrame *next = child->next;
        if (!callBack(child, data))
            break;
        child = next;
    }
    return frame;
}

GeFrame *GeFrameForAllObjects(GeFrame *frame, GeFrameObjectCallBack callBack, void *data)
{
    FRAMEASSERTS(frame);
    GEASSERT(callBack);
    GeLink *end = GeLinkListGetTerminator(&frame->attachedObjects);
    GeLink *cur = GeLinkListGetFirstLLLink(&frame->attachedObjects);
    while (cur != end)
    {
        GeLink *next = cur->next;
        GeObjectHasFrame *object = GELLLINKGETDATA(cur, GeObjectHasFrame, frameLink);
        if (!callBack(&object->object, data))
            break;
        cur = next;
    }
    return frame;
}

// ---------------------------------------------------------------------------
// Hierarchy

GeFrame *GeFrameAddChildNoUpdate(GeFrame *parent, GeFrame *child)
{
    FRAMEASSERTS(parent);
    FRAMEASSERTS(child);
    GEASSERT(!geFrameIsAParentOf(child, parent));
    if (geFrameIsAParentOf(child, parent))
        return parent; // the hierarchy would become a cycle

    if (GeFrameGetParent(child))
        GeFrameRemoveChild(child);
    GEASSERT(child->root == child);

    // A listed root that stops being a root hands its pending work over.
    BOOL wasDirtyRoot = (geObjectGetPrivateFlags(child) & geFRAMEPRIVATEHIERARCHYSYNC) != 0;
    _geFrameDirtyForget(child);

    child->next = parent->child;
    parent->child = child;
    geObjectSetParent(child, parent);
    _geFrameSetHierarchyRoot(child, parent->root);

    if (wasDirtyRoot)
        GeFrameUpdateObjects(child);
    return parent;
}

GeFrame *GeFrameAddChild(GeFrame *parent, GeFrame *child)
{
    FRAMEASSERTS(parent);
    FRAMEASSERTS(child);
    GEASSERT(!geFrameIsAParentOf(child, parent));
    if (geFrameIsAParentOf(child, parent))
        return parent;

    GeFrameAddChildNoUpdate(parent, child);
    GeFrameUpdateObjects(child);
    return parent;
}

GeFrame *GeFrameRemoveChild(GeFrame *child)
{
    FRAMEASSERTS(child);
    GEASSERT(GeFrameGetParent(child));
    GeFrame *parent = GeFrameGetParent(child);
    if (!parent)
        return child;

    if (parent->child == child)
        parent->child = child->next;
    else
    {
        GeFrame *sibling = parent->child;
        while (sibling && sibling->next != child)
            sibling = sibling->next;
        if (sibling)
            sibling->next = child->next;
    }
    geObjectSetParent(child, NULL);
    child->next = NULL;
    _geFrameSetHierarchyRoot(child, child);
    GeFrameUpdateObjects(child);
    return child;
}

// ---------------------------------------------------------------------------
// Transforms of the modelling matrix (the frame is marked in every case)

GeFrame *GeFrameTranslate(GeFrame *frame, const GeV3d *v, GeCombineMode combine)
{
    FRAMEASSERTS(frame);
    GeMatrixTranslate(&frame->modelling, v, combine);
    return GeFrameUpdateObjects(frame);
}

GeFrame *GeFrameScale(GeFrame *frame, const GeV3d *v, GeCombineMode combine)
{
    FRAMEASSERTS(frame);
    GeMatrixScale(&frame->modelling, v, combine);
    return GeFrameUpdateObjects(frame);
}

GeFrame *GeFrameTransform(GeFrame *frame, const GeMatrix *m, GeCombineMode combine)
{
    FRAMEASSERTS(frame);
    GeMatrixTransform(&frame->modelling, m, combine);
    return GeFrameUpdateObjects(frame);
}

GeFrame *GeFrameRotate(GeFrame *frame, const GeV3d *axis, GeReal angle, GeCombineMode combine)
{
    FRAMEASSERTS(frame);
    GEASSERT(axis);
    // The axis may point into the frame's own matrix: read it first.
    GeV3d axisCopy = *axis;
    GeMatrixRotate(&frame->modelling, &axisCopy, angle, combine);
    return GeFrameUpdateObjects(frame);
}

GeFrame *GeFrameSetIdentity(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GeMatrixSetIdentity(&frame->modelling);
    return GeFrameUpdateObjects(frame);
}

GeFrame *GeFrameOrthoNormalize(GeFrame *frame)
{
    FRAMEASSERTS(frame);
    GeMatrixOrthoNormalize(&frame->modelling, &frame->modelling);
    return GeFrameUpdateObjects(frame);
}

// ---------------------------------------------------------------------------
// Plugins and module lifecycle

GeInt32 GeFrameRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB,
                              GePluginObjectCopy copyCB)
{
    GEASSERT(!frameModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&frameTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GeFrameGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&frameTKList, pluginID);
}

BOOL GeFrameValidatePlugins(const GeFrame *frame)
{
    FRAMEASSERTS(frame);
    return _gePluginRegistryValidateObject(&frameTKList, frame);
}

BOOL _geFrameSetStaticPluginsSize(GeInt32 size)
{
    GEASSERT(!frameModule.numInstances);
    return _gePluginRegistrySetStaticPluginsSize(&frameTKList, (size + 3) & ~3);
}

BOOL GeFrameSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    frameFreeListBlockSize = blockSize;
    frameFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

void *_geFrameOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    frameModule.globalsOffset = offset;
    // Entries hold pointers: aligned as the record, not to 4 bytes.
    GEFRAMEGLOBAL(frameFreeList) = GeFreeListCreateAndPreallocateSpace(
        frameTKList.objectSize, frameFreeListBlockSize, (GeInt32)alignof(GeFrame),
        frameFreeListPreallocBlocks, NULL, geMEMHINTENGINE | 0x0E);
    if (!GEFRAMEGLOBAL(frameFreeList))
        return NULL;
    GeLinkListInitialize(&GESRCGLOBAL(dirtyFrames));
    frameModule.numInstances++;
    return instance;
}

void *_geFrameClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    if (GEFRAMEGLOBAL(frameFreeList))
    {
        GeFreeListDestroy(GEFRAMEGLOBAL(frameFreeList));
        GEFRAMEGLOBAL(frameFreeList) = NULL;
    }
    frameModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Helpers shared by the module's files

void _geFrameSetHierarchyRoot(GeFrame *frame, GeFrame *root)
{
    GeInt32 depth = 0;
    for (GeFrame *f = frame; f; f = _geFrameWalkNext(f, frame, &depth))
        f->root = root;
}

void _geFrameFreeHierarchy(GeFrame *frame, BOOL destructPlugins)
{
    GeFrame *f = frame;
    for (;;)
    {
        f = _geFrameWalkFirstChildrenFirst(f);
        // f has no children left: unlink it from its parent, whose first
        // child it is, and free it.
        GeFrame *parent = (f == frame) ? NULL : (GeFrame *)geObjectGetParent(f);
        if (parent)
            parent->child = f->next;
        if (destructPlugins)
            _gePluginRegistryDeInitObject(&frameTKList, f);
        _geFrameDirtyForget(f);
        GeFreeListFree(GEFRAMEGLOBAL(frameFreeList), f);
        if (!parent)
            return;
        f = parent;
    }
}

// ---------------------------------------------------------------------------
// Internal helpers

static void FrameInitialize(GeFrame *frame)
{
    geObjectInitialize(frame, geOBJECTTYPEFRAME, 0);
    _geFrameDirtyLinkReset(frame);
    // A new entry is filled with 0xDD: clear the flags before setting identity.
    frame->modelling.flags = 0;
    frame->ltm.flags = 0;
    GeMatrixSetIdentity(&frame->modelling);
    GeMatrixSetIdentity(&frame->ltm);
    GeLinkListInitialize(&frame->attachedObjects);
    frame->child = NULL;
    frame->next = NULL;
    frame->root = frame;
}

// Each child becomes the root of its own subtree; its world matrices change
// with the lost parent, so it is marked.
static void FrameOrphanChildren(GeFrame *frame)
{
    GeFrame *child = frame->child;
    while (child)
    {
        GeFrame *next = child->next;
        geObjectSetParent(child, NULL);
        child->next = NULL;
        _geFrameSetHierarchyRoot(child, child);
        GeFrameUpdateObjects(child);
        child = next;
    }
    frame->child = NULL;
}

// TRUE when ancestor is frame itself or one of frame's parents. A frame
// without children is nobody's parent: attaching such a frame (as a reader
// does with every frame it makes) costs no walk up the hierarchy.
static BOOL geFrameIsAParentOf(const GeFrame *ancestor, const GeFrame *frame)
{
    if (!ancestor->child)
        return ancestor == frame;
    for (const GeFrame *f = frame; f; f = (const GeFrame *)geObjectGetParent(f))
        if (f == ancestor)
            return TRUE;
    return FALSE;
}
