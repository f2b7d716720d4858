// Skinned models drawn on the software device: a tube of three bones read
// back from a model file, bent by its hierarchy's matrices, gives one picture
// whether a vertex shader blends it or the processor does (with SSE or the
// generic loops, with or without hardware transform and lighting), and after
// a device loss; at the binding pose it is the unskinned tube. The stream
// layouts follow the path.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/d3d9/d3d9rendstate.h"
#include "platform/testing.h"
#include "plugin/skin2/d3d9skin.h"
#include "plugin/skin2/d3d9skinnode.h"
#include "skintest.h"
#include "support/imfixture.h"
#include "tool/anim/gtanim.h"
#include "tool/quat/gtquat.h"
#include "world/baclumpstream.h"
#include "world/baworldplugin.h"

namespace {

constexpr int kRings = 13, kSides = 12;
constexpr GeReal kLength = 3.0f, kRadius = 0.35f;
constexpr GeUInt32 kBones = 3;

struct Setting
{
    const char *name;
    bool hardwareTnL;
    bool sse;
    bool shaders; // pixel shaders 1.1 beside the vertex shaders: the shader path
};

class SkinDrawTest : public ImCameraTest, public ::testing::WithParamInterface<Setting>
{
protected:
    void ConfigureDevice() override
    {
        if (!GetParam().hardwareTnL)
            D3D9TestSetProfile(D3D9_TEST_PROFILE_NO_HWTL);
        if (!GetParam().sse)
            Win32TestSetCpuid(1, 0x580, 0, 0, 0); // a processor without SSE
        if (GetParam().shaders)
            D3D9TestCaps()->PixelShaderVersion = D3DPS_VERSION(1, 1);
    }

    void RegisterPlugins() override
    {
        ASSERT_TRUE(GpWorldPluginAttach());
        ASSERT_TRUE(GtAnimInitialize());
        ASSERT_TRUE(GpHAnimPluginAttach());
        ASSERT_TRUE(GpSkinPluginAttach());
    }

    void SetUp() override
    {
        ImCameraTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The session starts with no bone matrices cached: a key left by the
        // last one would match this one's hierarchy and frame wherever they
        // come back at the same addresses, and hand over matrices of another
        // pose, or of the other processor path's layout.
        ASSERT_EQ(_gpSkinMatrixKey.hierarchy, nullptr);
        ASSERT_EQ(_gpSkinMatrixKey.atomicFrame, nullptr);
        GeCameraSetNearClipPlane(camera, 0.5f);
        GeCameraSetFarClipPlane(camera, 50.0f);
        const GeV2d window = {0.5f, 0.375f};
        GeCameraSetViewWindow(camera, &window);
        hierarchy = GpHAnimHierarchyCreate(kBones, nullptr, nullptr, 0, 36);
    }

    void TearDown() override
    {
        if (clump)
            GpClumpDestroy(clump);
        if (hierarchy)
            GpHAnimHierarchyDestroy(hierarchy);
        ImCameraTest::TearDown();
    }

