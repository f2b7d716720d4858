// matfxdraw_test.cpp - the effect pipeline's fixed-function paths on the
// software device: dual-texture blend pairs in one pass and in two give one
// picture, environment maps (sphere and cube) against their pictures, the
// one-time validations, the states each path leaves as it found them, and
// the black path that sets nothing but its shaders.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9raster.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "levelbuilder/levelbuilder.h"
#include "matfxdraw.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "plugin/ptank/gpptank.h"
#include "support/streamtest.h"
#include "world/babinwor.h"
#include "world/baworld.h"
#include "world/baworobj.h"

namespace
{
// Every engine blend pair that the dual path knows, as (source, destination).
const GeInt32 pairs[6][2] = {{9, 1}, {5, 6}, {9, 3}, {2, 2}, {1, 5}, {1, 3}};

class MatFXDualTest : public MatFXDrawTest
{
protected:
    // Six panels, one per blend pair, over a checker base.
    void BuildPairs()
    {
        GeTexture *base = MakeTestTexture(dictionary, "base", 8, 8, [](GeInt32 x, GeInt32 y) {
            return ((x / 2 + y / 2) & 1) ? 0xFFFFFFFFu : 0xFFC08040u;
        });
        GeTexture *dual = MakeTestTexture(dictionary, "dual", 8, 8, [](GeInt32 x, GeInt32 y) {
            return (GeUInt32)(x * 32 + 16) << 24 | ((y & 2) ? 0x2060E0u : 0xE0E020u);
        });
        for (int p = 0; p < 6; p++)
        {
            GpMaterial *material = GpMaterialCreate();
            GpMaterialSetTexture(material, base);
            GpMatFXMaterialSetEffects(material, gpMATFXEFFECTDUAL);
            GpMatFXMaterialSetupDualTexture(material, dual, pairs[p][0], pairs[p][1]);
            GpGeometry *panel = BuildPanel(material);
            GpMaterialDestroy(material);
            Place(panel, {(p % 3 - 1) * 1.6f, (p < 3 ? 0.8f : -0.8f), 5.0f});
            GpGeometryDestroy(panel);
        }
    }
};

class MatFXDualOneTextureTest : public MatFXDualTest
{
protected:
    void ConfigureDevice() override { D3D9TestCaps()->MaxSimultaneousTextures = 1; }
};

TEST_F(MatFXDualTest, EachBlendPairDrawsInOnePass)
{
    BuildPairs();
    LogClear();
    DrawFrame();
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 6);
    EXPECT_EQ(LogCount("ValidateDevice("), 1);
    expectMatchesReference(Presented(), "matfx_dual_pairs");
}

TEST_F(MatFXDualOneTextureTest, EachBlendPairDrawsTheSamePictureInTwoPasses)
{
    BuildPairs();
    LogClear();
    DrawFrame();
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 12);
    EXPECT_EQ(LogCount("ValidateDevice("), 0);
    expectMatchesReference(Presented(), "matfx_dual_pairs");
}

// A doubled multiply that the device refuses to validate is drawn in two
// passes, and so are later ones, without asking again.
TEST_F(MatFXDualTest, AFailedValidationSwitchesTheDoubledMultiplyToTwoPasses)
{
    D3D9TestSetValidate(D3D9_TEST_VALIDATE_FAIL);
    BuildPairs();
    LogClear();
    DrawFrame();
    DrawFrame();
    EXPECT_EQ(LogCount("ValidateDevice("), 1);
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 14);
    EXPECT_FALSE(_gpMatFXD3D9Caps.modulate2x);
    expectMatchesReference(Presented(), "matfx_dual_pairs");
}

