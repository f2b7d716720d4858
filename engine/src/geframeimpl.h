// geframeimpl.h - what the frame module's files share: the module record and
// block, the free-list hint, the argument checks and the small list helpers.
// Not for use outside the frame module.
#ifndef GEFRAMEIMPL_H
#define GEFRAMEIMPL_H

#include "geframe.h"

#define GEFRAMEGLOBAL(var) (GEMODULEGLOBALS(GeFrameGlobals, frameModule)->var)

// Memory hint of a frame (object lifetime, frame chunk id 0x0E).
#define geFRAMEHINT (geMEMHINTOBJECT | 0x0E)

// The checks every public frame function starts with.
#define FRAMEASSERTS(frame)                                                  \
    do {                                                                     \
        GEASSERT(frameModule.numInstances);                                  \
        GEASSERT(frame);                                                     \
        GEASSERT(GEFRAMEALIGNMENT(frame));                                   \
        GEASSERT((((const GeObject *)(frame))->type)==(0));                  \
    } while (0)

// A frame's dirty link points at itself while the frame is in no list, so
// that unlinking it twice is harmless.
inline void _geFrameDirtyLinkReset(GeFrame *frame)
{
    frame->dirtyLink.next = &frame->dirtyLink;
    frame->dirtyLink.prev = &frame->dirtyLink;
}

inline void _geFrameDirtyUnlink(GeFrame *frame)
{
    GeLLLinkRemove(&frame->dirtyLink);
    _geFrameDirtyLinkReset(frame);
}

// The frame after frame in a walk of top's subtree that visits parents
// before children and siblings in list order; NULL at the end. depth goes up
// by one into a child and down by one per level climbed. Hierarchies read
// from files can be any depth, so every walk over frames goes without
// recursion.
inline GeFrame *_geFrameWalkNext(GeFrame *frame, const GeFrame *top, GeInt32 *depth)
{
    if (frame->child)
    {
        (*depth)++;
        return frame->child;
    }
    while (frame != top)
    {
        if (frame->next)
            return frame->next;
        frame = (GeFrame *)geObjectGetParent(frame);
        (*depth)--;
    }
    return NULL;
}

// The same subtree children first: the first frame of the walk, and the one
// after frame (NULL after top).
inline GeFrame *_geFrameWalkFirstChildrenFirst(GeFrame *top)
{
    while (top->child)
        top = top->child;
    return top;
}

inline GeFrame *_geFrameWalkNextChildrenFirst(GeFrame *frame, const GeFrame *top)
{
    if (frame == top)
        return NULL;
    if (frame->next)
        return _geFrameWalkFirstChildrenFirst(frame->next);
    return (GeFrame *)geObjectGetParent(frame);
}

// Sets the root field of frame and of every frame below it.
void _geFrameSetHierarchyRoot(GeFrame *frame, GeFrame *root);
// Frees frame and everything below it, children first, running their plugin
// destructors when asked (not for clones whose constructors never ran);
// frame must have no parent.
void _geFrameFreeHierarchy(GeFrame *frame, BOOL destructPlugins);
// Takes a listed root out of the dirty-frame list and clears its pending bits.
void _geFrameDirtyForget(GeFrame *frame);

#endif
