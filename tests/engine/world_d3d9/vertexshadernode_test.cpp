// The vertex-shader body of the atomic node, in a node definition of the
// test's own whose callbacks are the default instance callback and the
// vertex-shader defaults: empty and instance-only geometries, an atomic lit
// by more lights than the device's registers hold (reported once, trimmed,
// drawn, uploads within the budget), and material colours uploaded only when
// they change.
#include <gtest/gtest.h>

#include <string>

#include "driver/common/gerenderstate.h"
#include "support/vertexshaderpipe.h"
#include "support/worldlights.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"
#include "worldd3d9fixture.h"

namespace
{
// Runs the pipeline built by CreateVertexShaderAtomicPipeline in a world holding the fixture's
// camera; the derived fixtures below override ConfigureDevice to set other register budgets.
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
        // Returns early when the base fixture failed or skipped; for the same reason TearDown
        // checks world and pipeline for null.
        if (HasFatalFailure() || IsSkipped())
            return;
        pipeline = CreateVertexShaderAtomicPipeline();
        ASSERT_NE(pipeline, nullptr);
        // The world's box holds every light AddLights places, all at z 3 with x from -2 to 2.
        const GeBBox bounds = {{20, 20, 30}, {-20, -20, -10}};
        world = GpWorldCreate(&bounds);
        GpWorldAddCamera(world, camera);
    }

    void TearDown() override
    {
        // The lights go first, then the camera is removed and the world destroyed; the pipeline is
        // destroyed only after the world.
        if (world)
        {
            for (GpLight *light : lights)
                DestroyLightAndFrame(light);
            GpWorldRemoveCamera(world, camera);
            GpWorldDestroy(world);
        }
        if (pipeline)
            _gxPipelineDestroy(pipeline);
        WorldD3D9Test::TearDown();
    }

    // Places lights in rows of five at z 3, so light 7 goes to (0, 0, 3). Each light gets the
    // given radius and a dim colour of 0.02, and each is kept for TearDown.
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

    // Builds the box clump and points each of its atomics at the test's pipeline.
    GpClump *ShaderClump(GeUInt32 flags)
    {
        GpClump *clump = BuildBoxClump(flags);
        GpClumpForAllAtomics(clump, SetPipeline, pipeline);
        return clump;
    }

    static GpAtomic *SetPipeline(GpAtomic *atomic, void *pipeline)
    {
        // Returns the atomic, unlike the lambdas in the tests, which return NULL after recording
        // the atomic they are given.
        GpAtomicSetPipeline(atomic, (GxPipeline *)pipeline);
        return atomic;
    }

    GxPipeline *pipeline = nullptr;
    GpWorld *world = nullptr;
    std::vector<GpLight *> lights;
};

TEST_F(VertexShaderNodeTest, EmptyAndInstanceOnlyGeometriesDrawNothing)
{
    // An instance-only geometry is instanced, as the non-null repEntry shows, yet it draws nothing
    // and uploads no constants.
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

    // A geometry created with all counts zero goes straight to the node's body, with its atomic as
    // the only parameter.
    GpGeometry *empty = GpGeometryCreate(0, 0, 0);
    GpAtomic *lone = GpAtomicCreate();
    GeFrame *frame = GeFrameCreate();
    GpAtomicSetFrame(lone, frame);
    GpAtomicSetGeometry(lone, empty, 0);
    GxNodeBodyParams params = {lone, NULL};
    LogClear();
    // The body still returns TRUE, and the empty log shows it made no device call.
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
    // Nine directional, four point and two soft spot lights; only the point and spot lights are
    // given a radius.
    AddLights(gpLIGHTDIRECTIONAL, 9, 0);
    AddLights(gpLIGHTPOINT, 4, 20);
    AddLights(gpLIGHTSPOTSOFT, 2, 20);
    GpClump *clump = ShaderClump(BOXFLAGS | gpGEOMETRYLIT);
    // The clump is added to the world so that the world's lights reach it.
    GpWorldAddClump(world, clump);
    LogClear();
    DrawFrame(clump);

    // Each atomic is reported once, with the counts before trimming.
    const std::string text = "\n\nThere are too many lights:\n   Directional lights: 9\n   Point lights: 4\n"
                             "   Spot lights: 2\n   Fog: Off\n   Material color: Off\n";
    // The clump has two atomics, so there are two identical messages, and no assert may be raised.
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
            // Each constant upload in the frame is parsed from the log and must end at or below
            // register 40.
            unsigned first = 0, n = 0;
            ASSERT_EQ(sscanf(line.c_str(), "SetVertexShaderConstantF(%u, obj, %u)", &first, &n), 2) << line;
            EXPECT_LE(first + n, 40u) << line;
        }
    // One shader serves the whole frame, with four draws: two meshes in each of the two atomics.
    EXPECT_EQ(LogCount("SetVertexShader(obj)"), 1);
    EXPECT_EQ(LogCount("DrawIndexedPrimitive"), 4);

    // Drawn again right after its report, the last atomic is not reported
    // again (the first one is dropped from the clump).
    GpAtomic *first = nullptr;
    GpClumpForAllAtomics(
        clump, [](GpAtomic *a, void *data) { return *(GpAtomic **)data = a, (GpAtomic *)NULL; }, &first);
    // Dropping the first atomic leaves only the last one, which was just reported.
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
    // The first frame makes one upload at c5 for each mesh, four in all.
    const int differentColours = LogCount("SetVertexShaderConstantF(5, obj, 1)");
    EXPECT_EQ(differentColours, 4); // two meshes per atomic, two atomics

    GpAtomic *atomic = nullptr;
    GpClumpForAllAtomics(
        clump, [](GpAtomic *a, void *data) { return *(GpAtomic **)data = a, (GpAtomic *)NULL; }, &atomic);
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    const GeRGBA orange = {255, 160, 64, 255};
    // Gives every material of the recorded atomic the same orange.
    for (GeInt32 i = 0; i < GpGeometryGetNumMaterials(geometry); i++)
        GpMaterialSetColor(GpGeometryGetMaterial(geometry, i), &orange);
    LogClear();
    DrawFrame(clump);
    // The second frame makes only two uploads against the first frame's four.
    EXPECT_EQ(LogCount("SetVertexShaderConstantF(5, obj, 1)"), 2);
    GpClumpDestroy(clump);
}
// Lights of each kind and fog against a device's registers, and what the
// body keeps: spot lights go first, then point, then directional lights,
// then fog.
struct TrimCase
{
    // The device's register count, the number of lights added of each kind, and how many of each,
    // and whether fog, the drawn descriptor must keep.
    UINT constants;
    int directional, point, spot;
    GeUInt32 keptDirectional, keptPoint, keptSpot, keptFog;
};

