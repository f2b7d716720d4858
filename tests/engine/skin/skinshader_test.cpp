// The shader path on a device of 96 constants: the bone limit it gives
// (28), the skins it takes, the lights it drops when the bones leave too few
// registers, and a split skin whose mesh runs reach the registers its remap
// names, read back from the device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/common/gerenderstate.h"
#include "platform/testing.h"
#include "plugin/skin2/d3d9skinnode.h"
#include "skintest.h"
#include "support/imfixture.h"
#include "tool/anim/gtanim.h"
#include "world/baworldplugin.h"

namespace {

// Fixture for a shader-capable device limited to 96 vertex shader constants. It builds atomics of
// skinned triangles and keeps each atomic and hierarchy it makes so that TearDown can free them.
class SkinShaderTest : public ImCameraTest
{
protected:
    // The skin plugin derives its shader use and bone limit from these caps, and the first test
    // checks the result: 96 constants give 28 bones.
    void ConfigureDevice() override
    {
        D3D9TestCaps()->PixelShaderVersion = D3DPS_VERSION(1, 1);
        D3D9TestCaps()->MaxVertexShaderConst = 96;
    }

    void RegisterPlugins() override
    {
        ASSERT_TRUE(GpWorldPluginAttach());
        ASSERT_TRUE(GtAnimInitialize());
        ASSERT_TRUE(GpHAnimPluginAttach());
        ASSERT_TRUE(GpSkinPluginAttach());
    }

    // Only atomics made by SkinnedTriangles are listed here. The clone in the sharing test is
    // detached from its frame and destroyed by the test, so that frame is destroyed once.
    void TearDown() override
    {
        for (GpAtomic *atomic : atomics)
        {
            GeFrame *frame = GpAtomicGetFrame(atomic);
            GpAtomicDestroy(atomic);
            GeFrameDestroy(frame);
        }
        for (GpHAnimHierarchy *hierarchy : hierarchies)
            GpHAnimHierarchyDestroy(hierarchy);
        ImCameraTest::TearDown();
    }

    // Small triangles 6 ahead of the camera, three vertices each from the
    // list, skinned with numBones bones (the inverse matrix of bone i moves
    // by -i in x) and driven by a hierarchy of as many nodes at the binding
    // pose, so that every triangle stands where it was modelled.
    GpAtomic *SkinnedTriangles(GeUInt32 numBones, const std::vector<SkinVertex> &vertices)
    {
        // Only numVertices / 3 triangles are made, so vertices past a multiple of three get no
        // face; OneBoneEach pads its list to a multiple of three.
        const GeInt32 numVertices = (GeInt32)vertices.size();
        GpGeometry *geometry =
            GpGeometryCreate(numVertices, numVertices / 3, gpGEOMETRYPRELITCOLOURS);
        GpMorphTarget *target = GpGeometryGetMorphTarget(geometry, 0);
        GpMaterial *material = GpMaterialCreate();
        for (GeInt32 t = 0; t < numVertices / 3; t++)
        {
            // Ten triangles a row, 0.3 apart in x from -1.5, with rows 0.5 apart in y from -1. For
            // example, t = 12 gives x = -0.9 and y = -0.5; each triangle is 0.2 wide and 0.2 tall.
            const GeReal x = -1.5f + 0.3f * (GeReal)(t % 10), y = -1.0f + 0.5f * (GeReal)(t / 10);
            const GeV3d corners[3] = {{x, y, 0}, {x + 0.1f, y + 0.2f, 0}, {x + 0.2f, y, 0}};
            for (int c = 0; c < 3; c++)
            {
                GpMorphTargetGetVertices(target)[3 * t + c] = corners[c];
                GpGeometryGetPreLightColors(geometry)[3 * t + c] = {255, 255, 255, 255};
            }
            GpTriangle *face = GpGeometryGetTriangles(geometry) + t;
            GpGeometryTriangleSetVertexIndices(geometry, face, (GeUInt16)(3 * t),
                                               (GeUInt16)(3 * t + 1), (GeUInt16)(3 * t + 2));
            GpGeometryTriangleSetMaterial(geometry, face, material);
        }
        GpMaterialDestroy(material);
        GeSphere sphere;
        GpMorphTargetCalcBoundingSphere(target, &sphere);
        GpMorphTargetSetBoundingSphere(target, &sphere);
        GpGeometryUnlock(geometry);
        GpSkinGeometrySetSkin(geometry, BuildSkin(numBones, vertices));

        GpAtomic *atomic = GpAtomicCreate();
        GeFrame *frame = GeFrameCreate();
        const GeV3d ahead = {0, 0, 6};
        GeFrameTranslate(frame, &ahead, geCOMBINEREPLACE);
        GpAtomicSetFrame(atomic, frame);
        GpAtomicSetGeometry(atomic, geometry, 0);
        GpGeometryDestroy(geometry);
        // The generic skin type puts the atomic on the skin pipeline whose node callbacks the
        // lighting test replaces.
        GpSkinAtomicSetType(atomic, gpSKINTYPEGENERIC);
        GpHAnimHierarchy *hierarchy =
            GpHAnimHierarchyCreate((GeInt32)numBones, nullptr, nullptr, 0, 36);
        // Bone i's matrix is a move of +i in x followed by the frame's world matrix, which undoes
        // its inverse matrix's -i, so every vertex comes back to its modelled place in front of
        // the camera.
        for (GeUInt32 i = 0; i < numBones; i++)
        {
            GeMatrix bone;
            const GeV3d move = {(GeReal)i, 0, 0};
            GeMatrixTranslate(&bone, &move, geCOMBINEREPLACE);
            GeMatrixMultiply(&hierarchy->pMatrixArray[i], &bone, GeFrameGetLTM(frame));
        }
        GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
        atomics.push_back(atomic);
        hierarchies.push_back(hierarchy);
        return atomic;
    }

