// The vertex-shader body of the atomic node, in a node definition of the
// test's own whose callbacks are the default instance callback and the
// vertex-shader defaults: empty and instance-only geometries, an atomic lit
// by more lights than the device's registers hold (reported once, trimmed,
// drawn, uploads within the budget), and material colours uploaded only when
// they change.
#include <gtest/gtest.h>

#include <string>

#include "vertexshaderpipe.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"
#include "worldd3d9fixture.h"

namespace
{
class VertexShaderNodeTest : public WorldD3D9Test
{
protected:
    // vs_1_1 with 96 registers.
    void ConfigureDevice() override
    {
        D3DCAPS9 *caps = D3D9TestCaps();
        caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
        caps->MaxVertexShaderConst = 96;
    }

    void SetUp() override
    {
        WorldD3D9Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        pipeline = CreateVertexShaderAtomicPipeline();
        ASSERT_NE(pipeline, nullptr);
        const GeBBox bounds = {{20, 20, 30}, {-20, -20, -10}};
        world = GpWorldCreate(&bounds);
        GpWorldAddCamera(world, camera);
    }

    void TearDown() override
    {
        if (world)
        {
            for (GpLight *light : lights)
            {
                GeFrame *frame = GpLightGetFrame(light);
                GpWorldRemoveLight(world, light);
                GpLightDestroy(light);
                GeFrameDestroy(frame);
            }
            GpWorldRemoveCamera(world, camera);
            GpWorldDestroy(world);
        }
        if (pipeline)
            _gxPipelineDestroy(pipeline);
        WorldD3D9Test::TearDown();
    }

    void AddLights(GeInt32 kind, int count, GeReal radius)
    {
        for (int i = 0; i < count; i++)
        {
            GpLight *light = GpLightCreate(kind);
            GeFrame *frame = GeFrameCreate();
            const GeV3d position = {GeReal(i % 5) - 2, GeReal(i / 5) - 1, 3};
            GeFrameTranslate(frame, &position, geCOMBINEREPLACE);
            GpLightSetFrame(light, frame);
            GpLightSetRadius(light, radius);
            const GeRGBAReal colour = {0.02f, 0.02f, 0.02f, 1};
            GpLightSetColor(light, &colour);
            GpWorldAddLight(world, light);
            lights.push_back(light);
        }
    }

    GpClump *ShaderClump(GeUInt32 flags)
    {
        GpClump *clump = BuildBoxClump(flags);
        GpClumpForAllAtomics(clump, SetPipeline, pipeline);
        return clump;
    }

    static GpAtomic *SetPipeline(GpAtomic *atomic, void *pipeline)
    {
        GpAtomicSetPipeline(atomic, (GxPipeline *)pipeline);
        return atomic;
    }