class VertexShaderTrimTest : public VertexShaderNodeTest, public ::testing::WithParamInterface<TrimCase>
{
protected:
    void ConfigureDevice() override
    {
        D3DCAPS9 *caps = D3D9TestCaps();
        caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
        // Each case sets its own register count on a vs_2_0 device.
        caps->MaxVertexShaderConst = GetParam().constants;
    }

    // The descriptor each mesh's shader is asked for.
    static IDirect3DVertexShader9 *Capture(const GpMaterial *material, GpD3D9VertexShaderDesc *desc,
                                           GpD3D9VertexShaderDispatch *dispatch)
    {
        // Keeps the latest descriptor asked for during the frame, then gets the shader from the
        // default callback so drawing goes on as usual.
        drawnDesc = *desc;
        return _gxD3D9VertexShaderDefaultGetMaterialShaderCallBack(material, desc, dispatch);
    }

    void SetFog(BOOL on)
    {
        // The fog render states are set with the test camera made current, and the previous camera
        // is put back afterwards.
        GeCamera *previous = GESRCGLOBAL(curCamera);
        GESRCGLOBAL(curCamera) = camera;
        GeRenderStateSet(geRENDERSTATEFOGTYPE, (void *)(GeUIntPtr)1);
        GeRenderStateSet(geRENDERSTATEFOGENABLE, (void *)(GeUIntPtr)on);
        GESRCGLOBAL(curCamera) = previous;
    }

    // Static, because the callback is given no pointer to the fixture.
    static GpD3D9VertexShaderDesc drawnDesc;
};

GpD3D9VertexShaderDesc VertexShaderTrimTest::drawnDesc = 0;

TEST_P(VertexShaderTrimTest, LightsAreDroppedSpotPointDirectionalThenFog)
{
    // Before any drawing, the node's material-shader callback, filled in by VertexShaderNodeInit,
    // is swapped for Capture.
    const TrimCase &c = GetParam();
    ((GxD3D9VertexShaderAllInOneCallbacks *)pipeline->nodes[0].privateData)->getmaterialshaderCallback = Capture;
    AddLights(gpLIGHTDIRECTIONAL, c.directional, 0);
    AddLights(gpLIGHTPOINT, c.point, 20);
    AddLights(gpLIGHTSPOTSOFT, c.spot, 20);
    GpClump *clump = ShaderClump(BOXFLAGS | gpGEOMETRYLIT);
    GpWorldAddClump(world, clump);
    SetFog(TRUE);
    DrawFrame(clump);
    // Fog is on only for the drawn frame.
    SetFog(FALSE);

    EXPECT_EQ(GpD3D9VSDescGet(drawnDesc, GpD3D9VSField::numDirectionalLights), c.keptDirectional);
    EXPECT_EQ(GpD3D9VSDescGet(drawnDesc, GpD3D9VSField::numPointLights), c.keptPoint);
    EXPECT_EQ(GpD3D9VSDescGet(drawnDesc, GpD3D9VSField::numSpotLights), c.keptSpot);
    EXPECT_EQ(GpD3D9VSDescGet(drawnDesc, GpD3D9VSField::fogMode), c.keptFog);
    // The kept descriptor must leave at least ten of the device's registers free; with 40
    // registers that leaves at most 30, matching the budget test above.
    EXPECT_LE(_gpD3D9GetNumConstantsUsed(&drawnDesc) + 10, c.constants);
    // Reports carry the light counts from before trimming, with fog on.
    const std::string counts = "Directional lights: " + std::to_string(c.directional) + "\n   Point lights: " +
                               std::to_string(c.point) + "\n   Spot lights: " + std::to_string(c.spot) +
                               "\n   Fog: On\n";
    int reported = 0;
    for (const CapturedReport &r : reports.All())
        reported += r.message.find(counts) != std::string::npos;
    EXPECT_EQ(reported, 2);
    GpWorldRemoveClump(world, clump);
    GpClumpDestroy(clump);
}

// With 40 registers, 9, 4 and 2 lights keep 9 directional and 2 point lights plus fog, and 15, 1
// and 1 lights keep 12 directional lights plus fog. With only 15 registers nothing is kept, not
// even fog.
INSTANTIATE_TEST_SUITE_P(Budgets, VertexShaderTrimTest,
                         ::testing::Values(TrimCase{40, 9, 4, 2, 9, 2, 0, 1}, TrimCase{40, 15, 1, 1, 12, 0, 0, 1},
                                           TrimCase{15, 2, 1, 1, 0, 0, 0, 0}));
} // namespace
