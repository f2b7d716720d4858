// gphanimframe.cpp - the skeleton's frame extension: its life cycle (a frame
// owns the hierarchy stored on it, and a cloned frame gets its own copy), the
// node id and stored hierarchy of a frame, and linking a hierarchy's nodes to
// the frames that carry their ids.
#include "plugin/hanim/gphanim.h"

// What attaching links: every node to the frame of its id, or only the
// nodes of one id.
struct HAnimFrameLink
{
    GpHAnimHierarchy *hierarchy;
    BOOL onlyID;
    GeInt32 id;
};

static void HAnimFramesLinkToHierarchy(const HAnimFrameLink *link);
static void HAnimFrameLinkToHierarchy(GeFrame *frame, const HAnimFrameLink *link);

GpHAnimHierarchy *GpHAnimHierarchyAttach(GpHAnimHierarchy *hierarchy)
{
    GECHECK(hierarchy, NULL);
    GECHECK(hierarchy->parentFrame, hierarchy);
    const HAnimFrameLink link = {hierarchy, FALSE, 0};
    HAnimFramesLinkToHierarchy(&link);
    return hierarchy;
}

GpHAnimHierarchy *GpHAnimHierarchyDetach(GpHAnimHierarchy *hierarchy)
{
    GECHECK(hierarchy, NULL);
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
        hierarchy->pNodeInfo[i].pFrame = NULL;
    return hierarchy;
}

GpHAnimHierarchy *GpHAnimHierarchyAttachFrameIndex(GpHAnimHierarchy *hierarchy, GeInt32 index)
{
    GECHECK(hierarchy, NULL);
    GECHECK(index >= 0 && index < hierarchy->numNodes, hierarchy);
    GECHECK(hierarchy->parentFrame, hierarchy);
    const HAnimFrameLink link = {hierarchy, TRUE, hierarchy->pNodeInfo[index].nodeID};
    HAnimFramesLinkToHierarchy(&link);
    return hierarchy;
}

GpHAnimHierarchy *GpHAnimHierarchyDetachFrameIndex(GpHAnimHierarchy *hierarchy, GeInt32 index)
{
    GECHECK(hierarchy, NULL);
    GECHECK(index >= 0 && index < hierarchy->numNodes, hierarchy);
    hierarchy->pNodeInfo[index].pFrame = NULL;
    return hierarchy;
}

BOOL GpHAnimFrameSetHierarchy(GeFrame *frame, GpHAnimHierarchy *hierarchy)
{
    GECHECK(frame, FALSE);
    GpHAnimFrameExtension *extension = _gpHAnimFrameExtension(frame);
    if (extension->hierarchy)
        extension->hierarchy->parentFrame = NULL;
    extension->hierarchy = hierarchy;
    if (hierarchy)
        hierarchy->parentFrame = frame;
    return TRUE;
}

GpHAnimHierarchy *GpHAnimFrameGetHierarchy(GeFrame *frame)
{
    GECHECK(frame, NULL);
    return _gpHAnimFrameExtension(frame)->hierarchy;
}

BOOL GpHAnimFrameSetID(GeFrame *frame, GeInt32 id)
{
    GECHECK(frame, FALSE);
    _gpHAnimFrameExtension(frame)->id = id;
    return TRUE;
}

GeInt32 GpHAnimFrameGetID(GeFrame *frame)
{
    GECHECK(frame, -1);
    return _gpHAnimFrameExtension(frame)->id;
}

GeInt32 GpHAnimIDGetIndex(const GpHAnimHierarchy *hierarchy, GeInt32 id)
{
    GECHECK(hierarchy, -1);
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
        if (hierarchy->pNodeInfo[i].nodeID == id)
            return i;
    return -1;
}

void *HAnimConstructor(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    GpHAnimFrameExtension *extension = (GpHAnimFrameExtension *)((GeUInt8 *)object + offset);
    extension->id = -1;
    extension->hierarchy = NULL;
    return object;
}

void *HAnimDestructor(void *object, GeInt32 offset, GeInt32 /*size*/)
{
    GpHAnimFrameExtension *extension = (GpHAnimFrameExtension *)((GeUInt8 *)object + offset);
    GpHAnimHierarchy *hierarchy = extension->hierarchy;
    if (hierarchy)
    {
        for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
            hierarchy->pNodeInfo[i].pFrame = NULL;
        if (hierarchy->parentFrame == (GeFrame *)object)
            GpHAnimHierarchyDestroy(hierarchy);
    }
    extension->hierarchy = NULL;
    extension->id = -1;
    return object;
}

void *HAnimCopy(void *dstObject, const void *srcObject, GeInt32 offset, GeInt32 /*size*/)
{
    GpHAnimFrameExtension *dst = (GpHAnimFrameExtension *)((GeUInt8 *)dstObject + offset);
    const GpHAnimFrameExtension *src =
        (const GpHAnimFrameExtension *)((const GeUInt8 *)srcObject + offset);
    dst->id = src->id;
    dst->hierarchy = NULL;
    GpHAnimHierarchy *source = src->hierarchy;
    if (source && !(source->flags & gpHANIMHIERARCHYSUBHIERARCHY))
    {
        GpHAnimHierarchy *copy = GpHAnimHierarchyCreateFromHierarchy(
            source, source->flags, source->currentAnim->maxInterpKeyFrameSize);
        if (copy)
        {
            copy->parentFrame = (GeFrame *)dstObject;
            dst->hierarchy = copy;
        }
    }
    return dstObject;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Visits the frame tree from the hierarchy's frame, each frame before its
// children, without recursion (a model's tree may be deep): every node whose
// id is the frame's (or only link->id when link->onlyID) takes the frame,
// and every visited frame is marked for update.
static void HAnimFramesLinkToHierarchy(const HAnimFrameLink *link)
{
    GeFrame *top = link->hierarchy->parentFrame;
    GeFrame *frame = top;
    while (frame)
    {
        HAnimFrameLinkToHierarchy(frame, link);
        if (frame->child)
        {
            frame = frame->child;
            continue;
        }
        while (frame != top && !frame->next)
            frame = GeFrameGetParent(frame);
        frame = (frame == top) ? NULL : frame->next;
    }
}

static void HAnimFrameLinkToHierarchy(GeFrame *frame, const HAnimFrameLink *link)
{
    GpHAnimHierarchy *hierarchy = link->hierarchy;
    const GeInt32 id = _gpHAnimFrameExtension(frame)->id;
    if (!link->onlyID || id == link->id)
        for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
            if (hierarchy->pNodeInfo[i].nodeID == id)
                hierarchy->pNodeInfo[i].pFrame = frame;
    GeFrameUpdateObjects(frame);
}
