// The vertex-shader callbacks and constant uploads: lights gathered into the
// register layout (point groups, spot cones, radius-0 lights left out),
// unlit and prelit ambient registers, the descriptor the begin callback
// fills, and the fog, texture-matrix, morph, material and light-colour
// registers as the device receives them.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "levelbuilder/levelbuilder.h"
#include "support/streamtest.h"
#include "support/worldlights.h"
#include "world/babinwor.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderconstants.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"
#include "worldd3d9fixture.h"

namespace
{
struct Register
{
    float x, y, z, w;
};

class VertexShaderConstantsTest : public WorldD3D9Test
{
protected:
    // Fog parameters are uploaded only without W-based fog.
    void ConfigureDevice() override { D3D9TestCaps()->RasterCaps &= ~(DWORD)D3DPRASTERCAPS_WFOG; }

    // Builds a world with one lit atomic: three vertices with normals, a bounding sphere of radius
    // 1 at the origin, and its own frame at the origin.
    void SetUp() override
    {
        WorldD3D9Test::SetUp();
        // If the base setup failed or skipped, world stays null and TearDown skips the scene
        // cleanup.
        if (HasFatalFailure() || IsSkipped())
            return;
        const GeBBox bounds = {{20, 20, 20}, {-20, -20, -20}};
        world = GpWorldCreate(&bounds);
        geometry = GpGeometryCreate(3, 1, gpGEOMETRYLIT | gpGEOMETRYVERTEXNORMALS);
        geometry->morphTargets[0].boundingSphere = {{0, 0, 0}, 1};
        atomic = GpAtomicCreate();
        atomicFrame = GeFrameCreate();
        GpAtomicSetFrame(atomic, atomicFrame);
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpWorldAddAtomic(world, atomic);
    }

    void TearDown() override
    {
        // The lights go before the atomic and the world. Spots removed from the world during a
        // test are still listed here.
        if (world)
        {
            for (GpLight *light : lights)
                DestroyLightAndFrame(light);
            GpWorldRemoveAtomic(world, atomic);
            GpAtomicDestroy(atomic);
            GeFrameDestroy(atomicFrame);
            GpGeometryDestroy(geometry);
            GpWorldDestroy(world);
        }
        WorldD3D9Test::TearDown();
    }

    // Each light gets its own frame translated to position. It is recorded in lights so TearDown
    // destroys both.
    GpLight *AddLight(GeInt32 kind, GeV3d position, GeReal radius, GeRGBAReal colour = {1, 1, 1, 1})
    {
        GpLight *light = GpLightCreate(kind);
        GeFrame *frame = GeFrameCreate();
        GeFrameTranslate(frame, &position, geCOMBINEREPLACE);
        GpLightSetFrame(light, frame);
        GpLightSetRadius(light, radius);
        GpLightSetColor(light, &colour);
        GpWorldAddLight(world, light);
        lights.push_back(light);
        return light;
    }

    // Runs the default lighting callback for the atomic; the number of
    // registers written from c4.
    int Gather(GpD3D9VertexShaderDesc *desc)
    {
        // Frames are synced so the LTMs are current. The current world is swapped in only for the
        // call, and type 1 marks the object as an atomic. The float distance divided by 4 gives
        // registers, for example 15 for ambient, a directional light and two point groups.
        _geFrameSyncDirty();
        GpWorld *previous = GESRCGLOBAL(currentWorld);
        GESRCGLOBAL(currentWorld) = world;
        _geD3D9VSSetActiveWorldMatrix(GeFrameGetLTM(atomicFrame));
        const GeReal *end = _gxD3D9VertexShaderDefaultLightingCallBack(atomic, 1, &constants[4].x, desc);
        GESRCGLOBAL(currentWorld) = previous;
        return int((end - &constants[4].x) / 4);
    }

