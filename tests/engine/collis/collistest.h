// collistest.h - the engine with the world layer, the collision plugin and
// (after it, so that its data follows the collision data) the user-data
// plugin attached; models and levels with collision trees for the tests.
#ifndef TESTS_ENGINE_COLLIS_COLLISTEST_H
#define TESTS_ENGINE_COLLIS_COLLISTEST_H

#include <vector>

#include "plugin/collis/collquery.h"
#include "support/streamtest.h"
#include "support/worldsectors.h"

class CollisionTest : public EngineTest
{
protected:
    void RegisterPlugins() override;
};

// A bumpy square sheet of size x size quads in the xz plane, centred on the
// origin, side 2 x size, heights from sines (a model with many triangles
// facing up). With numTriangles, only the sheet's first numTriangles
// triangles.
GpGeometry *BuildBumpyGeometry(int size, int numTriangles = -1);
// The level of levelbuilder with columns x rows sectors, its ground raised
// into gentle bumps that stay inside the world's box.
GpWorld *BuildBumpyLevel(int columns, int rows, int quadsPerSector);

// Geometry and world chunks through the engine's writers and readers.
Bytes WriteGeometry(const GpGeometry *geometry);
GpGeometry *ReadGeometry(const Bytes &bytes);
Bytes WriteWorld(const GpWorld *world);
GpWorld *ReadWorld(const Bytes &bytes);

#endif