    GxPipeline *pipeline = nullptr;
    GpWorld *world = nullptr;
    std::vector<GpLight *> lights;
};

TEST_F(VertexShaderNodeTest, EmptyAndInstanceOnlyGeometriesDrawNothing)
{
    GpClump *clump = ShaderClump(BOXFLAGS | gpGEOMETRYINSTANCEONLY);
    GpAtomic *atomic = nullptr;
    GpClumpForAllAtomics(
        clump, [](GpAtomic *a, void *data) { return *(GpAtomic **)data = a, (GpAtomic *)NULL; }, &atomic);
    LogClear();
    DrawFrame(clump);
    EXPECT_NE(atomic->geometry->repEntry, nullptr);
    EXPECT_EQ(LogCount("DrawIndexedPrimitive"), 0);
    EXPECT_EQ(LogCount("SetVertexShaderConstantF"), 0);
    GpClumpDestroy(clump);

    GpGeometry *empty = GpGeometryCreate(0, 0, 0);
    GpAtomic *lone = GpAtomicCreate();
    GeFrame *frame = GeFrameCreate();
    GpAtomicSetFrame(lone, frame);
    GpAtomicSetGeometry(lone, empty, 0);
    GxNodeBodyParams params = {lone, NULL};
    LogClear();
    EXPECT_TRUE(pipeline->nodes[0].nodeDef->methods.bodyFn(&pipeline->nodes[0], &params));
    EXPECT_TRUE(LogLines().empty());
    GpAtomicDestroy(lone);
    GpGeometryDestroy(empty);
    GeFrameDestroy(frame);
}

// A vs_2_0 device with 40 registers: 30 for the lights' blocks.
class VertexShaderLightBudgetTest : public VertexShaderNodeTest
{
protected:
    void ConfigureDevice() override
    {
        D3DCAPS9 *caps = D3D9TestCaps();
        caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
        caps->MaxVertexShaderConst = 40;
    }
};

TEST_F(VertexShaderLightBudgetTest, TooManyLightsAreReportedOnceTrimmedAndDrawn)
{
    AddLights(gpLIGHTDIRECTIONAL, 9, 0);
    AddLights(gpLIGHTPOINT, 4, 20);
    AddLights(gpLIGHTSPOTSOFT, 2, 20);
    GpClump *clump = ShaderClump(BOXFLAGS | gpGEOMETRYLIT);
    GpWorldAddClump(world, clump);
    LogClear();
    DrawFrame(clump);

    // Each atomic is reported once, with the counts before trimming.
    const std::string text = "\n\nThere are too many lights:\n   Directional lights: 9\n   Point lights: 4\n"
                             "   Spot lights: 2\n   Fog: Off\n   Material color: Off\n";
    int count = 0;
    for (const CapturedReport &r : reports.All())
    {
        EXPECT_NE(r.type, geDEBUGMESSAGETYPEASSERT) << r.text;
        count += r.type == geDEBUGMESSAGETYPEMESSAGE && r.message == text;
    }
    EXPECT_EQ(count, 2);
    // Both spot lights go, then one point light: 9 directional and 3 point
    // lights take registers 0 to 29; nothing is sent past the device's 40.
    EXPECT_EQ(LogCount("SetVertexShaderConstantF(0, obj, 30)"), 2);
    for (const std::string &line : LogLines())
        if (line.rfind("SetVertexShaderConstantF(", 0) == 0)
        {
            unsigned first = 0, n = 0;
            ASSERT_EQ(sscanf(line.c_str(), "SetVertexShaderConstantF(%u, obj, %u)", &first, &n), 2) << line;
            EXPECT_LE(first + n, 40u) << line;
        }
    EXPECT_EQ(LogCount("SetVertexShader(obj)"), 1);
    EXPECT_EQ(LogCount("DrawIndexedPrimitive"), 4);

    // Drawn again right after its report, the last atomic is not reported
    // again (the first one is dropped from the clump).
    GpAtomic *first = nullptr;
    GpClumpForAllAtomics(
        clump, [](GpAtomic *a, void *data) { return *(GpAtomic **)data = a, (GpAtomic *)NULL; }, &first);
    GpClumpRemoveAtomic(clump, first);
    GpAtomicDestroy(first);
    reports.Clear();
    DrawFrame(clump);
    EXPECT_TRUE(reports.All().empty());
    GpWorldRemoveClump(world, clump);
    GpClumpDestroy(clump);
}

TEST_F(VertexShaderNodeTest, AMaterialColourIsUploadedOnlyWhenItChanges)
{
    GpClump *clump = ShaderClump(BOXFLAGS | gpGEOMETRYMATERIALTINT);
    // The shader of this box: material colour at c5 (no lights).
    LogClear();
    DrawFrame(clump);
    const int differentColours = LogCount("SetVertexShaderConstantF(5, obj, 1)");
    EXPECT_EQ(differentColours, 4); // two meshes per atomic, two atomics

    GpAtomic *atomic = nullptr;
    GpClumpForAllAtomics(
        clump, [](GpAtomic *a, void *data) { return *(GpAtomic **)data = a, (GpAtomic *)NULL; }, &atomic);
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    const GeRGBA orange = {255, 160, 64, 255};
    for (GeInt32 i = 0; i < GpGeometryGetNumMaterials(geometry); i++)
        GpMaterialSetColor(GpGeometryGetMaterial(geometry, i), &orange);
    LogClear();
    DrawFrame(clump);
    EXPECT_EQ(LogCount("SetVertexShaderConstantF(5, obj, 1)"), 2);
    GpClumpDestroy(clump);
}
} // namespace
