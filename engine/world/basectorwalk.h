// basectorwalk.h - the stack of pending subtrees that every walk of a sector
// tree keeps instead of recursing. Trees deeper than the stack are refused
// when a world is read; a push past the end is reported and refused, so that
// a walk never writes beyond its stack.
//
//   GpSectorWalk walk;
//   GpSectorWalkInit(&walk);
//   for (GpSector *s = world->rootSector; s;)
//       if plane: GpSectorWalkPush(&walk, right); s = left;
//       else:     visit s; s = GpSectorWalkPop(&walk);
#ifndef BASECTORWALK_H
#define BASECTORWALK_H

#include "world/baworld.h"

struct GpSectorWalk
{
    GpSector *pending[gpWORLDMAXTREEDEPTH];
    GeBBox boxes[gpWORLDMAXTREEDEPTH]; // used by walks that carry a box
    GeInt32 count;
};

inline void GpSectorWalkInit(GpSectorWalk *walk)
{
    walk->count = 0;
}

inline BOOL GpSectorWalkPush(GpSectorWalk *walk, GpSector *sector)
{
    GECHECK(walk->count < gpWORLDMAXTREEDEPTH, FALSE);
    walk->pending[walk->count++] = sector;
    return TRUE;
}

// NULL when nothing is pending.
inline GpSector *GpSectorWalkPop(GpSectorWalk *walk)
{
    return walk->count > 0 ? walk->pending[--walk->count] : NULL;
}

#endif
