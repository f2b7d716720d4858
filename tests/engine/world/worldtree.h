// worldtree.h - sector trees built by hand inside a created world, for tests
// of the walks over them (ties, frustum lists, iteration).
#ifndef TESTS_ENGINE_WORLD_WORLDTREE_H
#define TESTS_ENGINE_WORLD_WORLDTREE_H

#include "world/baworld.h"

// A world sector with no geometry and its plugins constructed.
GpWorldSector *NewTreeSector(void);
GpPlaneSector *NewTreePlane(GeInt32 type, GeReal value, GeReal leftValue, GeReal rightValue,
                            void *left, void *right);
// Replaces the world's single sector by the tree and derives the sectors'
// region boxes from the world's box.
void SetWorldTree(GpWorld *world, void *root);

// The tree of most tests, in a world of box -100 to 100 on every axis:
//   x plane at 0 (left side reaches 10, right side from -10)
//     left:  z plane at 0 (left side reaches -5, right side from 5):
//            sector a (z below), sector b (z above)
//     right: sector c
struct KnownTree
{
    GpWorld *world;
    GpWorldSector *a;
    GpWorldSector *b;
    GpWorldSector *c;
};
KnownTree MakeKnownTree(void);

#endif