    // The tube stands on the origin along +y, prelit from dark red at the
    // bottom to yellow at the top; bone b starts at height b. Near a joint
    // a ring leans on both bones, the nearer one first.
    static GpGeometry *BuildTube(std::vector<SkinVertex> *skinVertices)
    {
        GpGeometry *tube = GpGeometryCreate(kRings * kSides, 2 * kSides * (kRings - 1),
                                            gpGEOMETRYPRELITCOLOURS | gpGEOMETRYVERTEXNORMALS);
        GpMorphTarget *target = GpGeometryGetMorphTarget(tube, 0);
        GeV3d *verts = GpMorphTargetGetVertices(target);
        GeV3d *normals = GpMorphTargetGetVertexNormals(target);
        GeRGBA *colours = GpGeometryGetPreLightColors(tube);
        for (int r = 0; r < kRings; r++)
        {
            const GeReal y = kLength * r / (kRings - 1);
            SkinVertex skin = {{0, 0, 0, 0}, {1.0f, 0, 0, 0}};
            const int joint = (int)std::lround(y);
            const GeReal past = y - (GeReal)joint;
            if (joint >= 1 && joint <= 2 && std::fabs(past) < 0.5f)
            {
                const GeReal upper = 0.5f + past;
                const GeUInt8 below = (GeUInt8)(joint - 1), above = (GeUInt8)joint;
                skin = upper >= 0.5f
                           ? SkinVertex{{above, below, 0, 0}, {upper, 1.0f - upper, 0, 0}}
                           : SkinVertex{{below, above, 0, 0}, {1.0f - upper, upper, 0, 0}};
            }
            else
                skin.bones[0] = (GeUInt8)std::min(2, (int)y);
            for (int s = 0; s < kSides; s++)
            {
                const GeReal angle = 6.2831853f * s / kSides;
                const int v = r * kSides + s;
                verts[v] = {kRadius * std::cos(angle), y, kRadius * std::sin(angle)};
                normals[v] = {std::cos(angle), 0.0f, std::sin(angle)};
                colours[v] = {(GeUInt8)(120 + 135 * r / (kRings - 1)),
                              (GeUInt8)(40 + 200 * r / (kRings - 1)), (GeUInt8)(60 + 60 * (s % 2)),
                              255};
                skinVertices->push_back(skin);
            }
        }
        GpMaterial *white = GpMaterialCreate();
        GpTriangle *triangles = GpGeometryGetTriangles(tube);
        for (int r = 0; r + 1 < kRings; r++)
            for (int s = 0; s < kSides; s++)
            {
                const GeUInt16 a = (GeUInt16)(r * kSides + s),
                               b = (GeUInt16)(r * kSides + (s + 1) % kSides),
                               c = (GeUInt16)(a + kSides), d = (GeUInt16)(b + kSides);
                GpTriangle *pair = &triangles[2 * (r * kSides + s)];
                GpGeometryTriangleSetVertexIndices(tube, &pair[0], a, c, b);
                GpGeometryTriangleSetVertexIndices(tube, &pair[1], b, c, d);
                GpGeometryTriangleSetMaterial(tube, &pair[0], white);
                GpGeometryTriangleSetMaterial(tube, &pair[1], white);
            }
        GpMaterialDestroy(white);
        GeSphere sphere;
        GpMorphTargetCalcBoundingSphere(target, &sphere);
        GpMorphTargetSetBoundingSphere(target, &sphere);
        return GpGeometryUnlock(tube);
    }

    // The clump of the tube (skinned or not) written to a model file and
    // read back, on a root frame that stands it in front of the camera. With
    // a skeleton, the root has one child frame, the skeleton's top, which
    // carries a hierarchy of the three bones in a chain.
    GpClump *LoadTube(bool skinned, bool skeleton = false)
    {
        std::vector<SkinVertex> skinVertices;
        GpGeometry *tube = BuildTube(&skinVertices);
        if (skinned)
        {
            std::vector<GpSkinMatrixWeights> weights;
            std::vector<GeUInt32> indices;
            std::vector<GeMatrix> inverses(kBones);
            for (const SkinVertex &v : skinVertices)
            {
                weights.push_back({v.weights[0], v.weights[1], v.weights[2], v.weights[3]});
                indices.push_back(v.bones[0] | v.bones[1] << 8);
            }
            for (GeUInt32 b = 0; b < kBones; b++)
            {
                const GeV3d down = {0, -(GeReal)b, 0};
                GeMatrixTranslate(&inverses[b], &down, geCOMBINEREPLACE);
            }
            GpSkinGeometrySetSkin(tube, GpSkinCreate((GeUInt32)skinVertices.size(), kBones,
                                                     weights.data(), indices.data(),
                                                     inverses.data()));
        }
        GpClump *built = GpClumpCreate();
        GeFrame *root = GeFrameCreate();
        const GeV3d place = {0.3f, -1.5f, 6.0f};
        GeFrameTranslate(root, &place, geCOMBINEREPLACE);
        GpClumpSetFrame(built, root);
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, tube, 0);
        GpAtomicSetFrame(atomic, root);
        GpClumpAddAtomic(built, atomic);
        GpGeometryDestroy(tube);
        if (skeleton)
        {
            GeFrame *top = GeFrameCreate();
            GeFrameAddChild(root, top);
            const GeInt32 flags[kBones] = {0, 0, gpHANIMNODEPOP}, ids[kBones] = {1, 2, 3};
            GpHAnimFrameSetID(top, 1);
            GpHAnimFrameSetHierarchy(top, GpHAnimHierarchyCreate(kBones, flags, ids, 0,
                                                                 gpHANIMSTDKEYFRAMESIZE));
        }