class MatFXEnvTest : public MatFXDrawTest
{
protected:
    // A sphere with a grey checker base, prelit grey, under an environment
    // map with the coefficient.
    GpGeometry *EnvSphere(GeTexture *env, GeReal coefficient)
    {
        GeTexture *base = GeTexDictionaryFindNamedTexture(dictionary, "grey");
        if (!base)
            base = MakeTestTexture(dictionary, "grey", 8, 8, [](GeInt32 x, GeInt32 y) {
                return ((x + y) & 1) ? 0xFF808080u : 0xFF606060u;
            }, geRASTERFORMAT888);
        GpMaterial *material = GpMaterialCreate();
        GpMaterialSetTexture(material, base);
        GpMatFXMaterialSetEffects(material, gpMATFXEFFECTENVMAP);
        GpMatFXMaterialSetupEnvMap(material, env, nullptr, FALSE, coefficient);
        GpGeometry *sphere = BuildSphere(material, {160, 160, 160, 255});
        GpMaterialDestroy(material);
        return sphere;
    }
    // A sphere map: a bright spot up and left over blue, fading to black.
    GeTexture *SphereMap()
    {
        return MakeTestTexture(dictionary, "spheremap", 32, 32, [](GeInt32 x, GeInt32 y) {
            const int d = (x - 11) * (x - 11) + (y - 11) * (y - 11);
            const GeUInt32 spot = d < 40 ? 255u : 0u;
            return 0xFF000000u | spot << 16 | spot << 8 | (GeUInt32)(y * 6);
        }, geRASTERFORMAT888);
    }
};

TEST_F(MatFXEnvTest, SphereMappedObjectsAddTheirMapByTheCoefficient)
{
    GeTexture *map = SphereMap();
    for (int i = 0; i < 2; i++)
    {
        GpGeometry *sphere = EnvSphere(map, i ? 0.25f : 1.0f);
        Place(sphere, {i ? 1.1f : -1.1f, 0.0f, 5.0f});
        GpGeometryDestroy(sphere);
    }
    LogClear();
    DrawFrame();
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 2);
    // The texture factor 0x40404040, as the log writes it.
    EXPECT_GE(LogCount("SetRenderState(60, 1077952576)"), 1);
    EXPECT_EQ(LogCount("ValidateDevice("), 1);
    EXPECT_TRUE(_gpMatFXD3D9Caps.envAddValidated);
    expectMatchesReference(Presented(), "matfx_env_sphere");
}

TEST_F(MatFXEnvTest, ACubeMappedObjectReflectsTheFaceItLooksAt)
{
    GeRaster *raster = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERDONTALLOCATE);
    ASSERT_NE(raster, nullptr);
    ASSERT_TRUE(_geD3D9CubeRasterCreate(raster, D3DFMT_X8R8G8B8, 1));
    const GeUInt32 faces[6] = {0xFFE04040u, 0xFF40E040u, 0xFF4040E0u,
                               0xFFE0E040u, 0xFF40E0E0u, 0xFFE040E0u};
    for (GeUInt32 face = 0; face < 6; face++)
    {
        _geD3D9CubeRasterSelectFace(raster, face);
        GeUInt8 *pixels = GeRasterLock(raster, 0, geRASTERLOCKWRITE);
        ASSERT_NE(pixels, nullptr);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ((GeUInt32 *)(pixels + y * GeRasterGetStride(raster)))[x] =
                    ((x / 4 + y / 4) & 1) ? faces[face] : 0xFF202020u;
        GeRasterUnlock(raster);
    }
    GeTexture *cube = GeTextureCreate(raster);
    GeTextureSetName(cube, "cube");
    GeTexDictionaryAddTexture(dictionary, cube);
    GpGeometry *sphere = EnvSphere(cube, 1.0f);
    Place(sphere, {0.0f, 0.0f, 4.0f});
    GpGeometryDestroy(sphere);
    LogClear();
    DrawFrame();
    EXPECT_GE(LogCount("SetTextureStageState(1, 11, 196608)"), 1);
    expectMatchesReference(Presented(), "matfx_env_cube");
}

