// ctquery.h - iterators over what a box or a line can touch: the world
// sectors of a world's sector tree, and the runs of entries (triangles) of a
// collision tree. Each is a fixed-size object on the caller's stack; nothing
// is allocated and the trees are only read.
//
//   GpCollSectorBBoxIt it;
//   GpCollSectorBBoxItInit(&it, tree, &box, &box);
//   while (!GpCollSectorBBoxItFinished(&it))
//   {
//       GeUInt16 start, count;
//       GeUInt32 clipFlags;
//       GpCollSectorBBoxItFindNextEntries(&it, &start, &count, &clipFlags);
//       ... entries start .. start + count - 1; clipFlags 0: all inside ...
//   }
#ifndef CTQUERY_H
#define CTQUERY_H

#include "plcore/geshape.h"
#include "plugin/collis/ctdata.h"
#include "world/baworld.h"

// Pending nodes: a sector tree is at most 64 planes deep, a collision tree
// at most gpCOLLTREE_MAXDEPTH splits.
#define gpSECTORITSTACKSIZE 65
#define gpCOLLTREEITSTACKSIZE (gpCOLLTREE_MAXDEPTH + 1)

struct GpSectorBBoxIt
{
    GeBBox bbox;
    GpSector *stack[gpSECTORITSTACKSIZE];
    GpSector **curr; // one past the last pending slot
};

// A sector or tree node with the part [t0, t1] of the line still to examine.
struct GpSectorLineItEntry
{
    GpSector *sector;
    GeReal t0;
    GeReal t1;
};

struct GpSectorLineIt
{
    GeV3d start;
    GeV3d delta;      // end - start
    GeV3d recipDelta; // 1 / delta, 0 where delta is 0
    GeV3d padding;    // widens every split comparison
    GpSectorLineItEntry stack[gpSECTORITSTACKSIZE];
    GpSectorLineItEntry *curr;
};

struct GpCollSectorBBoxItEntry
{
    const GpCollTreeNode *node;
    GeUInt32 clipFlags; // sides on which the node may reach past innerBBox
};

struct GpCollSectorBBoxIt
{
    const GpCollTree *tree;
    GeBBox outerBBox;
    GeBBox innerBBox;
    GpCollTreeNode rootNode;
    GpCollSectorBBoxItEntry stack[gpCOLLTREEITSTACKSIZE];
    GpCollSectorBBoxItEntry *curr;
};

struct GpCollSectorLineItEntry
{
    const GpCollTreeNode *node;
    GeReal t0;
    GeReal t1;
};

struct GpCollSectorLineIt
{
    const GpCollTree *tree;
    GeV3d start;
    GeV3d delta;
    GeV3d recipDelta;
    GeV3d padding;
    GpCollTreeNode rootNode;
    GpCollSectorLineItEntry stack[gpCOLLTREEITSTACKSIZE];
    GpCollSectorLineItEntry *curr;
};

// Clip flags: below the inner minimum, above the inner maximum, per axis.
#define gpCOLLTREECLIPLOWER(axisOffset) (1u << ((axisOffset) / 2))
#define gpCOLLTREECLIPUPPER(axisOffset) (2u << ((axisOffset) / 2))

void GpSectorBBoxItInit(GpSectorBBoxIt *it, const GpWorld *world, const GeBBox *bbox);
GpWorldSector *GpSectorBBoxItFindNextWorldSector(GpSectorBBoxIt *it);
BOOL GpSectorBBoxItFinished(const GpSectorBBoxIt *it);

// padding NULL: 1e-6 times the larger end coordinate on each axis.
void GpSectorLineItInit(GpSectorLineIt *it, const GpWorld *world, const GeLine *line,
                        const GeV3d *padding);
// The sector's part of the line is it->curr->t0 .. t1 until the next step.
GpWorldSector *GpSectorLineItFindNextWorldSector(GpSectorLineIt *it);
void GpSectorLineItSetFarClip(GpSectorLineIt *it, GeReal farClip);
BOOL GpSectorLineItFinished(const GpSectorLineIt *it);

void GpCollSectorBBoxItInit(GpCollSectorBBoxIt *it, const GpCollTree *tree,
                            const GeBBox *outerBBox, const GeBBox *innerBBox);
void GpCollSectorBBoxItFindNextEntries(GpCollSectorBBoxIt *it, GeUInt16 *start,
                                       GeUInt16 *count, GeUInt32 *clipFlags);
BOOL GpCollSectorBBoxItFinished(const GpCollSectorBBoxIt *it);

void GpCollSectorLineItInit(GpCollSectorLineIt *it, const GpCollTree *tree, const GeLine *line,
                            const GeV3d *padding);
// The tree's part of the line is that of the sector the iterator returned
// last; no clipping against the tree's box.
void GpCollSectorLineItInitFromSectorIt(GpCollSectorLineIt *it, const GpCollTree *tree,
                                        const GpSectorLineIt *sectorIt);
void GpCollSectorLineItFindNextEntries(GpCollSectorLineIt *it, GeUInt16 *start,
                                       GeUInt16 *count);
void GpCollSectorLineItSetFarClip(GpCollSectorLineIt *it, GeReal farClip);
BOOL GpCollSectorLineItFinished(const GpCollSectorLineIt *it);

#endif
