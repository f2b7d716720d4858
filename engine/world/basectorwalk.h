// basectorwalk.h - the stack of pending subtrees that every walk of a sector
// tree keeps instead of recursing. Trees deeper than the stack are refused
// when a world is read; a push past the end is reported and refused, so that
// a walk never writes beyond its stack. Walks that visit only the world
// sectors, left before right, take them one step at a time:
//
//   GpSectorWalk walk;
//   GpSectorWalkInit(&walk);
//   for (GpWorldSector *s = GpSectorWalkNextLeaf(&walk, world->rootSector); s;
//        s = GpSectorWalkNextLeaf(&walk, NULL))
//       visit s;
//
// Walks that look at the planes too keep the loop themselves:
//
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
    BOOL overflowed; // a push found the stack full
};

inline void GpSectorWalkInit(GpSectorWalk *walk)
{
    walk->count = 0;
    walk->overflowed = FALSE;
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

// The walk's next world sector: from `sector` (NULL: the next pending
// subtree) down the left subtrees to a world sector, stacking each right
// subtree on the way. NULL when the walk is done, or when the stack is full
// (overflowed is then set).
inline GpWorldSector *GpSectorWalkNextLeaf(GpSectorWalk *walk, GpSector *sector)
{
    if (!sector)
        sector = GpSectorWalkPop(walk);
    while (sector && !GpSectorIsWorldSector(sector))
    {
        GpPlaneSector *plane = (GpPlaneSector *)sector;
        if (!GpSectorWalkPush(walk, plane->rightSubTree))
        {
            walk->overflowed = TRUE;
            return NULL;
        }
        sector = plane->leftSubTree;
    }
    return (GpWorldSector *)sector;
}

#endif