    // Reads back what an upload actually wrote to the device.
    static Register DeviceRegister(UINT index)
    {
        Register r;
        _GeD3DDevice->GetVertexShaderConstantF(index, &r.x, 1);
        return r;
    }

    GpWorld *world = nullptr;
    GpGeometry *geometry = nullptr;
    GpAtomic *atomic = nullptr;
    GeFrame *atomicFrame = nullptr;
    std::vector<GpLight *> lights;
    // 160 zeroed registers; the callbacks write from index 4.
    Register constants[160] = {};
};

void ExpectRegister(const Register &r, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.z, z);
    EXPECT_FLOAT_EQ(r.w, w);
}

TEST_F(VertexShaderConstantsTest, UnlitGeometryGetsOnlyItsAmbientRegister)
{
    // Starting from 0xFFF shows the callback clears the descriptor. Without the lit flag only the
    // ambient register is written, black with w 1, while prelit colours give w 0.
    GpD3D9VertexShaderDesc desc = 0xFFF;
    geometry->flags = gpGEOMETRYVERTEXNORMALS;
    AddLight(gpLIGHTDIRECTIONAL, {0, 0, 0}, 0);
    EXPECT_EQ(Gather(&desc), 1);
    ExpectRegister(constants[4], 0, 0, 0, 1);
    EXPECT_EQ(desc, 0u);
    geometry->flags = gpGEOMETRYPRELITCOLOURS;
    EXPECT_EQ(Gather(&desc), 1);
    ExpectRegister(constants[4], 0, 0, 0, 0);
}

TEST_F(VertexShaderConstantsTest, AmbientLightsSumAndWithoutNormalsNothingElseCounts)
{
    // Both ambient colours are summed: 0.25+0.25, 0.5+0.25 and 0.125+0.25 give 0.5, 0.75, 0.375.
    AddLight(gpLIGHTAMBIENT, {0, 0, 0}, 0, {0.25f, 0.5f, 0.125f, 1});
    AddLight(gpLIGHTAMBIENT, {0, 0, 0}, 0, {0.25f, 0.25f, 0.25f, 1});
    AddLight(gpLIGHTDIRECTIONAL, {0, 0, 0}, 0);
    AddLight(gpLIGHTPOINT, {0, 0, 2}, 5);
    // Lit but without normals, only the ambient register is written and the light counter does not
    // advance.
    geometry->flags = gpGEOMETRYLIT;
    const GeUInt16 lightFrame = GESRCGLOBAL(lightCounter);
    GpD3D9VertexShaderDesc desc = 0;
    EXPECT_EQ(Gather(&desc), 1);
    ExpectRegister(constants[4], 0.5f, 0.75f, 0.375f, 1);
    EXPECT_EQ(GESRCGLOBAL(lightCounter), lightFrame);
}

