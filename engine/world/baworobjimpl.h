// baworobjimpl.h - what the world-object files share inside the module: its
// block, the ties' hint and checks, and the tie walk.
#ifndef BAWOROBJIMPL_H
#define BAWOROBJIMPL_H

#include "world/bamodules.h"
#include "world/baworobj.h"

#define GPWORLDOBJGLOBAL(var) (GEMODULEGLOBALS(GpWorldObjGlobals, worldObjModule)->var)

// The hint every tie is taken with.
#define gpTIEHINT (geMEMHINTOBJECT | gpID_WORLDMODULE)

// The module is open and world is a world.
#define WORLDOBJASSERTS(world)                                               \
    do {                                                                     \
        GEASSERT(worldObjModule.numInstances);                               \
        GEASSERT(world);                                                     \
        GEASSERT(!(world) || (world)->object.type == geOBJECTTYPEWORLD);     \
    } while (0)

// Ties the object to one sector; FALSE stops the walk (no tie to be had).
typedef BOOL (*GpWorldTieFunc)(GpWorldSector *sector, void *object);

// Calls tie for every world sector the box reaches: a plane sector's left
// side when the box's minimum lies below leftValue, its right side when the
// box's maximum lies above rightValue (strictly), left before right.
void _gpWorldTieBox(GpWorld *world, const GeBBox *box, GpWorldTieFunc tie, void *object);

// Splices a walk's placeholder link in after link, so that the walk goes on
// from the placeholder when its callback unlinks link.
inline void _gpWorldSplicePlaceholder(GeLink *placeholder, GeLink *link)
{
    placeholder->next = link->next;
    placeholder->prev = link;
    link->next->prev = placeholder;
    link->next = placeholder;
}

#endif
