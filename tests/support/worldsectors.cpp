// worldsectors.cpp - the sectors of a world, collected by its walk.
#include "support/worldsectors.h"

std::vector<GpWorldSector *> WorldSectors(GpWorld *world)
{
    std::vector<GpWorldSector *> sectors;
    GpWorldForAllWorldSectors(
        world,
        [](GpWorldSector *sector, void *data) {
            ((std::vector<GpWorldSector *> *)data)->push_back(sector);
            return sector;
        },
        &sectors);
    return sectors;
}