// The states a path may touch, read back from the driver's caches.
std::map<std::string, GeUInt32> SavedStates()
{
    std::map<std::string, GeUInt32> states;
    const struct
    {
        const char *name;
        GeUInt32 state;
    } renderStates[] = {{"zwrite", D3DRS_ZWRITEENABLE}, {"fogcolor", D3DRS_FOGCOLOR},
                        {"lighting", D3DRS_LIGHTING},   {"alphatest", D3DRS_ALPHATESTENABLE},
                        {"fog", D3DRS_FOGENABLE}};
    for (const auto &r : renderStates)
    {
        DWORD value = 0;
        GeD3D9GetRenderState(r.state, &value);
        states[r.name] = value;
    }
    for (GeRenderState state : {geRENDERSTATESRCBLEND, geRENDERSTATEDESTBLEND})
    {
        void *value = nullptr;
        GeRenderStateGet(state, &value);
        states["blend" + std::to_string(state)] = (GeUInt32)(GeUIntPtr)value;
    }
    for (GeUInt32 stage = 1; stage <= 2; stage++)
        for (GeUInt32 op : {D3DTSS_COLOROP, D3DTSS_ALPHAOP})
        {
            DWORD value = 0;
            GeD3D9GetTextureStageState(stage, op, &value);
            states["stage" + std::to_string(stage) + "op" + std::to_string(op)] = value;
        }
    return states;
}

// For opaque meshes, with fog and alpha testing on: the two-pass dual blend
// and the environment pass leave every state they change as it was.
TEST_F(MatFXDualOneTextureTest, ThePassesRestoreTheStatesTheyChange)
{
    BuildPairs();
    GeTexture *map = MakeTestTexture(dictionary, "map", 4, 4, [](GeInt32, GeInt32) { return 0xFF808080u; });
    GpMaterial *material = GpMaterialCreate();
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTENVMAP);
    GpMatFXMaterialSetupEnvMap(material, map, nullptr, FALSE, 0.5f);
    GpGeometry *sphere = BuildSphere(material, {100, 100, 100, 255});
    GpMaterialDestroy(material);
    Place(sphere, {0.0f, 0.0f, 8.0f});
    GpGeometryDestroy(sphere);

    Begin();
    GeD3D9SetRenderState(D3DRS_FOGENABLE, TRUE);
    GeD3D9SetRenderState(D3DRS_FOGCOLOR, 0xFF102030u);
    GeD3D9SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    GeRenderStateSet(geRENDERSTATESRCBLEND, (void *)(GeUIntPtr)2);
    GeRenderStateSet(geRENDERSTATEDESTBLEND, (void *)(GeUIntPtr)1);
    const std::map<std::string, GeUInt32> before = SavedStates();
    EXPECT_EQ(GpClumpRender(clump), clump);
    EXPECT_EQ(SavedStates(), before);
    Show();
}
} // namespace

