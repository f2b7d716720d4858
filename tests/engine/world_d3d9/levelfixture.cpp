// levelfixture.cpp - reading levels, placing the camera, drawing frames.
#include "levelfixture.h"

#include "support/streamtest.h"
#include "world/babinwor.h"
#include "world/baworobj.h"

void LevelD3D9Test::TearDown()
{
    // The camera is removed from the world it was last added to before the base fixture tears
    // down.
    if (cameraWorld && camera)
        GpWorldRemoveCamera(cameraWorld, camera);
    WorldD3D9Test::TearDown();
}

GpWorld *LevelD3D9Test::ReadLevel(const std::vector<GeUInt8> &bytes)
{
    MemoryReader reader(bytes);
    // Returns NULL when no world chunk header is found. Otherwise the read's own result is
    // returned, which may also be NULL.
    if (!GeStreamFindChunk(reader.stream(), gpID_WORLD, NULL, NULL))
        return NULL;
    return GpWorldStreamRead(reader.stream());
}


void LevelD3D9Test::PlaceCamera(GpWorld *world, GeReal height, GeReal distance, GeReal pitch)
{
    const GeV3d xAxis = {1.0f, 0.0f, 0.0f};
    const GeV3d position = {0.0f, height, -distance};
    // The rotation replaces the frame's matrix and the translation is post-concatenated. The
    // camera is therefore pitched about x at the origin, then moved to (0, height, -distance).
    GeFrameRotate(frame, &xAxis, pitch, geCOMBINEREPLACE);
    GeFrameTranslate(frame, &position, geCOMBINEPOSTCONCAT);
    // The camera changes worlds only when the world differs, so placing it again in the same world
    // does not add it twice.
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
    // WorldSectorRender gets the world as its data for each sector in the frustum.
    GeCameraForAllSectorsInFrustum(camera, WorldSectorRender, world);
    Show();
}

void LevelD3D9Test::DrawAllSectors(GpWorld *world)
{
    Begin({40, 40, 60, 255});
    GpWorldForAllWorldSectors(
        world,
        [](GpWorldSector *sector, void *) {
            // Renders only the sector itself; atomics tied to it are not drawn.
            GpWorldSectorRender(sector);
            return sector;
        },
        NULL);
    Show();
}

GpWorld *LevelD3D9Test::BuildTiedLevel()
{
    LevelLayout layout;
    layout.columns = 7;
    layout.rows = 1;
    layout.sectorSize = 4.0f;
    layout.overlap = 0.25f;
    layout.texture = checker;
    world = ReadLevel(BuildLevel(layout));
    // On a refused level the clumps and camera are never set up, and bigBox and pair stay null.
    if (!world)
        return nullptr;
    bigBox = BigBox();
    pair = BuildBoxClump();
    // x = -12 puts the pair in the leftmost sector of the row.
    const GeV3d left = {-12.0f, 0.7f, 0.0f};
    GeFrameTranslate(GpClumpGetFrame(pair), &left, geCOMBINEREPLACE);
    GpWorldAddClump(world, bigBox);
    GpWorldAddClump(world, pair);
    PlaceCamera(world, 6.0f, 9.0f, 35.0f);
    return world;
}

GpClump *LevelD3D9Test::BigBox()
{
    GpClump *clump = GpClumpCreate();
    GeFrame *frame = GeFrameCreate();
    const GeV3d scale = {3.0f, 3.0f, 3.0f}, yAxis = {0.0f, 1.0f, 0.0f}, place = {0.0f, 1.5f, 0.0f};
    GeFrameScale(frame, &scale, geCOMBINEREPLACE);
    // Scaled by 3, turned 35 degrees about y, then raised by 1.5, each step post-concatenated.
    GeFrameRotate(frame, &yAxis, 35.0f, geCOMBINEPOSTCONCAT);
    GeFrameTranslate(frame, &place, geCOMBINEPOSTCONCAT);
    GpClumpSetFrame(clump, frame);
    GpGeometry *box = BuildBox();
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, box, 0);
    GpAtomicSetFrame(atomic, frame);
    GpClumpAddAtomic(clump, atomic);
    GpGeometryDestroy(box);
    return clump;
}

void LevelD3D9Test::DestroyTiedLevel()
{
    // Clumps leave the world before being destroyed. cameraWorld is cleared so TearDown does not
    // remove the camera from a destroyed world.
    for (GpClump *clump : {bigBox, pair})
    {
        GpWorldRemoveClump(world, clump);
        GpClumpDestroy(clump);
    }
    GpWorldRemoveCamera(world, camera);
    cameraWorld = nullptr;
    GpWorldDestroy(world);
}
