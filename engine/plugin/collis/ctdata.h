// ctdata.h - collision trees: a binary partition over the triangles of one
// geometry or world sector, read with its owner from the collision extension
// data (current layout, or the old layout converted) and written back the
// same. The system never builds a tree; readers refuse any tree that the
// walks could not follow safely.
//
//   GpCollTree *tree = GpCollisionGeometryGetCollTree(geometry);
//   if (tree) ... GpCollSectorBBoxItInit(&it, tree, &outer, &inner) ...
#ifndef CTDATA_H
#define CTDATA_H

#include "geengine.h"
#include "plcore/gebbox.h"
#include "plcore/gestream.h"
#include "world/bageomet.h"

#define gpCOLLISPLUGINID 0x11D
#define geID_COLLTREE 44
// The most entries a leaf holds.
#define gpCOLLSECTOR_CONTENTS_MAXCOUNT 239
// The most splits on a path from the root: the walks keep 33 pending nodes.
#define gpCOLLTREE_MAXDEPTH 32
// A node's count when its child is a split.
#define gpCOLLTREENODESPLIT 0xFF
// The split axis in the left node's type, as a byte offset into a GeV3d.
#define gpCOLLTREEAXISMASK 0x0C

enum GpCollTreeFlag : GeUInt32
{
    gpCOLLTREEFLAGMAP = 0x01 // entries name triangles through the map
};

struct GpCollTreeNode
{
    GeUInt8 type;   // left node: the split axis in bits 2-3
    GeUInt8 count;  // gpCOLLTREENODESPLIT, or the leaf's entry count
    GeUInt16 index; // the child split, or the leaf's first entry
    GeReal value;   // left: leftValue; right: rightValue
};

struct GpCollTreeSplit
{
    GpCollTreeNode leftNode;
    GpCollTreeNode rightNode;
};

struct GpCollTree
{
    GeUInt32 flags;
    GeBBox bbox; // around all the tree's triangles
    GeUInt16 numEntries;
    GeUInt16 numSplits;
    GpCollTreeSplit *splits; // NULL without splits
    GeUInt16 *map;           // NULL without gpCOLLTREEFLAGMAP
};

// A tree with its splits and map left to the caller, or NULL when memory
// runs out (reported).
GpCollTree *_gpCollTreeCreate(GeUInt16 numEntries, GeUInt16 numSplits, const GeBBox *bbox,
                              GeUInt32 flags);
void _gpCollTreeDestroy(GpCollTree *tree);
GeUInt16 *GpCollTreeGetEntryMap(const GpCollTree *tree);

// Whether the tree can be walked over an owner of numTriangles triangles:
// child splits after their parent and below numSplits, at most
// gpCOLLTREE_MAXDEPTH splits deep, leaves of at most 239 entries running
// 0 .. numEntries - 1 in order, one entry per triangle of the owner (with a
// map, each triangle named exactly once).
BOOL _gpCollTreeIsSound(const GpCollTree *tree, GeInt32 numTriangles);
// Whether a sound tree's boxes hold the triangles it sorts: every triangle
// within the tree's box, and on each split the left side's triangles at or
// below its left value and the right side's at or above its right value on
// the split's axis. Queries clip by these, so a box that misses a triangle
// makes them miss it.
BOOL _gpCollTreeBoundsHold(const GpCollTree *tree, const GeV3d *vertices, GeInt32 numVertices,
                           const GpTriangle *triangles);

// The current layout: chunk 44 with its struct, without the chunk's own
// header in the size.
GeInt32 _gpCollTreeStreamGetSize(const GpCollTree *tree);
const GpCollTree *_gpCollTreeStreamWrite(const GpCollTree *tree, GeStream *stream);

// What a tree reader may consume: the bytes left in the collision data.
struct GpCollTreeReader
{
    GeStream *stream;
    GeUInt32 remaining;
};

// The outcome of reading a tree: a tree, data that holds no usable tree
// (dropped; the owner loads without one), or a failed read.
enum GpCollTreeReadResult
{
    gpCOLLTREEREAD,
    gpCOLLTREEDROPPED,
    gpCOLLTREEFAILED
};

// Reads chunk 44 of the current layout, searching only within the reader's
// bytes.
GpCollTreeReadResult _gpCollTreeStreamRead(GpCollTreeReader *reader, GeInt32 numTriangles,
                                           GpCollTree **tree);
// Converts the old layout, after its leaf and entry counts; box is the
// owner's box.
GpCollTreeReadResult _gpCollTreeStreamReadPre36001(GpCollTreeReader *reader,
                                                   GeUInt32 numLeaves, GeInt32 numEntries,
                                                   const GeBBox *box, GeInt32 numTriangles,
                                                   GpCollTree **tree);

#endif