        GeStream *writer = OpenWriter();
        EXPECT_TRUE(GpClumpStreamWrite(built, writer));
        const Bytes file = TakeWritten(writer);
        GpClumpDestroy(built);
        MemoryReader reader(file);
        EXPECT_TRUE(GeStreamFindChunk(reader.stream(), gpID_CLUMP, nullptr, nullptr));
        return GpClumpStreamRead(reader.stream());
    }

    static GpAtomic *FirstAtomic(GpAtomic *atomic, void *data)
    {
        *(GpAtomic **)data = atomic;
        return nullptr;
    }

    GpAtomic *Atomic()
    {
        GpAtomic *atomic = nullptr;
        GpClumpForAllAtomics(clump, FirstAtomic, &atomic);
        return atomic;
    }

    // World matrices of the bones: at the binding pose each bone stands at
    // its height; bent, each joint turns by the angle about z.
    void Pose(GeReal angle)
    {
        const GeMatrix *ltm = GeFrameGetLTM(GpClumpGetFrame(clump));
        GeMatrix model;
        GeMatrixSetIdentity(&model);
        const GeV3d zAxis = {0, 0, 1}, up = {0, 1, 0};
        for (GeUInt32 b = 0; b < kBones; b++)
        {
            if (b > 0)
            {
                // Child = turn, then one unit up the parent, then the parent.
                GeMatrix local;
                GeMatrixRotate(&local, &zAxis, angle, geCOMBINEREPLACE);
                GeMatrixTranslate(&local, &up, geCOMBINEPOSTCONCAT);
                GeMatrix parent = model;
                GeMatrixMultiply(&model, &local, &parent);
            }
            GeMatrixMultiply(&hierarchy->pMatrixArray[b], &model, ltm);
        }
    }

    static GeFrame *FirstChild(GeFrame *child, void *data)
    {
        *(GeFrame **)data = child;
        return nullptr;
    }

    // Keyframes at 0 (the binding pose) and at 1 (each joint turned by
    // angle about z), written to an animation file and read back.
    static GtAnimAnimation *LoadBendAnimation(GeReal angle)
    {
        GtAnimAnimation *animation =
            GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, 2 * kBones, 0, 1.0f);
        GpHAnimKeyFrame *keys = (GpHAnimKeyFrame *)animation->pFrames;
        const GeV3d zAxis = {0, 0, 1};
        for (GeUInt32 k = 0; k < 2; k++)
            for (GeUInt32 b = 0; b < kBones; b++)
            {
                GpHAnimKeyFrame &key = keys[k * kBones + b];
                key.prevFrame = k ? &keys[b] : nullptr;
                key.time = (GeReal)k;
                GtQuatRotate(&key.q, &zAxis, k && b ? angle : 0.0f, geCOMBINEREPLACE);
                key.t = {0, b ? 1.0f : 0.0f, 0};
            }
        GeStream *writer = OpenWriter();
        EXPECT_TRUE(GtAnimAnimationStreamWrite(animation, writer));
        GtAnimAnimationDestroy(animation);
        const Bytes file = TakeWritten(writer);
        MemoryReader reader(file);
        EXPECT_TRUE(GeStreamFindChunk(reader.stream(), gtID_ANIMANIMATION, nullptr, nullptr));
        return GtAnimAnimationStreamRead(reader.stream());
    }

    Frame Draw()
    {
        Begin({30, 30, 40, 255});
        EXPECT_EQ(GpClumpRender(clump), clump);
        Show();
        return Presented();
    }

    GpClump *clump = nullptr;
    GpHAnimHierarchy *hierarchy = nullptr;
};

