// Opaque scenes drawn through the fixed-function pipelines and through the
// vertex-shader bodies give the same pictures on vs_1_1 and vs_2_0 devices,
// and on a vs_2_x device with W-based fog: a lit, textured, prelit clump with
// material colours under an ambient and a directional light, in linear and
// in exponential fog; and a small textured, prelit level lit by an ambient
// light, with clumps tied to its sectors.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/common/gerenderstate.h"
#include "levelfixture.h"
#include "support/vertexshaderpipe.h"
#include "support/worldlights.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworobj.h"
#include "world/pipe/p2/bapipew.h"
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

// Writes the profile into the caps the test device is built from. The W-fog raster bit is only
// ever cleared here, when wFog is FALSE; with TRUE it is left as the caps already carry it, not
// set.
void ConfigureProfile(const Profile &profile)
{
    D3DCAPS9 *caps = D3D9TestCaps();
    caps->VertexShaderVersion = profile.version;
    caps->MaxVertexShaderConst = profile.constants;
    caps->VS20Caps.DynamicFlowControlDepth = profile.flowControlDepth;
    if (!profile.wFog)
        caps->RasterCaps &= ~(DWORD)D3DPRASTERCAPS_WFOG;
}

// The second and third profiles both report vertex-shader version 2.0 with 256 constants. The
// third, named for vs_2_x, differs only in a dynamic flow-control depth of 24 and in keeping W
// fog. The vs_1_1 profile has 96 constants.
const Profile Profiles[] = {{"Vs11", D3DVS_VERSION(1, 1), 96, 0, FALSE},
                            {"Vs20", D3DVS_VERSION(2, 0), 256, 0, FALSE},
                            {"Vs2xWFog", D3DVS_VERSION(2, 0), 256, 24, TRUE}};

// Gives gtest each profile's name as the suffix of the instantiated test names.
std::string ProfileName(const ::testing::TestParamInfo<Profile> &info)
{
    return info.param.name;
}

// Callback for GpClumpForAllAtomics. It returns the atomic rather than NULL, unlike
// DimPrelitColours, so that every atomic of the clump gets the pipeline. Passing NULL as the
// pipeline puts the atomics back on the fixed-function path.
GpAtomic *SetAtomicPipeline(GpAtomic *atomic, void *pipeline)
{
    GpAtomicSetPipeline(atomic, (GxPipeline *)pipeline);
    return atomic;
}

class VertexShaderEquivalenceTest : public WorldD3D9Test, public ::testing::WithParamInterface<Profile>
{
protected:
    // Applies this instance's profile through the base fixture's device-configuration hook.
    void ConfigureDevice() override { ConfigureProfile(GetParam()); }

    void SetUp() override
    {
        WorldD3D9Test::SetUp();
        // On a failed or skipped base setup, world stays null, so TearDown skips all of the world
        // cleanup.
        if (HasFatalFailure() || IsSkipped())
            return;
        GeCameraSetFarClipPlane(camera, 9.0f);
        GeCameraSetFogDistance(camera, 3.0f);
        // The world box is given as the maximum corner first, then the minimum.
        const GeBBox bounds = {{20, 20, 30}, {-20, -20, -10}};
        world = GpWorldCreate(&bounds);
        GpWorldAddCamera(world, camera);
        // A dim bluish ambient light and a directional light turned away from the axes. Both are
        // kept in lights, so TearDown destroys them with their frames.
        AddLight(gpLIGHTAMBIENT, {0.25f, 0.25f, 0.3f, 1}, 0, 0);
        AddLight(gpLIGHTDIRECTIONAL, {0.6f, 0.55f, 0.5f, 1}, 40, 30);
    }