TEST_F(VertexShaderConstantsTest, FivePointLightsFormTwoGroupsAfterTheDirectionalLight)
{
    // 15 registers: 1 ambient, 2 directional, a group of a radii register plus four
    // position/colour pairs (9), then a group of radii plus one pair (3).
    AddLight(gpLIGHTDIRECTIONAL, {0, 0, 0}, 0, {0.5f, 0.5f, 0.5f, 1});
    // Lights of radius 0 light nothing; one out of reach is left out too.
    AddLight(gpLIGHTPOINT, {0, 0, 0.5f}, 0);
    AddLight(gpLIGHTPOINT, {0, 9, 0}, 2);
    // The lights are added from 5 down to 1, so the check below matches each light by its position
    // instead of by slot.
    for (int i = 5; i >= 1; i--)
        AddLight(gpLIGHTPOINT, {GeReal(i), 0, 0}, GeReal(i), {0.1f * i, 0, 0, 1});
    GpD3D9VertexShaderDesc desc = 0;
    EXPECT_EQ(Gather(&desc), 15);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numDirectionalLights), 1u);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numPointLights), 5u);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numSpotLights), 0u);
    // Directional light: the frame's at axis, then its colour.
    ExpectRegister(constants[5], 0, 0, 1, 0);
    ExpectRegister(constants[6], 0.5f, 0.5f, 0.5f, 0);
    // First group: radii at 7, lights at 8 .. 15; second group: radii at 16,
    // its light at 17 and 18. Light i sits at (i, 0, 0) with radius i.
    int seen = 0;
    // The lane of the radii register holds 1 / radius. Light i sits at x = i, so the position
    // identifies it.
    auto check = [&](const Register &radii, int lane, const Register &position, const Register &colour) {
        const int i = int(position.x);
        EXPECT_FLOAT_EQ((&radii.x)[lane], 1.0f / GeReal(i));
        EXPECT_FLOAT_EQ(colour.x, 0.1f * GeReal(i));
        EXPECT_EQ(position.w, 0.0f);
        seen |= 1 << i;
    };
    for (int j = 0; j < 4; j++)
        check(constants[7], j, constants[8 + 2 * j], constants[9 + 2 * j]);
    check(constants[16], 0, constants[17], constants[18]);
    // 0x3E is bits 1..5, so each of the five lights appears exactly once.
    EXPECT_EQ(seen, 0x3E);
}

TEST_F(VertexShaderConstantsTest, SpotConesTakeTheirScaleAndOffset)
{
    // A cone of PI/3 and radius 4 gives 1/4 in c5, the position in c6, the direction in c7 and cos
    // 60° = 0.5 in c8.z. In both rows offset is -0.5 × scale, so a cosine of 0.5 maps to 0. The
    // soft cone's scale of 2 maps a cosine of 1 to 1.
    struct Case
    {
        GeInt32 kind;
        GeReal scale, offset;
    } cases[] = {{gpLIGHTSPOTSOFT, 2.0f, -1.0f}, {gpLIGHTSPOT, 999.99994f, -499.99997f}};
    for (const Case &c : cases)
    {
        GpLight *spot = AddLight(c.kind, {0, 0, -2}, 4);
        GpLightSetConeAngle(spot, GeReal(M_PI / 3));
        GpD3D9VertexShaderDesc desc = 0;
        EXPECT_EQ(Gather(&desc), 6);
        EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numSpotLights), 1u);
        EXPECT_FLOAT_EQ(constants[5].x, 0.25f);
        ExpectRegister(constants[6], 0, 0, -2, 0);
        ExpectRegister(constants[7], 0, 0, 1, 0);
        EXPECT_FLOAT_EQ(constants[8].x, c.scale);
        EXPECT_NEAR(constants[8].y, c.offset, 1e-4f);
        EXPECT_FLOAT_EQ(constants[8].z, 0.5f);
        // Removed so the next case starts with only its own spot; it stays in lights for TearDown.
        GpWorldRemoveLight(world, spot);
    }
}

