// matfxdraw.h - drawing effect materials on the software device: a camera
// looking down +z, a dictionary for the test's textures, and panels and
// spheres on the effect pipeline placed in one clump.
#ifndef TESTS_ENGINE_PLUGIN_MATFXDRAW_H
#define TESTS_ENGINE_PLUGIN_MATFXDRAW_H

#include "matfxtest.h"
#include "support/imfixture.h"
#include "world/baclump.h"

class MatFXDrawTest : public ImCameraTest
{
protected:
    void RegisterPlugins() override;
    void SetUp() override;
    void TearDown() override;

    // A square of side 1.4 facing the camera, prelit white, textured with
    // two coordinate sets (the second the first turned a quarter), with
    // normals unless asked not to.
    GpGeometry *BuildPanel(GpMaterial *material, bool normals = true);
    // A sphere of radius 0.9 with normals and one coordinate set, prelit.
    GpGeometry *BuildSphere(GpMaterial *material, GeRGBA prelit);
    // Adds an atomic of the geometry at the position to the clump, on the
    // effect pipeline.
    void Place(GpGeometry *geometry, GeV3d position);
    // Clears, renders the clump between begin and end update, shows.
    void DrawFrame();

    GeTexDictionary *dictionary = nullptr;
    GpClump *clump = nullptr;
};

#endif
