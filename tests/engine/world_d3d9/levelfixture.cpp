// levelfixture.cpp - reading levels, placing the camera, drawing frames.
#include "levelfixture.h"

#include "support/streamtest.h"
#include "world/babinwor.h"
#include "world/baworobj.h"

void LevelD3D9Test::TearDown()
{
    if (cameraWorld && camera)
        GpWorldRemoveCamera(cameraWorld, camera);
    WorldD3D9Test::TearDown();
}

GpWorld *LevelD3D9Test::ReadLevel(const std::vector<GeUInt8> &bytes)
{
    MemoryReader reader(bytes);
    if (!GeStreamFindChunk(reader.stream(), gpID_WORLD, NULL, NULL))
        return NULL;
    return GpWorldStreamRead(reader.stream());
}

std::vector<GpWorldSector *> LevelD3D9Test::Sectors(GpWorld *world)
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

void LevelD3D9Test::PlaceCamera(GpWorld *world, GeReal height, GeReal distance, GeReal pitch)
{
    const GeV3d xAxis = {1.0f, 0.0f, 0.0f};
    const GeV3d position = {0.0f, height, -distance};
    GeFrameRotate(frame, &xAxis, pitch, geCOMBINEREPLACE);
    GeFrameTranslate(frame, &position, geCOMBINEPOSTCONCAT);
    if (cameraWorld != world)
    {
        if (cameraWorld)
            GpWorldRemoveCamera(cameraWorld, camera);
        GpWorldAddCamera(world, camera);
        cameraWorld = world;
    }
}

void LevelD3D9Test::DrawInFrustum(GpWorld *world)
{
    Begin({40, 40, 60, 255});
    GeCameraForAllSectorsInFrustum(camera, WorldSectorRender, world);
    Show();
}

void LevelD3D9Test::DrawAllSectors(GpWorld *world)
{
    Begin({40, 40, 60, 255});
    GpWorldForAllWorldSectors(
        world,
        [](GpWorldSector *sector, void *) {
            GpWorldSectorRender(sector);
            return sector;
        },
        NULL);
    Show();
}