TEST_F(VertexShaderConstantsTest, TheBeginCallbackDescribesTheAtomic)
{
    // All ones shows every field is overwritten. Prelit colours, material tint and normals set
    // their fields, and a scale of 1.1 asks for renormalised normals.
    GpD3D9VertexShaderDesc desc = 0xFFFFFFFF;
    geometry->flags |= gpGEOMETRYPRELITCOLOURS | gpGEOMETRYMATERIALTINT;
    // A frame scaled by 1.1 on each axis renormalises; by 1.04 it does not.
    const GeV3d big = {1.1f, 1.1f, 1.1f}, small = {1.04f, 1.04f, 1.04f};
    GeFrameScale(atomicFrame, &big, geCOMBINEREPLACE);
    GeD3D9SetRenderState(D3DRS_FOGENABLE, FALSE);
    _gxD3D9VertexShaderDefaultBeginCallBack(atomic, 1, &desc);
    GpD3D9VertexShaderDesc expected = 0;
    GpD3D9VSDescSet(&expected, GpD3D9VSField::prelit, 1);
    GpD3D9VSDescSet(&expected, GpD3D9VSField::normals, 1);
    GpD3D9VSDescSet(&expected, GpD3D9VSField::normalizeNormals, 1);
    GpD3D9VSDescSet(&expected, GpD3D9VSField::modulateMaterial, 1);
    EXPECT_EQ(desc, expected);
    GeFrameScale(atomicFrame, &small, geCOMBINEREPLACE);
    _gxD3D9VertexShaderDefaultBeginCallBack(atomic, 1, &desc);
    GpD3D9VSDescSet(&expected, GpD3D9VSField::normalizeNormals, 0);
    EXPECT_EQ(desc, expected);

    // Fog comes from the cached fog switch and the engine's fog type.
    GeCamera *previous = GESRCGLOBAL(curCamera);
    GESRCGLOBAL(curCamera) = camera;
    GeRenderStateSet(geRENDERSTATEFOGTYPE, (void *)(GeUIntPtr)2);
    GESRCGLOBAL(curCamera) = previous;
    _gxD3D9VertexShaderDefaultBeginCallBack(atomic, 1, &desc);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::fogMode), 0u);
    GeD3D9SetRenderState(D3DRS_FOGENABLE, TRUE);
    _gxD3D9VertexShaderDefaultBeginCallBack(atomic, 1, &desc);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::fogMode), 2u);
    GeD3D9SetRenderState(D3DRS_FOGENABLE, FALSE);
}

TEST_F(VertexShaderConstantsTest, UploadsReachTheirRegisters)
{
    // Offsets used: material colour at 10, fog at 11, UV matrix at 12 and 13, morph at 14; 0xFF
    // marks unused slots.
    GpD3D9VertexShaderDispatch dispatch = {10, 11, 12, 14, 0xFF, {0xFF, 0xFF, 0xFF}};
    GpD3D9VertexShaderDesc desc = 0;
    GpD3D9VSDescSet(&desc, GpD3D9VSField::fogMode, 1);
    GeCameraSetFarClipPlane(camera, 1000);
    GeCameraSetFogDistance(camera, 200);
    GeCamera *previous = GESRCGLOBAL(curCamera);
    GESRCGLOBAL(curCamera) = camera;
    _gpD3D9VertexShaderUpdateFogData(&desc, &dispatch);
    GESRCGLOBAL(curCamera) = previous;
    // With far 1000 and fog distance 200: -1/(1000-200) = -0.00125 and 1000/800 = 1.25.
    ExpectRegister(DeviceRegister(11), -0.00125f, 1.25f, 0, 1);

    GeMatrix uv = {};
    uv.right = {1, 0, 0};
    uv.up = {0, 1, 0};
    uv.at = {0, 0, 1};
    uv.pos = {0.5f, 0.25f, 0};
    _gpD3DVertexShaderSetUVAnimMatrix(&uv, &dispatch);
    // Each row holds an axis, with the translation's x or y in w.
    ExpectRegister(DeviceRegister(12), 1, 0, 0, 0.5f);
    ExpectRegister(DeviceRegister(13), 0, 1, 0, 0.25f);

    _gpD3D9VertexShaderUpdateMorphingCoef(0.25f, &dispatch);
    // A coefficient of 0.25 uploads 0.25 and 1 - 0.25 = 0.75, followed by 1.
    ExpectRegister(DeviceRegister(14), 0.25f, 0.75f, 1, 0);
    const GeRGBA colour = {255, 51, 0, 128};
    _gpD3D9VertexShaderUpdateMaterialColor(&colour, &dispatch);
    // Each byte is divided by 255: 51 gives 0.2, 128 gives 0.50196, and 255 gives 1 up to float
    // rounding.
    ExpectRegister(DeviceRegister(10), 1.0000001f, 0.2f, 0, 0.5019608f);
}

