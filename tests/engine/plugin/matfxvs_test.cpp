// matfxvs_test.cpp - the environment and dual-texture paths for meshes drawn
// by generated vertex shaders, through the device's call log: how many
// passes each case draws, the stages it sets, and the cache's variant that a
// second pass leaves as the mesh's shader.
#include <gtest/gtest.h>

#include "matfxdraw.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"

namespace
{
class MatFXVertexShaderTest : public MatFXDrawTest
{
protected:
    // One panel of the given kind over a checker base, instanced by a first
    // frame; returns its mesh.
    GxD3D9InstanceData *Panel(GeInt32 kind, GeInt32 src, GeInt32 dst, GeReal envCoefficient,
                              bool envAlpha)
    {
        // Fresh textures for each panel: the effect's format says whether it
        // has alpha.
        for (const char *name : {"base", "effect"})
            if (GeTexture *old = GeTexDictionaryFindNamedTexture(dictionary, name))
            {
                GeTexDictionaryRemoveTexture(old);
                GeTextureDestroy(old);
            }
        GeTexture *base = MakeTestTexture(dictionary, "base", 8, 8, [](GeInt32 x, GeInt32) {
            return (x & 2) ? 0xFFFFFFFFu : 0xFF804020u;
        }, geRASTERFORMAT888);
        effectTexture = MakeTestTexture(dictionary, "effect", 8, 8, [](GeInt32, GeInt32 y) {
            return 0x80000000u | (GeUInt32)(y * 30) << 8;
        }, envAlpha ? geRASTERFORMAT8888 : geRASTERFORMAT888);
        GpMaterial *material = GpMaterialCreate();
        GpMaterialSetTexture(material, base);
        GpMatFXMaterialSetEffects(material, kind);
        if (kind == gpMATFXEFFECTENVMAP)
            GpMatFXMaterialSetupEnvMap(material, effectTexture, nullptr, FALSE, envCoefficient);
        else
            GpMatFXMaterialSetupDualTexture(material, effectTexture, src, dst);
        if (kind == gpMATFXEFFECTDUALUVTRANSFORM)
            GpMatFXMaterialSetUVTransformMatrices(material, &transform, &transform);
        GpGeometry *panel = BuildPanel(material);
        GpMaterialDestroy(material);
        Place(panel, {0.0f, 0.0f, 5.0f});
        DrawFrame();
        header = GxD3D9ResEntryGetHeader(panel->repEntry);
        GpGeometryDestroy(panel);
        return GxD3D9ResEntryHeaderGetMeshes(header);
    }
    // The mesh's own shader: prelit, with normals and the sets given.
    void GiveShader(GxD3D9InstanceData *mesh, GeUInt32 numTexCoords)
    {
        desc = 0;
        GpD3D9VSDescSet(&desc, GpD3D9VSField::prelit, 1);
        GpD3D9VSDescSet(&desc, GpD3D9VSField::normals, 1);
        GpD3D9VSDescSet(&desc, GpD3D9VSField::numTexCoords, numTexCoords);
        mesh->vertexShader = _gpD3D9GetVertexShader(&desc, &dispatch);
        ASSERT_NE(mesh->vertexShader, nullptr);
    }

    GxD3D9ResEntryHeader *header = nullptr;
    GeTexture *effectTexture = nullptr;
    GpD3D9VertexShaderDesc desc = 0;
    GpD3D9VertexShaderDispatch dispatch;
    GeMatrix transform;
};

class MatFXVertexShaderTwoStagesTest : public MatFXVertexShaderTest
{
protected:
    void ConfigureDevice() override { D3D9TestCaps()->MaxTextureBlendStages = 2; }
};

// An alpha blend over a base texture takes three stages whatever the device
// reports; a doubled multiply takes one pass without asking the device.
TEST_F(MatFXVertexShaderTwoStagesTest, DualPairsTakeOnePassWithoutCapabilityTests)
{
    for (const GeInt32 *pair : {(const GeInt32[]){5, 6}, (const GeInt32[]){9, 3}})
    {
        GxD3D9InstanceData *mesh = Panel(gpMATFXEFFECTDUAL, pair[0], pair[1], 0.0f, false);
        GiveShader(mesh, 2);
        LogClear();
        Begin();
        _gpMatFXD3D9VertexShaderAtomicDualRender(header, mesh, GpMaterialGetTexture(mesh->material),
                                                 effectTexture, &desc, &dispatch);
        Show();
        EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 1) << pair[0];
        EXPECT_EQ(LogCount("ValidateDevice("), 0) << pair[0];
        if (pair[0] == 5)
        {
            EXPECT_GE(LogCount("SetTextureStageState(2, 1, 4)"), 1); // stage 2 MODULATE
        }
        GpClumpDestroy(clump);
        clump = GpClumpCreate();
        GpClumpSetFrame(clump, GeFrameCreate());
    }
}

