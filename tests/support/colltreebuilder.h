// colltreebuilder.h - builds collision trees over a set of triangles with
// the engine's own tree layout: median splits along the widest axis of the
// triangles' centres, leaves of a few entries, an entry map that keeps the
// owner's triangle order. The engine reads trees but never builds them;
// tests, benchmarks and the asset generator give their models and levels
// trees with this.
//
//   GpCollTree *tree = BuildCollisionTree(vertices, triangles, numTriangles);
//   _gpCollisionGeometrySetCollTree(geometry, tree);   // the owner frees it
#ifndef TESTS_SUPPORT_COLLTREEBUILDER_H
#define TESTS_SUPPORT_COLLTREEBUILDER_H

#include "plugin/collis/colldata.h"

// At most this many entries per leaf unless asked otherwise.
constexpr int collTreeDefaultLeafEntries = 8;

// A tree over triangles 0 .. numTriangles - 1 (at least 1, at most 65535),
// or NULL when memory runs out.
GpCollTree *BuildCollisionTree(const GeV3d *vertices, const GpTriangle *triangles,
                               GeInt32 numTriangles,
                               int maxLeafEntries = collTreeDefaultLeafEntries);

// Gives the geometry a tree over its first morph target; FALSE when it has
// no triangles or memory runs out.
bool BuildGeometryCollisionTree(GpGeometry *geometry,
                                int maxLeafEntries = collTreeDefaultLeafEntries);
// Gives every sector of the world that has triangles a tree; the number of
// trees made.
int BuildWorldCollisionTrees(GpWorld *world, int maxLeafEntries = collTreeDefaultLeafEntries);

#endif
