// worldtree.cpp - hand-built sector trees.
#include "worldtree.h"

// Allocates the sector plugin registry's object size, not sizeof(GpWorldSector), so registered
// plugin data has room beside the sector. The sector is initialized before the plugin constructors
// run on it.
GpWorldSector *NewTreeSector(void)
{
    GpWorldSector *sector = (GpWorldSector *)GeMalloc(sectorTKList.objectSize, 0);
    _gpWorldSectorInitialize(sector);
    _gePluginRegistryInitObject(&sectorTKList, sector);
    return sector;
}

GpPlaneSector *NewTreePlane(GeInt32 type, GeReal value, GeReal leftValue, GeReal rightValue,
                            void *left, void *right)
{
    // Fields are filled in declaration order: type, split value, left and right children, then the
    // two side values. Children come in untyped, so either sectors or further planes can hang
    // below.
    GpPlaneSector *plane = (GpPlaneSector *)GeMalloc(sizeof(GpPlaneSector), 0);
    *plane = {type, value, (GpSector *)left, (GpSector *)right, leftValue, rightValue};
    return plane;
}

void SetWorldTree(GpWorld *world, void *root)
{
    // The old tree is destroyed and the new root installed under the world lock. Region boxes are
    // derived only after the whole tree is in place.
    GpWorldLock(world);
    _gpWorldSectorDestroyRecurse(world->rootSector);
    world->rootSector = (GpSector *)root;
    _gpWorldSetupSectorBoundingBoxes(world);
    GpWorldUnlock(world);
}

KnownTree MakeKnownTree(void)
{
    GeBBox box = {{100, 100, 100}, {-100, -100, -100}};
    KnownTree tree;
    tree.world = GpWorldCreate(&box);
    tree.a = NewTreeSector();
    tree.b = NewTreeSector();
    tree.c = NewTreeSector();
    // The z plane is built first because it becomes the x plane's left child.
    GpPlaneSector *z = NewTreePlane(8, 0.0f, -5.0f, 5.0f, tree.a, tree.b);
    SetWorldTree(tree.world, NewTreePlane(0, 0.0f, 10.0f, -10.0f, z, tree.c));
    return tree;
}
