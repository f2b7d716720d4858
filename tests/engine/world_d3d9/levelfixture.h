// levelfixture.h - levels on the software device: a level written by the
// level builder and read into a world, the fixture's camera placed in it above
// the level's near edge looking down, frames that draw the sectors in the
// camera's frustum (as the game does) or every sector of the world, and a
// small level with clumps tied to its sectors.
#ifndef TESTS_ENGINE_WORLD_D3D9_LEVELFIXTURE_H
#define TESTS_ENGINE_WORLD_D3D9_LEVELFIXTURE_H

#include <vector>

#include "levelbuilder/levelbuilder.h"
#include "world/baworld.h"
#include "worldd3d9fixture.h"
#include "support/worldsectors.h"

class LevelD3D9Test : public WorldD3D9Test
{
protected:
    void TearDown() override;

    // Reads a world chunk, header included; NULL when it is refused.
    static GpWorld *ReadLevel(const std::vector<GeUInt8> &bytes);
    // Puts the camera in the world at (0, height, -distance), pitched down.
    void PlaceCamera(GpWorld *world, GeReal height, GeReal distance, GeReal pitch);
    // One camera update drawing the sectors in the frustum with their tied
    // atomics (GeCameraForAllSectorsInFrustum with WorldSectorRender).
    void DrawInFrustum(GpWorld *world);
    // One camera update drawing every sector of the world, no atomics.
    void DrawAllSectors(GpWorld *world);

    // The tied-clumps level: seven sectors in a row along x, 4 units wide,
    // textured and prelit; a big box (sphere radius 2.6) in the middle
    // sector reaches both its neighbours, a pair of boxes stands in the
    // leftmost sector, which the camera does not see.
    GpWorld *BuildTiedLevel();
    void DestroyTiedLevel();

    GpWorld *cameraWorld = nullptr;
    GpWorld *world = nullptr;
    GpClump *bigBox = nullptr;
    GpClump *pair = nullptr;

private:
    GpClump *BigBox();
};

#endif
