// Point and spot lights through the vertex-shader body against the shader's
// own lighting evaluated here: (N.L)(1 - d/r), times the cone's
// max(0, cos x scale + offset) for spots. (Direct3D's fixed-function
// attenuation differs by design.) The triangle faces the light with every
// corner at the same distance, so its colour is even.
#include <gtest/gtest.h>

#include <cmath>

#include "support/vertexshaderpipe.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "worldd3d9fixture.h"

namespace
{
// The parameter's name becomes the test-name suffix, and kind selects the light type created.
struct LocalLightCase
{
    const char *name;
    GeInt32 kind;
};

class VertexShaderLocalLightTest : public WorldD3D9Test, public ::testing::WithParamInterface<LocalLightCase>
{
protected:
    void SetUp() override
    {
        WorldD3D9Test::SetUp();
        // A failed or skipped base setup leaves world null, so TearDown skips the world cleanup.
        if (HasFatalFailure() || IsSkipped())
            return;
        const GeBBox bounds = {{20, 20, 30}, {-20, -20, -10}};
        world = GpWorldCreate(&bounds);
        GpWorldAddCamera(world, camera);
    }

    void TearDown() override
    {
        if (world)
        {
            GpWorldRemoveCamera(world, camera);
            GpWorldDestroy(world);
        }
        WorldD3D9Test::TearDown();
    }

    // An equilateral triangle of circumradius 1 at z = 5 facing the camera.
    GpGeometry *BuildTriangle(void)
    {
        GpGeometry *geometry = GpGeometryCreate(3, 1, gpGEOMETRYLIT | gpGEOMETRYVERTEXNORMALS);
        GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
        GeV3d *verts = GpMorphTargetGetVertices(target);
        GeV3d *normals = GpMorphTargetGetVertexNormals(target);
        for (int i = 0; i < 3; i++)
        {
            const GeReal angle = GeReal(M_PI / 2 + i * 2 * M_PI / 3);
            verts[i] = {std::cos(angle), std::sin(angle), 5};
            normals[i] = {0, 0, -1};
        }
        GpMaterial *material = GpMaterialCreate();
        GpTriangle *triangle = GpGeometryGetTriangles(geometry);
        GpGeometryTriangleSetVertexIndices(geometry, triangle, 0, 2, 1);
        GpGeometryTriangleSetMaterial(geometry, triangle, material);
        // The material is released once the triangle has been given it.
        GpMaterialDestroy(material);
        GeSphere sphere;
        GpMorphTargetCalcBoundingSphere(target, &sphere);
        GpMorphTargetSetBoundingSphere(target, &sphere);
        return GpGeometryUnlock(geometry);
    }

    GpWorld *world = nullptr;
};

TEST_P(VertexShaderLocalLightTest, ColoursFollowTheShadersAttenuation)
{
    GxPipeline *pipeline = CreateVertexShaderAtomicPipeline();
    ASSERT_NE(pipeline, nullptr);
    GpGeometry *geometry = BuildTriangle();
    GpAtomic *atomic = GpAtomicCreate();
    GeFrame *atomicFrame = GeFrameCreate();
    GpAtomicSetFrame(atomic, atomicFrame);
    GpAtomicSetGeometry(atomic, geometry, 0);
    GpAtomicSetPipeline(atomic, pipeline);
    GpWorldAddAtomic(world, atomic);

    // The light 2 in front of the triangle, aimed at it, reaching 4.
    const GeReal h = 2, radius = 4;
    const GeRGBAReal colour = {1.0f, 0.5f, 0.25f, 1};
    GpLight *light = GpLightCreate(GetParam().kind);
    GpLightSetColor(light, &colour);
    GpLightSetRadius(light, radius);
    // A cone of 60 degrees, which the expected value below turns into scale 2 and offset -1.
    GpLightSetConeAngle(light, GeReal(M_PI / 3));
    GeFrame *lightFrame = GeFrameCreate();
    const GeV3d place = {0, 0, 5 - h};
    GeFrameTranslate(lightFrame, &place, geCOMBINEREPLACE);
    GpLightSetFrame(light, lightFrame);
    GpWorldAddLight(world, light);

    Begin({0, 0, 0, 255});
    GpAtomicRender(atomic);
    Show();
    const Frame frame = Presented();

    // Each corner is at d = sqrt(1 + 4), about 2.236, from the light at z = 3. So N.L is 0.894 and
    // the attenuation 1 - 2.236 / 4 = 0.441. The point light then gives about 0.394, or red 101,
    // green 50 and blue 25. The spot multiplies by 0.789, giving red 79, green 40 and blue 20.
    const double d = std::sqrt(1 + h * h), nDotL = h / d;
    double intensity = nDotL * (1 - d / radius);
    if (GetParam().kind != gpLIGHTPOINT)
        intensity *= std::max(0.0, nDotL * 2 - 1); // cone 60 degrees: scale 2, offset -1
    const uint32_t pixel = frame.at(frame.width / 2, frame.height / 2);
    const int expected[3] = {int(std::lround(255 * intensity * colour.red)),
                             int(std::lround(255 * intensity * colour.green)),
                             int(std::lround(255 * intensity * colour.blue))};
    // The pixel is read with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Each
    // channel may be off by 2.
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), expected[0], 2) << GetParam().name;
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), expected[1], 2) << GetParam().name;
    EXPECT_NEAR(int(pixel & 0xFF), expected[2], 2) << GetParam().name;
    // The triangle is evenly lit.
    EXPECT_EQ(frame.at(frame.width / 2, frame.height / 2 - 8), pixel);

    GpWorldRemoveLight(world, light);
    GpLightDestroy(light);
    GeFrameDestroy(lightFrame);
    GpWorldRemoveAtomic(world, atomic);
    GpAtomicDestroy(atomic);
    GeFrameDestroy(atomicFrame);
    GpGeometryDestroy(geometry);
    _gxPipelineDestroy(pipeline);
    // Any report from the draw or the cleanup fails the test.
    EXPECT_TRUE(reports.All().empty());
}

INSTANTIATE_TEST_SUITE_P(Lights, VertexShaderLocalLightTest,
                         ::testing::Values(LocalLightCase{"Point", gpLIGHTPOINT},
                                           LocalLightCase{"SoftSpot", gpLIGHTSPOTSOFT}),
                         [](const ::testing::TestParamInfo<LocalLightCase> &info) { return info.param.name; });
} // namespace