void ExpectSamePicture(const Frame &a, const Frame &b, const char *what)
{
    const Difference difference = compareFrames(a, b);
    EXPECT_LT(difference.mean, 0.05) << what;
    EXPECT_LE(difference.largest, 24) << what;
}

TEST_P(SkinDrawTest, ABentTubeMatchesItsPictureAndItsBindingPoseIsTheUnskinnedTube)
{
    clump = LoadTube(false);
    const Frame plain = Draw();
    GpClumpDestroy(clump);

    clump = LoadTube(true);
    GpAtomic *atomic = Atomic();
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(GpSkinAtomicGetType(atomic), gpSKINTYPEGENERIC);
    GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    Pose(0.0f);
    const Frame binding = Draw();
    ExpectSamePicture(plain, binding, "the binding pose");

    Pose(35.0f);
    GESRCGLOBAL(frameCounter)++;
    LogClear();
    const Frame bent = Draw();
    expectMatchesReference(bent, "skin_bent_tube");
    // The shader path sends the three bones after the transform and the
    // ambient colour; the processor path sends no constants.
    EXPECT_EQ(LogCount("SetVertexShaderConstantF(5, obj, 9)") == 1, GetParam().shaders);
    EXPECT_GT(compareFrames(bent, binding).mean, 1.0);

    // After a device loss (the frame that finds it lost is dropped) the
    // tube is drawn the same again.
    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    GESRCGLOBAL(frameCounter)++;
    Draw();
    GESRCGLOBAL(frameCounter)++;
    const Frame again = Draw();
    ExpectSamePicture(bent, again, "after a device loss");
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_P(SkinDrawTest, AnAtomicWithoutASkinDrawsOnTheSkinnedPipelineLikeAPlainOne)
{
    clump = LoadTube(false);
    const Frame plain = Draw();
    GpAtomic *atomic = Atomic();
    GpSkinAtomicSetType(atomic, gpSKINTYPEGENERIC);
    GxPipeline *pipeline = nullptr;
    GpAtomicGetPipeline(atomic, &pipeline);
    EXPECT_EQ(pipeline, _gpSkinGlobals.pipelines[0]);
    GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    Pose(35.0f);
    ExpectSamePicture(plain, Draw(), "without a skin");
}

TEST_P(SkinDrawTest, AnAnimationFileBendsTheTubeOfAModelFile)
{
    clump = LoadTube(true, true);
    GeFrame *top = nullptr;
    GeFrameForAllChildren(GpClumpGetFrame(clump), FirstChild, &top);
    ASSERT_NE(top, nullptr);
    GpHAnimHierarchy *skeleton = GpHAnimFrameGetHierarchy(top);
    ASSERT_NE(skeleton, nullptr);
    GpSkinAtomicSetHAnimHierarchy(Atomic(), skeleton);
    GtAnimAnimation *bend = LoadBendAnimation(35.0f);
    ASSERT_NE(bend, nullptr);
    ASSERT_TRUE(GpHAnimHierarchySetCurrentAnim(skeleton, bend));
    ASSERT_TRUE(GpHAnimHierarchyAddAnimTime(skeleton, 1.0f));
    ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(skeleton));
    expectMatchesReference(Draw(), "skin_bent_tube");
    GtAnimAnimationDestroy(bend);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_P(SkinDrawTest, StreamZeroHoldsWhatTheProcessorRewrites)
{
    clump = LoadTube(true);
    GpAtomic *atomic = Atomic();
    GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    Pose(20.0f);
    Draw();
    GpGeometry *tube = GpAtomicGetGeometry(atomic);
    ASSERT_NE(tube->repEntry, nullptr);
    const GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(tube->repEntry);
    const GxD3D9VertexStream &first = header->vertexStream[0], &second = header->vertexStream[1];
    EXPECT_EQ(GpSkinGeometryGetSkin(tube)->platformData.useVertexShader,
              GetParam().shaders ? TRUE : FALSE);
    if (GetParam().shaders)
    {
        // Everything static in one managed stream: position 12, packed
        // normal 4, colour 4, two weights 4, two bone indices 4.
        EXPECT_TRUE(first.managed);
        EXPECT_EQ(first.stride, 28u);
        EXPECT_EQ(second.stride, 0u);
    }
    else if (GetParam().hardwareTnL)
    {
        // Positions and normals come from the dynamic ring every frame; the
        // prelit colours stay in a managed stream.
        EXPECT_FALSE(first.managed);
        EXPECT_TRUE(first.sharedBuffer);
        EXPECT_EQ(first.stride, 24u);
        EXPECT_EQ(first.elementFlags, gpGEOMETRYLOCKPOSITIONS | gpGEOMETRYLOCKVERTEXNORMALS);
        EXPECT_TRUE(second.managed);
        EXPECT_EQ(second.stride, 4u);
        EXPECT_EQ(second.elementFlags, gpGEOMETRYLOCKPRELITCOLOURS);
    }
    else
    {
        // Software vertex processing: one managed stream holds everything.
        EXPECT_TRUE(first.managed);
        EXPECT_EQ(first.stride, 28u);
        EXPECT_EQ(second.vertexBuffer, nullptr);
        EXPECT_EQ(second.stride, 0u);
    }
}

TEST_P(SkinDrawTest, ABufferThatCannotBeMadeDropsOneDrawAndTheNextInstancesAgain)
{
    clump = LoadTube(true);
    GpAtomic *atomic = Atomic();
    GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    Pose(35.0f);
    D3D9TestFailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    Begin();
    EXPECT_EQ(GpClumpRender(clump), nullptr);
    Show();
    EXPECT_EQ(GpAtomicGetGeometry(atomic)->repEntry, nullptr);
    GESRCGLOBAL(frameCounter)++;
    expectMatchesReference(Draw(), "skin_bent_tube");
    EXPECT_NE(GpAtomicGetGeometry(atomic)->repEntry, nullptr);
}

// The processor path only: a shader normalises its own normals.
using SkinFixedFunctionTest = SkinDrawTest;

TEST_P(SkinFixedFunctionTest, BlendedNormalsAreRenormalisedWhenTheyMayNotBeUnitLength)
{
    clump = LoadTube(true);
    GpAtomic *atomic = Atomic();
    GpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
    // Lighting on, as lit models have it; the node's lighting step would
    // turn it off without lights in a world.
    GpSkinD3D9NodeCallbacks *callbacks =
        (GpSkinD3D9NodeCallbacks *)_gpSkinGlobals.pipelines[0]->nodes[0].privateData;
    const GxD3D9AllInOneLightingCallBack lighting = callbacks->lighting;
    callbacks->lighting = nullptr;
    for (GeReal scale : {1.0f, 1.1f})
    {
        const GeV3d stretch = {scale, 1.0f, 1.0f};
        GeFrameScale(GpClumpGetFrame(clump), &stretch, geCOMBINEPRECONCAT);
        Pose(10.0f);
        GESRCGLOBAL(frameCounter)++;
        Begin();
        GeD3D9SetRenderState(D3DRS_LIGHTING, TRUE);
        EXPECT_EQ(GpClumpRender(clump), clump);
        DWORD normalize = 2;
        GeD3D9GetRenderState(D3DRS_NORMALIZENORMALS, &normalize);
        // Hardware transform and lighting always renormalises; software only
        // when the frame scales.
        EXPECT_EQ(normalize, (DWORD)(GetParam().hardwareTnL || scale != 1.0f)) << scale;
        Show();
    }
    callbacks->lighting = lighting;
}

const Setting processorSettings[] = {{"HardwareTnLSSE", true, true, false},
                                     {"HardwareTnLGeneric", true, false, false},
                                     {"SoftwareTnLSSE", false, true, false},
                                     {"SoftwareTnLGeneric", false, false, false}};
const Setting shaderSetting = {"VertexShader", true, true, true};

std::string SettingName(const ::testing::TestParamInfo<Setting> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Devices, SkinDrawTest,
                         ::testing::Values(processorSettings[0], processorSettings[1],
                                           processorSettings[2], processorSettings[3],
                                           shaderSetting),
                         SettingName);
INSTANTIATE_TEST_SUITE_P(Devices, SkinFixedFunctionTest, ::testing::ValuesIn(processorSettings),
                         SettingName);

} // namespace