namespace
{
// Coefficients become c with their low 8 bits kept; NaN and values beyond
// any integer give 0, which draws the default path.
TEST_F(MatFXEnvTest, CoefficientsFromFilesNeverOverflowTheirConversion)
{
    struct Case
    {
        GeReal coefficient;
        int draws;
        const char *factor; // the texture factor the path sets, or nullptr
    };
    const Case cases[] = {
        {std::nanf(""), 1, nullptr},
        {1e30f, 1, nullptr},
        {0.001f, 1, nullptr},
        {2.0f, 1, "SetRenderState(60, 4278124286)"}, // 510: 0xFEFEFEFE
    };
    GeTexture *map = SphereMap();
    for (const Case &c : cases)
    {
        GpGeometry *sphere = EnvSphere(map, c.coefficient);
        Place(sphere, {0.0f, 0.0f, 5.0f});
        GpGeometryDestroy(sphere);
        LogClear();
        DrawFrame();
        EXPECT_EQ(LogCount("DrawIndexedPrimitive("), c.draws) << c.coefficient;
        if (c.factor)
            EXPECT_GE(LogCount(c.factor), 1) << c.coefficient;
        else
            EXPECT_EQ(LogCount("SetTexture(1, obj)"), 0) << c.coefficient;
        GpClumpDestroy(clump);
        clump = GpClumpCreate();
        GpClumpSetFrame(clump, GeFrameCreate());
    }
}

class MatFXPixelShaderDeviceTest : public MatFXDrawTest
{
protected:
    void ConfigureDevice() override { D3D9TestSetProfile(D3D9_TEST_PROFILE_PS11); }
    void RegisterPlugins() override
    {
        MatFXDrawTest::RegisterPlugins();
        ASSERT_TRUE(GpPTankPluginAttach());
    }
};

class MatFXPixelShadersRefusedTest : public MatFXPixelShaderDeviceTest
{
protected:
    void ConfigureDevice() override
    {
        MatFXPixelShaderDeviceTest::ConfigureDevice();
        D3D9TestFailCall("CreatePixelShader", D3DERR_INVALIDCALL, 0, -1);
    }
};

int StartMessages(const std::vector<CapturedReport> &reports, const std::string &message)
{
    int count = 0;
    for (const CapturedReport &report : reports)
        count += report.message == message;
    return count;
}

// A device with pixel shaders 1.1 gets the six programs, said once; the
// engine starts and stops with both plugins.
TEST_F(MatFXPixelShaderDeviceTest, TheEngineStartsWithBothPluginsAndUsesPixelShaders)
{
    EXPECT_EQ(StartMessages(startReports, "Device supports pixel shaders and using them."), 1);
    EXPECT_TRUE(_gpMatFXD3D9Caps.usePixelShaders);
    EXPECT_NE(_gpMatFXPixelShaders.BumpEnvMapNoAlphaPixelShader, nullptr);
}

// Shaders that cannot be made leave the fixed-function paths, said once.
TEST_F(MatFXPixelShadersRefusedTest, RefusedShadersLeaveFixedFunction)
{
    EXPECT_EQ(StartMessages(startReports, "Device doesn't support pixel shaders, using fixed function pipeline."), 1);
    EXPECT_EQ(_gpMatFXPixelShaders.BumpMapPixelShader, nullptr);
}

} // namespace

namespace
{
GpWorldSector *RenderSector(GpWorldSector *sector, void *)
{
    GpWorldSectorRender(sector);
    return sector;
}

GpWorldSector *EnableSector(GpWorldSector *sector, void *)
{
    GpMatFXWorldSectorEnableEffects(sector);
    return sector;
}

// A level's sectors with effects draw their environment-mapped material
// through the effect sector pipeline.
TEST_F(MatFXEnvTest, SectorsWithEffectsDrawTheirEnvironmentMap)
{
    LevelLayout layout;
    layout.columns = 2;
    layout.rows = 1;
    layout.sectorSize = 4.0f;
    layout.overlap = 0.25f;
    layout.texture = MakeTestTexture(dictionary, "ground", 8, 8, [](GeInt32 x, GeInt32 y) {
        return ((x / 2 + y / 2) & 1) ? 0xFF808080u : 0xFF505050u;
    }, geRASTERFORMAT888);
    const Bytes level = BuildLevel(layout);
    MemoryReader reader(level);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr));
    GpWorld *world = GpWorldStreamRead(reader.stream());
    ASSERT_NE(world, nullptr);
    GeTexture *map = SphereMap();
    for (GeInt32 i = 0; i < GpWorldGetNumMaterials(world); i++)
    {
        GpMaterial *material = GpWorldGetMaterial(world, i);
        GpMatFXMaterialSetEffects(material, gpMATFXEFFECTENVMAP);
        GpMatFXMaterialSetupEnvMap(material, map, nullptr, FALSE, 1.0f);
    }
    const GeV3d xAxis = {1.0f, 0.0f, 0.0f}, position = {0.0f, 3.0f, -4.0f};
    GeFrameRotate(frame, &xAxis, 35.0f, geCOMBINEREPLACE);
    GeFrameTranslate(frame, &position, geCOMBINEPOSTCONCAT);
    GpWorldAddCamera(world, camera);

    Begin();
    GpWorldForAllWorldSectors(world, RenderSector, NULL);
    Show();
    const Frame plain = Presented();
    GpWorldForAllWorldSectors(world, EnableSector, NULL);
    LogClear();
    Begin();
    GpWorldForAllWorldSectors(world, RenderSector, NULL);
    Show();
    const Frame effects = Presented();
    EXPECT_GE(LogCount("SetTexture(1, obj)"), 1);
    EXPECT_GT(compareFrames(plain, effects).mean, 1.0);
    GpWorldRemoveCamera(world, camera);
    GpWorldDestroy(world);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}
} // namespace

