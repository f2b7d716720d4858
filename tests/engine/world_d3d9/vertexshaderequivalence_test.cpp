// One opaque scene drawn through the fixed-function atomic pipeline and
// through the vertex-shader body gives the same picture on vs_1_1 and vs_2_0
// devices, and on a vs_2_x device with W-based fog: a lit, textured, prelit
// clump with material colours under an ambient and a directional light, in
// linear fog.
#include <gtest/gtest.h>

#include "driver/common/gerenderstate.h"
#include "vertexshaderpipe.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"
#include "worldd3d9fixture.h"

namespace
{
struct Profile
{
    const char *name;
    DWORD version;
    UINT constants;
    INT flowControlDepth;
    BOOL wFog;
};

class VertexShaderEquivalenceTest : public WorldD3D9Test, public ::testing::WithParamInterface<Profile>
{
protected:
    void ConfigureDevice() override
    {
        D3DCAPS9 *caps = D3D9TestCaps();
        caps->VertexShaderVersion = GetParam().version;
        caps->MaxVertexShaderConst = GetParam().constants;
        caps->VS20Caps.DynamicFlowControlDepth = GetParam().flowControlDepth;
        if (!GetParam().wFog)
            caps->RasterCaps &= ~(DWORD)D3DPRASTERCAPS_WFOG;
    }

    void SetUp() override
    {
        WorldD3D9Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        GeCameraSetFarClipPlane(camera, 9.0f);
        GeCameraSetFogDistance(camera, 3.0f);
        const GeBBox bounds = {{20, 20, 30}, {-20, -20, -10}};
        world = GpWorldCreate(&bounds);
        GpWorldAddCamera(world, camera);
        AddLight(gpLIGHTAMBIENT, {0.25f, 0.25f, 0.3f, 1}, 0, 0);
        AddLight(gpLIGHTDIRECTIONAL, {0.6f, 0.55f, 0.5f, 1}, 40, 30);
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
        WorldD3D9Test::TearDown();
    }

    void AddLight(GeInt32 kind, GeRGBAReal colour, GeReal turnX, GeReal turnY)
    {
        const GeV3d xAxis = {1, 0, 0}, yAxis = {0, 1, 0};
        GpLight *light = GpLightCreate(kind);
        GpLightSetColor(light, &colour);
        GeFrame *frame = GeFrameCreate();
        GeFrameRotate(frame, &xAxis, turnX, geCOMBINEREPLACE);
        GeFrameRotate(frame, &yAxis, turnY, geCOMBINEPOSTCONCAT);
        GpLightSetFrame(light, frame);
        GpWorldAddLight(world, light);
        lights.push_back(light);
    }

    // Linear fog in a grey blue, set while the camera is current.
    void SetFog(BOOL on)
    {
        GeCamera *previous = GESRCGLOBAL(curCamera);
        GESRCGLOBAL(curCamera) = camera;
        GeRenderStateSet(geRENDERSTATEFOGTYPE, (void *)(GeUIntPtr)1);
        GeRenderStateSet(geRENDERSTATEFOGCOLOR, (void *)(GeUIntPtr)0xFF606878u);
        GeRenderStateSet(geRENDERSTATEFOGENABLE, (void *)(GeUIntPtr)on);
        GESRCGLOBAL(curCamera) = previous;
    }

    // Prelit colours at a third, so that the lights' share does not saturate.
    static GpAtomic *DimPrelitColours(GpAtomic *atomic, void *)
    {
        GpGeometry *geometry = GpAtomicGetGeometry(atomic);
        if (!GpGeometryLock(geometry, gpGEOMETRYLOCKPRELITCOLOURS))
            return NULL;
        GeRGBA *colours = GpGeometryGetPreLightColors(geometry);
        for (GeInt32 i = 0; i < GpGeometryGetNumVertices(geometry); i++)
            colours[i] = {GeUInt8(colours[i].red / 3), GeUInt8(colours[i].green / 3), GeUInt8(colours[i].blue / 3),
                          colours[i].alpha};
        GpGeometryUnlock(geometry);
        // The plain material reflects less: the shader rescales the lights.
        const GpSurfaceProperties dull = {0.6f, 0.0f, 0.7f};
        for (GeInt32 i = 0; i < GpGeometryGetNumMaterials(geometry); i++)
            if (!GpGeometryGetMaterial(geometry, i)->texture)
                GpMaterialSetSurfaceProperties(GpGeometryGetMaterial(geometry, i), &dull);
        return NULL; // both atomics share the geometry
    }

    static GpAtomic *SetPipeline(GpAtomic *atomic, void *pipeline)
    {
        GpAtomicSetPipeline(atomic, (GxPipeline *)pipeline);
        return atomic;
    }

    GpWorld *world = nullptr;
    std::vector<GpLight *> lights;
};

TEST_P(VertexShaderEquivalenceTest, ShaderNodeBodiesDrawWhatTheFixedFunctionNodeDraws)
{
    GxPipeline *shaderPipeline = CreateVertexShaderAtomicPipeline();
    ASSERT_NE(shaderPipeline, nullptr);
    GpClump *clump = BuildBoxClump(BOXFLAGS | gpGEOMETRYLIT | gpGEOMETRYMATERIALTINT);
    GpClumpForAllAtomics(clump, DimPrelitColours, NULL);
    GpWorldAddClump(world, clump);
    SetFog(TRUE);

    DrawFrame(clump);
    const Frame fixedFunction = Presented();
    GpClumpForAllAtomics(clump, SetPipeline, shaderPipeline);
    LogClear();
    DrawFrame(clump);
    const Frame shaded = Presented();
    EXPECT_GT(LogCount("SetVertexShader(obj)"), 0);
    EXPECT_EQ(LogCount("CreateVertexShader"), 1);

    const Difference difference = compareFrames(fixedFunction, shaded);
    EXPECT_LE(difference.mean, 0.5) << GetParam().name;
    EXPECT_LE(difference.largest, 8) << GetParam().name;
    expectMatchesReference(shaded, "world_vs_equivalence");

    // Back on the fixed-function pipeline nothing of the shader path stays bound.
    GpClumpForAllAtomics(clump, SetPipeline, NULL);
    DrawFrame(clump);
    EXPECT_EQ(compareFrames(fixedFunction, Presented()).largest, 0);
    SetFog(FALSE);
    GpWorldRemoveClump(world, clump);
    GpClumpDestroy(clump);
    _gxPipelineDestroy(shaderPipeline);
    for (const CapturedReport &r : reports.All())
        ADD_FAILURE() << r.text;
}

INSTANTIATE_TEST_SUITE_P(Profiles, VertexShaderEquivalenceTest,
                         ::testing::Values(Profile{"Vs11", D3DVS_VERSION(1, 1), 96, 0, FALSE},
                                           Profile{"Vs20", D3DVS_VERSION(2, 0), 256, 0, FALSE},
                                           Profile{"Vs2xWFog", D3DVS_VERSION(2, 0), 256, 24, TRUE}),
                         [](const ::testing::TestParamInfo<Profile> &info) { return std::string(info.param.name); });
} // namespace