TEST_F(VertexShaderConstantsTest, LightColoursScaleInPlaceAndUploadToTheEndOfTheLights)
{
    AddLight(gpLIGHTAMBIENT, {0, 0, 0}, 0, {0.5f, 0.5f, 0.5f, 1});
    AddLight(gpLIGHTDIRECTIONAL, {0, 0, 0}, 0, {0.25f, 0.5f, 1, 1});
    GpLightSetConeAngle(AddLight(gpLIGHTSPOTSOFT, {0, 0, -2}, 4, {1, 1, 1, 1}), GeReal(M_PI / 3));
    GpD3D9VertexShaderDesc desc = 0;
    // 8 registers: ambient at c4, direction and colour at c5 and c6, then the spot's radius at c7,
    // position at c8, direction at c9, cone at c10 and colour at c11.
    ASSERT_EQ(Gather(&desc), 8);
    LogClear();
    _gpD3D9VertexShaderUpdateLightsColors(&constants[4].x, &desc, 0.5f, 2.0f);
    // All eight go up in one call from c4. Ambient is scaled by 0.5 (0.5 → 0.25, w stays 1) and
    // light colours by 2 ((0.25, 0.5, 1) → (0.5, 1, 2)).
    EXPECT_EQ(LogCount("SetVertexShaderConstantF(4, obj, 8)"), 1);
    ExpectRegister(DeviceRegister(4), 0.25f, 0.25f, 0.25f, 1);
    ExpectRegister(DeviceRegister(6), 0.5f, 1, 2, 0);
    ExpectRegister(DeviceRegister(11), 2, 2, 2, 0);
    // Radii, positions, directions and cones keep their values.
    EXPECT_FLOAT_EQ(DeviceRegister(7).x, 0.25f);
    EXPECT_FLOAT_EQ(DeviceRegister(10).x, 2.0f);
}
TEST_F(VertexShaderConstantsTest, EffectMatricesReachTheEffectBlock)
{
    // An identity view and no world: the matrices are the effect's own.
    _geD3D9ViewMatrix = D3DMATRIX{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    _geD3D9VSSetActiveWorldMatrix(NULL);
    const GpD3D9VertexShaderDispatch dispatch = {0xFF, 0xFF, 20, 0xFF, 0xFF, {0xFF, 0xFF, 0xFF}};
    GpD3D9VertexShaderDesc desc = 0;

    // Environment maps: x / 2 + 1/2 and -y / 2 + 1/2 of the normal.
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 2);
    _gpD3D9SkinVertexShaderSetEnvMatrix(NULL, &desc, &dispatch);
    ExpectRegister(DeviceRegister(20), 0.5f, 0, 0, 0.5f);
    ExpectRegister(DeviceRegister(21), 0, -0.5f, 0, 0.5f);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 3);
    _gpD3D9SkinVertexShaderSetEnvMatrix(NULL, &desc, &dispatch);
    // With effect 3, the first environment row lands two registers further on, at 22.
    ExpectRegister(DeviceRegister(22), 0.5f, 0, 0, 0.5f);

    // Reflection: the camera in the object's space, then the world's rows.
    GeCamera *previous = GESRCGLOBAL(curCamera);
    GESRCGLOBAL(curCamera) = camera;
    const GeV3d cameraPlace = {1, 2, 3};
    // The fixture's camera frame moves to (1, 2, 3). With no world transform, effect 10 writes
    // that position at c20 and the identity rows from c21.
    GeFrameTranslate(frame, &cameraPlace, geCOMBINEREPLACE);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 10);
    _gpD3D9SkinVertexShaderSetEnvMatrix(NULL, &desc, &dispatch);
    GESRCGLOBAL(curCamera) = previous;
    const Register position = DeviceRegister(20);
    EXPECT_FLOAT_EQ(position.x, 1);
    EXPECT_FLOAT_EQ(position.z, 3);
    ExpectRegister(DeviceRegister(21), 1, 0, 0, 0);
    ExpectRegister(DeviceRegister(23), 0, 0, 1, 0);

    // Bump: the inverse of the light's frame, scaled by the bump factor.
    GeFrame *lightFrame = GeFrameCreate();
    GeFrameTranslate(lightFrame, &cameraPlace, geCOMBINEREPLACE);
    // A light frame that is only translated has an identity rotation, so the rows are its diagonal
    // scaled by 0.5, with w 0.
    _gpD3D9VertexShaderSetBumpMatrix(lightFrame, 0.5f, &dispatch);
    ExpectRegister(DeviceRegister(20), 0.5f, 0, 0, 0);
    ExpectRegister(DeviceRegister(21), 0, 0.5f, 0, 0);
    GeFrameDestroy(lightFrame);
    EXPECT_TRUE(reports.All().empty());
}
TEST_F(VertexShaderConstantsTest, ASectorTakesItsTiedLightsWithoutADistanceTest)
{
    GpWorldSector *sector = nullptr;
    // Keeps the first sector visited and returns NULL there, while the later search returns s to
    // visit every sector.
    GpWorldForAllWorldSectors(
        world, [](GpWorldSector *s, void *data) { return *(GpWorldSector **)data = s, (GpWorldSector *)NULL; },
        &sector);
    ASSERT_NE(sector, nullptr);
    // 6 registers: ambient, 2 directional, and one point group of radii, position and colour. The
    // light at (15, 15, 15) is taken without a reach test, while the radius-0 light is left out.
    world->flags |= gpWORLDLIGHT;
    AddLight(gpLIGHTAMBIENT, {0, 0, 0}, 0, {0.25f, 0.25f, 0.25f, 1});
    AddLight(gpLIGHTDIRECTIONAL, {0, 0, 0}, 0);
    AddLight(gpLIGHTPOINT, {15, 15, 15}, 1);
    AddLight(gpLIGHTPOINT, {-15, 0, 0}, 0);
    _geFrameSyncDirty();
    GpWorld *previous = GESRCGLOBAL(currentWorld);
    GESRCGLOBAL(currentWorld) = world;
    // Sectors are gathered with no world matrix and type 0xFF.
    _geD3D9VSSetActiveWorldMatrix(NULL);
    GpD3D9VertexShaderDesc desc = 0;
    const GeReal *end = _gxD3D9VertexShaderDefaultLightingCallBack(sector, 0xFF, &constants[4].x, &desc);
    GESRCGLOBAL(currentWorld) = previous;
    EXPECT_EQ((end - &constants[4].x) / 4, 6);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numDirectionalLights), 1u);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numPointLights), 1u);
    ExpectRegister(constants[4], 0.25f, 0.25f, 0.25f, 1);
    ExpectRegister(constants[8], 15, 15, 15, 0);
    EXPECT_TRUE(reports.All().empty());
}
// In a level of 16 x 16 sectors of 100 units (x and z from -800 to 800), a
// point light at the corner whose box reaches 9 x 9 sectors keeps no tie per
// sector: the sectors its box reaches, and the atomics in them, are lit by
// it all the same, through the vertex shader's gathering and the fixed
// function's atomic lighting; a sector out of its reach is not.
TEST_F(VertexShaderConstantsTest, AWideLightLightsTheSectorsAndAtomicsItReaches)
{
    LevelLayout layout;
    layout.columns = layout.rows = 16;
    layout.quadsPerSector = 1;
    MemoryReader reader(BuildLevel(layout));
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_WORLD, nullptr, nullptr));
    GpWorld *level = GpWorldStreamRead(reader.stream());
    ASSERT_NE(level, nullptr);
    level->flags |= gpWORLDLIGHT;
    GpLight *light = GpLightCreate(gpLIGHTPOINT);
    GeFrame *lightFrame = GeFrameCreate();
    // Radius 760 around -750 spans x and z from -1510 to 10. That covers the sectors from -800 to
    // 100, the ninth of which holds (50, 50), but not the tenth from 100 to 200.
    GeV3d corner = {-750, 0, -750};
    GeFrameTranslate(lightFrame, &corner, geCOMBINEREPLACE);
    GpLightSetFrame(light, lightFrame);
    GpLightSetRadius(light, 760);
    GpWorldAddLight(level, light);
    GpWorldRemoveAtomic(world, atomic);
    GpWorldAddAtomic(level, atomic);
    GeV3d near = {-700, 0, -700};
    GeFrameTranslate(atomicFrame, &near, geCOMBINEREPLACE);
    _geFrameSyncDirty();
    // A non-empty wide list shows the light was stored as wide, not tied to sectors.
    ASSERT_NE(level->wideLights.numNodes, 0u);

    GpWorld *previous = GESRCGLOBAL(currentWorld);
    GESRCGLOBAL(currentWorld) = level;
    struct Find
    {
        GeReal x, z;
        GpWorldSector *sector;
    };
    // Walks every sector and keeps the one whose box strictly contains (x, z).
    auto sectorAt = [&](GeReal x, GeReal z) {
        Find find = {x, z, nullptr};
        GpWorldForAllWorldSectors(
            level,
            [](GpWorldSector *s, void *data) {
                Find *f = (Find *)data;
                if (s->boundingBox.inf.x < f->x && f->x < s->boundingBox.sup.x && s->boundingBox.inf.z < f->z &&
                    f->z < s->boundingBox.sup.z)
                    f->sector = s;
                return s;
            },
            &find);
        return find.sector;
    };
    auto pointLights = [&](void *object, GeUInt32 type) {
        GpD3D9VertexShaderDesc desc = 0;
        // An atomic (type 1) uses its LTM; a sector passes NULL.
        _geD3D9VSSetActiveWorldMatrix(type == 1 ? GeFrameGetLTM(atomicFrame) : NULL);
        _gxD3D9VertexShaderDefaultLightingCallBack(object, type, &constants[4].x, &desc);
        return GpD3D9VSDescGet(desc, GpD3D9VSField::numPointLights);
    };
    EXPECT_EQ(pointLights(sectorAt(50, 50), 0xFF), 1u) << "the ninth column and row";
    EXPECT_EQ(pointLights(sectorAt(150, -750), 0xFF), 0u) << "the tenth column";
    EXPECT_EQ(pointLights(atomic, 1), 1u);
    // The fixed-function callback switches D3DRS_LIGHTING on for the atomic the wide light
    // reaches.
    _geD3D9AtomicDefaultLightingCallback(atomic);
    DWORD lighting = FALSE;
    GeD3D9GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, (DWORD)TRUE);
    GESRCGLOBAL(currentWorld) = previous;

    // The atomic goes back to the fixture world before the level is destroyed, so TearDown can
    // remove it.
    GpWorldRemoveAtomic(level, atomic);
    GpWorldAddAtomic(world, atomic);
    GpWorldRemoveLight(level, light);
    GpLightDestroy(light);
    GeFrameDestroy(lightFrame);
    GpWorldDestroy(level);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(VertexShaderConstantsTest, ADirectionalLightWithoutAFrameLightsNothing)
{
    GpLight *loose = GpLightCreate(gpLIGHTDIRECTIONAL);
    GpWorldAddLight(world, loose);
    AddLight(gpLIGHTDIRECTIONAL, {0, 0, 0}, 0);
    GpD3D9VertexShaderDesc desc = 0;
    // 3 registers: ambient plus one directional light; the light without a frame is not gathered.
    EXPECT_EQ(Gather(&desc), 3);
    EXPECT_EQ(GpD3D9VSDescGet(desc, GpD3D9VSField::numDirectionalLights), 1u);
    GpWorldRemoveLight(world, loose);
    GpLightDestroy(loose);
}
} // namespace