    void TearDown() override
    {
        // Lights are destroyed and the camera removed before the world itself is destroyed.
        if (world)
        {
            for (GpLight *light : lights)
                DestroyLightAndFrame(light);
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
        // The x turn replaces the frame's matrix and the y turn is post-concatenated. The light is
        // therefore turned about x first, then about y. For the ambient light both turns are 0.
        GeFrameRotate(frame, &xAxis, turnX, geCOMBINEREPLACE);
        GeFrameRotate(frame, &yAxis, turnY, geCOMBINEPOSTCONCAT);
        GpLightSetFrame(light, frame);
        GpWorldAddLight(world, light);
        lights.push_back(light);
    }

    // Fog in a grey blue (linear, or exponential with a density that leaves
    // the box half seen), set while the camera is current.
    void SetFog(BOOL on, GeUIntPtr type = 1)
    {
        // Fog render states are stored against the current camera. This camera is made current for
        // the calls, and the previous one is restored afterwards.
        GeCamera *previous = GESRCGLOBAL(curCamera);
        GESRCGLOBAL(curCamera) = camera;
        const GeReal density = 0.15f;
        GeUInt32 densityBits;
        // The density travels as the bit pattern of the float inside the pointer-sized value. It
        // is copied bitwise, not converted, so 0.15f arrives unchanged.
        std::memcpy(&densityBits, &density, sizeof densityBits);
        GeRenderStateSet(geRENDERSTATEFOGDENSITY, (void *)(GeUIntPtr)densityBits);
        // The default type 1 is the linear fog; the exponential test passes 2.
        GeRenderStateSet(geRENDERSTATEFOGTYPE, (void *)type);
        GeRenderStateSet(geRENDERSTATEFOGCOLOR, (void *)(GeUIntPtr)0xFF606878u);
        // Enabling comes last, after density, type and colour are in place.
        GeRenderStateSet(geRENDERSTATEFOGENABLE, (void *)(GeUIntPtr)on);
        GESRCGLOBAL(curCamera) = previous;
    }

    // Prelit colours at a third, so that the lights' share does not saturate.
    static GpAtomic *DimPrelitColours(GpAtomic *atomic, void *)
    {
        GpGeometry *geometry = GpAtomicGetGeometry(atomic);
        // If the prelit colours cannot be locked, the callback gives up without touching the
        // materials.
        if (!GpGeometryLock(geometry, gpGEOMETRYLOCKPRELITCOLOURS))
            return NULL;
        GeRGBA *colours = GpGeometryGetPreLightColors(geometry);
        // Integer division truncates, so 200 becomes 66 and 100 becomes 33; alpha is kept as it
        // was.
        for (GeInt32 i = 0; i < GpGeometryGetNumVertices(geometry); i++)
            colours[i] = {GeUInt8(colours[i].red / 3), GeUInt8(colours[i].green / 3), GeUInt8(colours[i].blue / 3),
                          colours[i].alpha};
        GpGeometryUnlock(geometry);
        // The plain material reflects less: the shader rescales the lights.
        const GpSurfaceProperties dull = {0.6f, 0.0f, 0.7f};
        for (GeInt32 i = 0; i < GpGeometryGetNumMaterials(geometry); i++)
            if (!GpGeometryGetMaterial(geometry, i)->texture)
                GpMaterialSetSurfaceProperties(GpGeometryGetMaterial(geometry, i), &dull);
        // Returning NULL stops after the first atomic. Because the geometry is shared, a second
        // call would divide the colours by 3 again.
        return NULL; // both atomics share the geometry
    }

    // The lit, tinted box with dimmed prelit colours, in the world.
    GpClump *AddDimBox()
    {
        // The lit and material-tint flags make the box use both the lights and its material
        // colours, on top of the dimmed prelit colours.
        GpClump *clump = BuildBoxClump(BOXFLAGS | gpGEOMETRYLIT | gpGEOMETRYMATERIALTINT);
        GpClumpForAllAtomics(clump, DimPrelitColours, NULL);
        GpWorldAddClump(world, clump);
        return clump;
    }

    // Fog off, the box and the shader pipeline gone; no report on the way.
    void RemoveBox(GpClump *clump, GxPipeline *shaderPipeline)
    {
        // Fog is switched off before the box goes, so later draws in the fixture start without it.
        SetFog(FALSE);
        GpWorldRemoveClump(world, clump);
        GpClumpDestroy(clump);
        _gxPipelineDestroy(shaderPipeline);
        // Any captured report, not only an assertion, fails the test.
        for (const CapturedReport &r : reports.All())
            ADD_FAILURE() << r.text;
    }

    GpWorld *world = nullptr;
    std::vector<GpLight *> lights;
};

TEST_P(VertexShaderEquivalenceTest, ShaderNodeBodiesDrawWhatTheFixedFunctionNodeDraws)
{
    GxPipeline *shaderPipeline = CreateVertexShaderAtomicPipeline();
    ASSERT_NE(shaderPipeline, nullptr);
    GpClump *clump = AddDimBox();
    SetFog(TRUE);

    DrawFrame(clump);
    const Frame fixedFunction = Presented();
    GpClumpForAllAtomics(clump, SetAtomicPipeline, shaderPipeline);
    // Clearing the log makes the counts below cover only the shaded frame.
    LogClear();
    DrawFrame(clump);
    const Frame shaded = Presented();
    EXPECT_GT(LogCount("SetVertexShader(obj)"), 0);
    // Exactly one shader is created for the frame, although the box has more than one atomic.
    EXPECT_EQ(LogCount("CreateVertexShader"), 1);

    const Difference difference = compareFrames(fixedFunction, shaded);
    // The frames may differ by half a level on average and by at most 8 at any pixel.
    EXPECT_LE(difference.mean, 0.5) << GetParam().name;
    EXPECT_LE(difference.largest, 8) << GetParam().name;
    expectMatchesReference(shaded, "world_vs_equivalence");

    // Back on the fixed-function pipeline nothing of the shader path stays bound.
    GpClumpForAllAtomics(clump, SetAtomicPipeline, NULL);
    DrawFrame(clump);
    // A largest difference of 0 demands the very same picture as the first fixed-function frame.
    // Any state left bound from the shader draw would break that.
    EXPECT_EQ(compareFrames(fixedFunction, Presented()).largest, 0);
    RemoveBox(clump, shaderPipeline);
}

// The shader's exponential fog, 1 / 2^(d x density x log2 e), is the
// fixed-function e^-(d x density) on every version's expp.
TEST_P(VertexShaderEquivalenceTest, ExponentialFogThroughTheShaderBodiesIsTheFixedFunctionFog)
{
    GxPipeline *shaderPipeline = CreateVertexShaderAtomicPipeline();
    ASSERT_NE(shaderPipeline, nullptr);
    GpClump *clump = AddDimBox();
    DrawFrame(clump);
    // A frame without fog, kept to prove below that the exponential fog visibly changes the
    // picture. Otherwise two fogless frames could pass the equivalence trivially.
    const Frame clear = Presented();
    SetFog(TRUE, 2);

    DrawFrame(clump);
    const Frame fixedFunction = Presented();
    GpClumpForAllAtomics(clump, SetAtomicPipeline, shaderPipeline);
    DrawFrame(clump);
    const Frame shaded = Presented();
    EXPECT_GT(compareFrames(clear, fixedFunction).mean, 4.0) << "the fog shows";
    const Difference difference = compareFrames(fixedFunction, shaded);
    EXPECT_LE(difference.mean, 0.5) << GetParam().name;
    EXPECT_LE(difference.largest, 8) << GetParam().name;

    // The atomics go back to the fixed-function path before the shader pipeline is destroyed in
    // RemoveBox.
    GpClumpForAllAtomics(clump, SetAtomicPipeline, NULL);
    RemoveBox(clump, shaderPipeline);
}

INSTANTIATE_TEST_SUITE_P(Profiles, VertexShaderEquivalenceTest, ::testing::ValuesIn(Profiles), ProfileName);

class VertexShaderLevelEquivalenceTest : public LevelD3D9Test, public ::testing::WithParamInterface<Profile>
{
protected:
    void ConfigureDevice() override { ConfigureProfile(GetParam()); }
};

TEST_P(VertexShaderLevelEquivalenceTest, ALevelWithTiedClumpsLooksTheSameThroughTheShaderBodies)
{
    // BuildTiedLevel creates world, bigBox and pair, the clumps tied to the level's sectors.
    ASSERT_NE(BuildTiedLevel(), nullptr);
    GpLight *ambient = GpLightCreate(gpLIGHTAMBIENT);
    const GeRGBAReal grey = {0.3f, 0.3f, 0.3f, 1};
    GpLightSetColor(ambient, &grey);
    GpWorldAddLight(world, ambient);
    DrawInFrustum(world);
    const Frame fixedFunction = Presented();

    GxPipeline *sectorPipeline = CreateVertexShaderSectorPipeline();
    GxPipeline *atomicPipeline = CreateVertexShaderAtomicPipeline();
    ASSERT_NE(sectorPipeline, nullptr);
    ASSERT_NE(atomicPipeline, nullptr);
    // The sector pipeline becomes the world-wide default for sectors. The clumps' atomics are
    // switched one by one.
    GpWorldSetDefaultSectorPipeline(sectorPipeline);
    for (GpClump *clump : {bigBox, pair})
        GpClumpForAllAtomics(clump, SetAtomicPipeline, atomicPipeline);
    LogClear();
    DrawInFrustum(world);
    const Frame shaded = Presented();
    EXPECT_GT(LogCount("SetVertexShader(obj)"), 0);
    const Difference difference = compareFrames(fixedFunction, shaded);
    EXPECT_LE(difference.mean, 0.5);
    EXPECT_LE(difference.largest, 8);

    // The default is reset to NULL before the sector pipeline is destroyed, so no sector is left
    // pointing at it.
    GpWorldSetDefaultSectorPipeline(NULL);
    for (GpClump *clump : {bigBox, pair})
        GpClumpForAllAtomics(clump, SetAtomicPipeline, NULL);
    GpWorldRemoveLight(world, ambient);
    GpLightDestroy(ambient);
    DestroyTiedLevel();
    _gxPipelineDestroy(sectorPipeline);
    _gxPipelineDestroy(atomicPipeline);
    // Unlike RemoveBox, only assertion reports fail this test.
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

INSTANTIATE_TEST_SUITE_P(Profiles, VertexShaderLevelEquivalenceTest, ::testing::ValuesIn(Profiles), ProfileName);
// A vs_2_0 device with 40 registers: sectors lit by 15 directional lights
// are reported under the sector body's name, once while no other sector
// comes between.
class VertexShaderSectorBudgetTest : public LevelD3D9Test
{
protected:
    // A version 2.0 device with only 40 constant registers. Fifteen directional lights do not fit
    // that budget.
    void ConfigureDevice() override
    {
        D3D9TestCaps()->VertexShaderVersion = D3DVS_VERSION(2, 0);
        D3D9TestCaps()->MaxVertexShaderConst = 40;
    }
};

TEST_F(VertexShaderSectorBudgetTest, SectorsWithTooManyLightsAreReportedUnderTheSectorBody)
{
    LevelLayout layout;
    // One column and one row give a level with a single sector.
    layout.columns = 1;
    layout.rows = 1;
    layout.sectorSize = 4.0f;
    world = ReadLevel(BuildLevel(layout));
    ASSERT_NE(world, nullptr);
    PlaceCamera(world, 6.0f, 9.0f, 35.0f);
    std::vector<GpLight *> lights;
    for (int i = 0; i < 15; i++)
    {
        lights.push_back(GpLightCreate(gpLIGHTDIRECTIONAL));
        // Each light gets an identity frame. Its frame is fetched back and destroyed with it at
        // the end.
        GpLightSetFrame(lights.back(), GeFrameCreate());
        GpWorldAddLight(world, lights.back());
    }
    GxPipeline *sectorPipeline = CreateVertexShaderSectorPipeline();
    GpWorldSetDefaultSectorPipeline(sectorPipeline);
    LogClear();
    // The sector is drawn twice. The report must appear once in all, since no other sector comes
    // between the two draws.
    DrawAllSectors(world);
    DrawAllSectors(world);
    int reported = 0;
    for (const CapturedReport &r : reports.All())
        reported += r.function == "_gxD3D9VertexShaderWorldSectorAllInOneNode" &&
                    r.message.find("Directional lights: 15\n") != std::string::npos;
    EXPECT_EQ(reported, 1);
    // Each of the two draws uploads 29 registers starting at register 0.
    EXPECT_EQ(LogCount("SetVertexShaderConstantF(0, obj, 29)"), 2);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());

    GpWorldSetDefaultSectorPipeline(NULL);
    _gxPipelineDestroy(sectorPipeline);
    for (GpLight *light : lights)
    {
        GeFrame *frame = GpLightGetFrame(light);
        GpWorldRemoveLight(world, light);
        GpLightDestroy(light);
        GeFrameDestroy(frame);
    }
    GpWorldRemoveCamera(world, camera);
    // The fixture's cameraWorld and world are cleared once the camera is removed and the world
    // destroyed.
    cameraWorld = nullptr;
    GpWorldDestroy(world);
    world = nullptr;
}
} // namespace
