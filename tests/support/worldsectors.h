// worldsectors.h - the sectors of a world, in the order its walk gives them
// (depth first, left before right).
#ifndef TESTS_SUPPORT_WORLDSECTORS_H
#define TESTS_SUPPORT_WORLDSECTORS_H

#include <vector>

#include "world/baworld.h"

std::vector<GpWorldSector *> WorldSectors(GpWorld *world);

#endif