// With one coordinate set a multiply reads it twice, through the cache's
// replicating variant, which stays the mesh's shader.
TEST_F(MatFXVertexShaderTest, OneSetMultiplyUsesTheReplicatingShader)
{
    GxD3D9InstanceData *mesh = Panel(gpMATFXEFFECTDUAL, 9, 1, 0.0f, false);
    GiveShader(mesh, 1);
    IDirect3DVertexShader9 *own = mesh->vertexShader;
    GpD3D9VertexShaderDesc replicate = desc;
    GpD3D9VSDescSet(&replicate, GpD3D9VSField::effect, geD3D9VERTEXSHADEREFFECT_DUALREPLICATE);
    GpD3D9VertexShaderDispatch unused;
    IDirect3DVertexShader9 *expected = _gpD3D9GetVertexShader(&replicate, &unused);
    Begin();
    _gpMatFXD3D9VertexShaderAtomicDualRender(header, mesh, GpMaterialGetTexture(mesh->material),
                                             effectTexture, &desc, &dispatch);
    Show();
    EXPECT_NE(mesh->vertexShader, own);
    EXPECT_EQ(mesh->vertexShader, expected);
}

// A texture-coordinate animation always takes two passes, the second through
// the animated variant.
TEST_F(MatFXVertexShaderTest, AnimatedDualTexturesTakeTwoPasses)
{
    GeMatrixSetIdentity(&transform);
    GxD3D9InstanceData *mesh = Panel(gpMATFXEFFECTDUALUVTRANSFORM, 9, 1, 0.0f, false);
    GiveShader(mesh, 2);
    GpD3D9VertexShaderDesc animated = desc;
    GpD3D9VSDescSet(&animated, GpD3D9VSField::effect, geD3D9VERTEXSHADEREFFECT_DUALUVANIM);
    GpD3D9VertexShaderDispatch unused;
    IDirect3DVertexShader9 *expected = _gpD3D9GetVertexShader(&animated, &unused);
    LogClear();
    Begin();
    _gpMatFXD3D9VertexShaderAtomicDualRender(header, mesh, GpMaterialGetTexture(mesh->material),
                                             effectTexture, &desc, &dispatch);
    Show();
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 2);
    EXPECT_EQ(mesh->vertexShader, expected);
}

// An opaque surface adds an environment without alpha in one pass, even at
// a coefficient rounding to 0; one with alpha takes a second pass.
TEST_F(MatFXVertexShaderTest, EnvironmentPassesFollowTheTexturesAlpha)
{
    struct Case
    {
        GeReal coefficient;
        bool alpha;
        int draws;
    };
    for (const Case &c : {Case{0.001f, false, 1}, Case{1.0f, false, 1}, Case{0.5f, true, 2}})
    {
        GxD3D9InstanceData *mesh = Panel(gpMATFXEFFECTENVMAP, 0, 0, c.coefficient, c.alpha);
        GiveShader(mesh, 2);
        LogClear();
        Begin();
        _gpMatFXD3D9VertexShaderAtomicEnvRender(header, mesh, GpMaterialGetTexture(mesh->material),
                                                effectTexture, &desc);
        Show();
        EXPECT_EQ(LogCount("DrawIndexedPrimitive("), c.draws) << c.coefficient;
        GpClumpDestroy(clump);
        clump = GpClumpCreate();
        GpClumpSetFrame(clump, GeFrameCreate());
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}
} // namespace

namespace
{
class MatFXVertexShaderBumpTest : public MatFXVertexShaderTest
{
protected:
    void ConfigureDevice() override { D3D9TestSetProfile(D3D9_TEST_PROFILE_PS11); }
};

// The bump map of a vertex-shaded mesh is one shaded pass over the bumped
// texture on two stages, and leaves stage 1 and alpha blending as they were.
TEST_F(MatFXVertexShaderBumpTest, BumpMapsDrawInOneShadedPass)
{
    GeTexture *bars = MakeTestTexture(dictionary, "bars", 8, 8, [](GeInt32 x, GeInt32) {
        return (x & 2) ? 0xFFFFFFFFu : 0xFF000000u;
    });
    GpMaterial *material = GpMaterialCreate();
    GpMatFXMaterialSetEffects(material, gpMATFXEFFECTBUMPMAP);
    GpMatFXMaterialSetupBumpMap(material, bars, nullptr, 1.0f);
    GpGeometry *panel = BuildPanel(material);
    GpMaterialDestroy(material);
    Place(panel, {0.0f, 0.0f, 5.0f});
    DrawFrame();
    header = GxD3D9ResEntryGetHeader(panel->repEntry);
    GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    GpGeometryDestroy(panel);
    GiveShader(mesh, 2);
    LogClear();
    Begin();
    DWORD blend = 0;
    GeD3D9GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    _gpMatFXD3D9VertexShaderAtomicBumpMapRender(
        header, mesh, nullptr, GpMatFXMaterialGetBumpMapBumpedTexture(mesh->material), nullptr);
    DWORD after = 0;
    GeD3D9GetRenderState(D3DRS_ALPHABLENDENABLE, &after);
    Show();
    EXPECT_EQ(after, blend);
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 1);
    EXPECT_EQ(LogCount("SetPixelShader(obj)"), 1);
    EXPECT_GE(LogCount("SetTexture(1, obj)"), 1);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}
} // namespace
