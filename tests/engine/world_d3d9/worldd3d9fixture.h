// worldd3d9fixture.h - the world layer on the Direct3D 9 driver: a camera
// with frame and Z rasters looking down +z, a checker texture in the current
// dictionary, and a prelit, textured box of two materials that tests place
// in clumps and draw.
#ifndef TESTS_ENGINE_WORLD_D3D9_WORLDD3D9FIXTURE_H
#define TESTS_ENGINE_WORLD_D3D9_WORLDD3D9FIXTURE_H

#include "support/imfixture.h"
#include "world/baclump.h"
#include "world/bageomet.h"

class WorldD3D9Test : public ImCameraTest
{
protected:
    void RegisterPlugins() override;
    void SetUp() override;
    void TearDown() override;

    // The box's geometry flags: prelit, textured, with normals, one set of
    // texture coordinates.
    static constexpr GeUInt32 BOXFLAGS =
        gpGEOMETRYPRELITCOLOURS | gpWORLDTEXTURED | gpGEOMETRYVERTEXNORMALS | 0x10000;
    // A box of 24 vertices (a face each four) with a prelit colour per face
    // when the flags ask for them; the front, back and top faces use the
    // checker material, the others a plain one tinted orange.
    GpGeometry *BuildBox(GeUInt32 flags = BOXFLAGS);
    // A clump of two atomics sharing one box, on frames turned to show
    // three faces each, the clump's root at (0, 0, 5).
    GpClump *BuildBoxClump(GeUInt32 flags = BOXFLAGS);
    // Clears, draws the clump between the camera's begin and end, shows.
    void DrawFrame(GpClump *clump);

    GeTexDictionary *dictionary = nullptr;
    GeTexture *checker = nullptr;
};

#endif
