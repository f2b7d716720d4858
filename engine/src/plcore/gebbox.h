// gebbox.h - axis-aligned bounding boxes: built from points, grown by points and
// tested for containment. They need no module and no started engine.
#ifndef GEBBOX_H
#define GEBBOX_H

#include "plcore/getypes.h"
#include "plcore/gevector.h"

// Valid when inf <= sup on every axis.
struct GeBBox
{
    GeV3d sup;  // the maximum corner
    GeV3d inf;  // the minimum corner
};

// The smallest box holding the points; numVerts below 1 leaves the box alone.
GeBBox *GeBBoxCalculate(GeBBox *boundBox, const GeV3d *verts, GeInt32 numVerts);
GeBBox *GeBBoxInitialize(GeBBox *boundBox, const GeV3d *vertex);
GeBBox *GeBBoxAddPoint(GeBBox *boundBox, const GeV3d *vertex);
// TRUE when inf <= vertex <= sup on all three axes, bounds included.
BOOL GeBBoxContainsPoint(const GeBBox *boundBox, const GeV3d *vertex);

#endif