namespace
{
// A texture-coordinate transform becomes stage 0's texture matrix for the
// draw and is switched off after it; an identity matrix sets nothing.
TEST_F(MatFXDualTest, TextureTransformsMoveTheBaseCoordinates)
{
    GeTexture *base = MakeTestTexture(dictionary, "base", 8, 8, [](GeInt32, GeInt32) { return 0xFFFFFFFFu; });
    GeMatrix shift, identity;
    GeMatrixSetIdentity(&identity);
    GeMatrixSetIdentity(&shift);
    shift.pos = {0.5f, 0.25f, 0.0f};
    GeMatrixUpdate(&shift);
    for (GeMatrix *matrix : {&shift, &identity})
    {
        GpMaterial *material = GpMaterialCreate();
        GpMaterialSetTexture(material, base);
        GpMatFXMaterialSetEffects(material, gpMATFXEFFECTUVTRANSFORM);
        GpMatFXMaterialSetUVTransformMatrices(material, matrix, nullptr);
        GpGeometry *panel = BuildPanel(material);
        GpMaterialDestroy(material);
        Place(panel, {0.0f, 0.0f, 5.0f});
        GpGeometryDestroy(panel);
        LogClear();
        DrawFrame();
        // The draw sees two transformed coordinates; the switch-off after
        // it waits in the driver's cache for the next draw.
        DWORD after = 0xFFFFFFFFu;
        GeD3D9GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &after);
        EXPECT_EQ(after, (DWORD)D3DTTFF_DISABLE);
        const size_t expected = matrix == &shift ? 1u : 0u;
        EXPECT_EQ(Calls("SetTransform(16, obj)").size(), expected);
        EXPECT_EQ(Calls("SetTextureStageState(0, 24, 2)").size(), expected);
        GpClumpDestroy(clump);
        clump = GpClumpCreate();
        GpClumpSetFrame(clump, GeFrameCreate());
    }
}
} // namespace

namespace
{
using MatFXBlackTest = MatFXDrawTest;

// The black path draws the mesh and sets nothing but its shaders: the
// render callback sets the black stage before it.
TEST_F(MatFXBlackTest, RenderBlackDrawsTheMeshWithItsShadersAlone)
{
    GpMaterial *material = GpMaterialCreate();
    GpGeometry *panel = BuildPanel(material);
    GpMaterialDestroy(material);
    Place(panel, {0.0f, 0.0f, 5.0f});
    DrawFrame();
    ASSERT_NE(panel->repEntry, nullptr);
    const GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(panel->repEntry);
    ASSERT_EQ(header->numMeshes, 1u);

    Begin();
    LogClear();
    _gpMatFXD3D9AtomicMatFXRenderBlack(header, GxD3D9ResEntryHeaderGetMeshes(
                                                   (GxD3D9ResEntryHeader *)header));
    EXPECT_EQ(LogCount(header->indexBuffer ? "DrawIndexedPrimitive(" : "DrawPrimitive("), 1);
    EXPECT_EQ(LogCount("SetTexture("), 0);
    EXPECT_EQ(LogCount("SetTextureStageState("), 0);
    EXPECT_EQ(LogCount("SetRenderState("), 0);
    Show();
    GpGeometryDestroy(panel);
}
} // namespace