    void Draw(GpAtomic *atomic)
    {
        Begin();
        EXPECT_EQ(GpAtomicRender(atomic), atomic);
        Show();
    }

    std::vector<GpAtomic *> atomics;
    std::vector<GpHAnimHierarchy *> hierarchies;
};

// One vertex per bone, each on its bone alone, for the first numUsed bones
// (three vertices a triangle).
std::vector<SkinVertex> OneBoneEach(GeUInt32 numUsed)
{
    // Pads to the next multiple of three, and padding vertices lean on bone 0. For example, 28
    // used bones give 30 vertices, with vertices 28 and 29 on bone 0.
    std::vector<SkinVertex> vertices;
    for (GeUInt32 v = 0; v < (numUsed + 2) / 3 * 3; v++)
        vertices.push_back({{(GeUInt8)(v < numUsed ? v : 0), 0, 0, 0}, {1.0f, 0, 0, 0}});
    return vertices;
}

// 28 bones at three registers each take 84 of the 96 constants.
TEST_F(SkinShaderTest, NinetySixConstantsHoldTwentyEightBones)
{
    EXPECT_TRUE(_gpSkinGlobals.platform.useVertexShaders);
    EXPECT_EQ(_gpSkinGlobals.platform.maxNumConstants, 96u);
    EXPECT_EQ(_gpSkinGlobals.platform.maxNumBones, 28u);
}

TEST_F(SkinShaderTest, TwentyEightBonesTakeTheShaderAndTwentyNineTheProcessor)
{
    // Each pass builds a fresh atomic, so the 28-bone result cannot leak into the 29-bone one.
    // Both keep maxNumBones equal to their bone count, and only 28 gets the shader.
    for (GeUInt32 bones : {28u, 29u})
    {
        GpAtomic *atomic = SkinnedTriangles(bones, OneBoneEach(bones));
        Draw(atomic);
        const GpSkin *skin = GpSkinGeometryGetSkin(GpAtomicGetGeometry(atomic));
        EXPECT_EQ(skin->platformData.maxNumBones, bones);
        EXPECT_EQ(skin->platformData.useVertexShader, bones == 28 ? TRUE : FALSE) << bones;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(SkinShaderTest, ASplitMeshSendsItsRunsToTheirRemappedRegisters)
{
    // Bones 3, 4 and 7 of ten, in palette slots 2, 0 and 1.
    GpAtomic *atomic = SkinnedTriangles(10, {{{3, 4, 0, 0}, {0.5f, 0.5f, 0, 0}},
                                             {{4, 7, 0, 0}, {0.75f, 0.25f, 0, 0}},
                                             {{7, 0, 0, 0}, {1.0f, 0, 0, 0}}});
    GpSkin *skin = GpSkinGeometryGetSkin(GpAtomicGetGeometry(atomic));
    ASSERT_NE(_gpSkinSplitDataCreate(skin, 3, 10, 1, 2), nullptr);
    // Every bone starts unmapped (0xFF), so only bones 3, 4 and 7 have palette slots.
    memset(skin->skinSplitData.matrixRemapIndices, 0xFF, 10);
    skin->skinSplitData.matrixRemapIndices[3] = 2;
    skin->skinSplitData.matrixRemapIndices[4] = 0;
    skin->skinSplitData.matrixRemapIndices[7] = 1;
    const GeUInt8 tables[] = {0, 2, 3, 2, 7, 1}; // the mesh's runs {3, 2} and {7, 1}
    memcpy(skin->skinSplitData.meshRLECount, tables, sizeof(tables));
    LogClear();
    Draw(atomic);
    // The skin's bone limit becomes 3, from the split, not the ten bones it was built with, which
    // lets it take the shader.
    ASSERT_TRUE(skin->platformData.useVertexShader);
    EXPECT_EQ(skin->platformData.maxNumBones, 3u);

    // One upload of three registers per bone, in run order; the palette
    // starts at the register of slot 0 (bone 4).
    std::vector<int> registers;
    // Only uploads of three registers, one bone each, are kept; uploads of other sizes are
    // skipped.
    for (const std::string &line : Calls("SetVertexShaderConstantF("))
    {
        int reg = 0, count = 0;
        if (sscanf(line.c_str(), "SetVertexShaderConstantF(%d, obj, %d)", &reg, &count) == 2 &&
            count == 3)
            registers.push_back(reg);
    }
    ASSERT_EQ(registers.size(), 3u);
    // The runs cover bones 3, 4 and 7 in that order, whose slots 2, 0 and 1 give registers
    // palette+6, palette and palette+3. Slot 0 is therefore the second upload.
    const int palette = registers[1];
    EXPECT_EQ(registers, (std::vector<int>{palette + 6, palette, palette + 3}));
    // The cache holds 12 floats a bone (three rows of four) indexed by the bone's own number,
    // while the device holds them at palette + 3 * slot.
    const GeReal *cache = (const GeReal *)_gpSkinGetAlignedMatrixCache();
    for (int slot = 0; slot < 3; slot++)
    {
        // Inverse of the remap: slots 0, 1 and 2 hold bones 4, 7 and 3.
        const GeUInt32 bone = slot == 0 ? 4 : slot == 1 ? 7 : 3;
        GeReal rows[12];
        ASSERT_EQ(_GeD3DDevice->GetVertexShaderConstantF(palette + 3 * slot, rows, 3), D3D_OK);
        EXPECT_EQ(memcmp(rows, cache + 12 * bone, sizeof(rows)), 0) << "bone " << bone;
    }
}

TEST_F(SkinShaderTest, TwoAtomicsOfOneHierarchyAndFrameShareTheFramesMatrices)
{
    GpAtomic *first = SkinnedTriangles(3, OneBoneEach(3));
    // The clone shares the hierarchy, as the assert below checks, and taking the first atomic's
    // frame makes the pair of hierarchy and frame the same for both atomics.
    GpAtomic *second = GpAtomicClone(first);
    GpAtomicSetFrame(second, GpAtomicGetFrame(first));
    GpHAnimHierarchy *hierarchy = GpSkinAtomicGetHAnimHierarchy(second);
    ASSERT_EQ(hierarchy, hierarchies.back());
    // Advancing the counter starts a new frame, so the first render builds the matrices.
    GESRCGLOBAL(frameCounter)++;
    Begin();
    LogClear();
    EXPECT_EQ(GpAtomicRender(first), first);
    int palette = -1;
    for (const std::string &line : Calls("SetVertexShaderConstantF("))
        sscanf(line.c_str(), "SetVertexShaderConstantF(%d, obj, 9)", &palette);
    ASSERT_GE(palette, 0);
    // 36 floats are the nine registers of three bones, four floats each.
    GeReal drawn[36], again[36];
    ASSERT_EQ(_GeD3DDevice->GetVertexShaderConstantF(palette, drawn, 9), D3D_OK);

    // Within the frame the second atomic takes the matrices already built.
    const GeV3d away = {5, 0, 0};
    // Bone 1 moves after the matrices were built. The second render still uploads nine registers
    // once, but with the cached values, so they match the first render.
    GeMatrixTranslate(&hierarchy->pMatrixArray[1], &away, geCOMBINEPOSTCONCAT);
    LogClear();
    EXPECT_EQ(GpAtomicRender(second), second);
    EXPECT_EQ(LogCount("SetVertexShaderConstantF(" + std::to_string(palette) + ", obj, 9)"), 1);
    ASSERT_EQ(_GeD3DDevice->GetVertexShaderConstantF(palette, again, 9), D3D_OK);
    EXPECT_EQ(memcmp(drawn, again, sizeof(drawn)), 0);
    Show();

    // The next frame builds them anew.
    GESRCGLOBAL(frameCounter)++;
    Begin();
    EXPECT_EQ(GpAtomicRender(second), second);
    ASSERT_EQ(_GeD3DDevice->GetVertexShaderConstantF(palette, again, 9), D3D_OK);
    EXPECT_NE(memcmp(drawn, again, sizeof(drawn)), 0);
    Show();
    // Detached first, so the frame stays with the first atomic, which TearDown frees.
    GpAtomicSetFrame(second, nullptr);
    GpAtomicDestroy(second);
}

// Stands in for the world's lights: three point lights, their registers
// zero.
GeReal *ThreePointLights(void *, GeUInt32, GeReal *constants, GpD3D9VertexShaderDesc *desc)
{
    // Reports three point lights and zeroes eight registers (32 floats): one for ambient, one for
    // radii, and a position and a colour for each light. The returned pointer is just past them.
    GpD3D9VSDescSet(desc, GpD3D9VSField::numPointLights, 3);
    const GeUInt32 registers = 1 + 1 + 2 * 3; // ambient, radii, position and colour each
    memset(constants, 0, registers * 4 * sizeof(GeReal));
    return constants + 4 * registers;
}

// Written by CaptureDesc on each mesh draw, so after a draw it holds the last description that was
// drawn.
GpD3D9VertexShaderDesc drawnDesc = 0;

// Records the description, then draws with the default callback so the picture is unchanged.
void CaptureDesc(GxD3D9ResEntryHeader *header, GxD3D9InstanceData *mesh,
                 const GpD3D9VertexShaderDesc *desc, const GpD3D9VertexShaderDispatch *dispatch)
{
    drawnDesc = *desc;
    _gxD3D9VertexShaderDefaultMeshRenderCallBack(header, mesh, desc, dispatch);
}

TEST_F(SkinShaderTest, TooManyConstantsAreReportedOnceAndAPointLightIsDropped)
{
    // The first node's callbacks of the skin pipeline; the whole vertex shader set is saved here
    // and put back after the draws.
    GpSkinD3D9NodeCallbacks *callbacks =
        (GpSkinD3D9NodeCallbacks *)_gpSkinGlobals.pipelines[0]->nodes[0].privateData;
    const GpSkinD3D9VertexShaderCallbacks saved = callbacks->vertexShader;
    callbacks->vertexShader.lightingCallback = ThreePointLights;
    callbacks->vertexShader.meshRenderCallback = CaptureDesc;
    GeInt32 on = TRUE, linear = 1;
    GeRenderStateSet(geRENDERSTATEFOGENABLE, &on);
    GeRenderStateSet(geRENDERSTATEFOGTYPE, &linear);

    // 5 + 7 + 1 + 84 = 97 registers for 96: one point light goes.
    GpAtomic *atomic = SkinnedTriangles(28, OneBoneEach(28));
    // Two draws with the same lights and fog: the message list below has one entry, so the
    // overflow is reported once, not once per draw.
    Draw(atomic);
    Draw(atomic);
    callbacks->vertexShader = saved;
    GeInt32 off = FALSE;
    GeRenderStateSet(geRENDERSTATEFOGENABLE, &off);

    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEMESSAGE),
              (std::vector<std::string>{
                  "\n\nThere are too many bones for this combination of lights and effects:\n"
                  "   Required Vertex Shader constants: 97\n   Max Vertex Shader constants: 96\n"
                  "   Bones: 28\n   Directional lights: 0\n   Point lights: 3\n"
                  "   Spot lights: 0\n   Fog: On\n   Material color: Off\n   Effect: 0\n\n"
                  "   Use the GtSkinSplit Toolkit to reduce the number of bones.\n"}));
    // Dropping one point light frees enough registers: three lights become two. Linear fog gives
    // fog mode 1, and every vertex on one bone gives one weight.
    EXPECT_EQ(GpD3D9VSDescGet(drawnDesc, GpD3D9VSField::numPointLights), 2u);
    EXPECT_EQ(GpD3D9VSDescGet(drawnDesc, GpD3D9VSField::fogMode), 1u);
    EXPECT_EQ(GpD3D9VSDescGet(drawnDesc, GpD3D9VSField::numWeights), 1u);
}

} // namespace
