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

// Sets the root field of frame and of every frame below it.
void _geFrameSetHierarchyRoot(GeFrame *frame, GeFrame *root);
// Runs the plugin destructors of frame and everything below it and frees
// them, children first; frame must have no parent.
void _geFrameFreeHierarchy(GeFrame *frame);
// Takes a listed root out of the dirty-frame list and clears its pending bits.
void _geFrameDirtyForget(GeFrame *frame);

#endif
