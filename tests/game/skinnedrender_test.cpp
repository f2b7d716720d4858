// skinnedrender_test.cpp - two objects of one skinned model drawn in one
// frame, each in its own place and pose: a bar of two bones, straight for
// one object and bent for the other, with the same picture whether the
// processor or a vertex shader blends it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing.h"
#include "plcore/gestream.h"
#include "plugin/hanim/stdkey.h"
#include "plugin/skin2/gpskin.h"
#include "renderfixture.h"
#include "src/baserender.h"
#include "tool/quat/gtquat.h"
#include "world/baatomic.h"
#include "world/baclumpstream.h"
#include "world/bamateri.h"

namespace
{
const GeReal kHalfWidth = 3.0f;
const GeReal kBoneLength = 12.0f;

// Each instance runs once with the parameter false and once with it true, and both runs must match
// the same reference picture, so the processor and shader skinning paths have to produce the same
// pixels.
class SkinnedRenderTest : public GameRenderTest, public ::testing::WithParamInterface<bool>
{
protected:
    void ConfigureEngine(CEngineSystem &) override
    {
        // Pixel shaders beside the vertex shaders choose the shader path.
        if (GetParam())
        {
            D3D9TestCaps()->PixelShaderVersion = D3DPS_VERSION(1, 1);
        }
    }

    // A bar standing on its root along +y: a lower block on bone 0 and an
    // upper block on bone 1, each four sides of prelit quads, red below and
    // blue above; a two-node hierarchy on the root's child frame.
    void WriteBar(const std::string &name)
    {
        // Four rings of four corners give 16 vertices, and two blocks of four sides with two
        // triangles a side give 16 triangles. Rings 1 and 2 share the height kBoneLength but are
        // separate vertices, so each block belongs wholly to one bone.
        const int rings = 4, sides = 4;
        GpGeometry *bar = GpGeometryCreate(rings * sides, 2 * 2 * sides, gpGEOMETRYPRELITCOLOURS);
        GeV3d *verts = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(bar, 0));
        GeRGBA *colours = GpGeometryGetPreLightColors(bar);
        std::vector<GpSkinMatrixWeights> weights;
        std::vector<GeUInt32> indices;
        const GeReal ringY[rings] = {0.0f, kBoneLength, kBoneLength, 2.0f * kBoneLength};
        const GeReal cornerX[sides] = {-kHalfWidth, kHalfWidth, kHalfWidth, -kHalfWidth};
        const GeReal cornerZ[sides] = {-kHalfWidth, -kHalfWidth, kHalfWidth, kHalfWidth};
        for (int r = 0; r < rings; ++r)
        {
            for (int s = 0; s < sides; ++s)
            {
                verts[r * sides + s] = {cornerX[s], ringY[r], cornerZ[s]};
                // Integer arithmetic gives 40 * s / 2 = 20 * s, so sides 0 to 3 get 150, 170, 190
                // and 210. Each side has its own shade, so a turned block shows which faces point
                // at the camera.
                colours[r * sides + s] = r < 2 ? GeRGBA{(GeUInt8)(150 + 40 * s / 2), 40, 40, 255}
                                               : GeRGBA{40, 60, (GeUInt8)(150 + 40 * s / 2), 255};
                // Each vertex takes its whole weight from one bone, so the blocks move rigidly and
                // nothing is blended across the joint.
                weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
                // Rings 0 and 1 go to bone 0, and rings 2 and 3 go to bone 1.
                indices.push_back(r < 2 ? 0u : 1u);
            }
        }
        GpMaterial *white = GpMaterialCreate();
        GpTriangle *triangles = GpGeometryGetTriangles(bar);
        int t = 0;
        for (int block = 0; block < 2; ++block)
        {
            for (int s = 0; s < sides; ++s)
            {
                // Block 0 joins ring 0 to ring 1, and block 1 joins ring 2 to ring 3. For example,
                // block 1 with s = 3 gives a = 11, b = 8, c = 15 and d = 12; the modulo closes the
                // fourth side back onto the first corner.
                const GeUInt16 a = (GeUInt16)(2 * block * sides + s),
                               b = (GeUInt16)(2 * block * sides + (s + 1) % sides), c = (GeUInt16)(a + sides),
                               d = (GeUInt16)(b + sides);
                GpGeometryTriangleSetVertexIndices(bar, &triangles[t], a, c, b);
                GpGeometryTriangleSetMaterial(bar, &triangles[t++], white);
                GpGeometryTriangleSetVertexIndices(bar, &triangles[t], b, c, d);
                GpGeometryTriangleSetMaterial(bar, &triangles[t++], white);
            }
        }
        GpMaterialDestroy(white);
        GeSphere sphere;
        // The sphere is computed from the vertices written above, before the geometry is unlocked.
        GpMorphTargetCalcBoundingSphere(GpGeometryGetMorphTarget(bar, 0), &sphere);
        GpMorphTargetSetBoundingSphere(GpGeometryGetMorphTarget(bar, 0), &sphere);
        GpGeometryUnlock(bar);
        // Bone 0 rests at the origin, and bone 1 rests at the joint at height kBoneLength. Its
        // inverse moves a top vertex at y = 24 to y = 12 in bone space. The key translation of
        // kBoneLength adds that height back, so with no rotation the bar keeps its modelled shape.
        GeMatrix inverses[2];
        GeMatrixSetIdentity(&inverses[0]);
        const GeV3d down = {0.0f, -kBoneLength, 0.0f};
        GeMatrixTranslate(&inverses[1], &down, geCOMBINEREPLACE);
        // 16 vertex weights, each paired with a bone index, across 2 bones.
        GpSkinGeometrySetSkin(bar, GpSkinCreate((GeUInt32)weights.size(), 2, weights.data(), indices.data(), inverses));

        GpClump *clump = GpClumpCreate();
        GeFrame *root = GeFrameCreate();
        GeFrame *top = GeFrameCreate();
        GpClumpSetFrame(clump, root);
        GeFrameAddChild(root, top);
        GpAtomic *atomic = GpAtomicCreate();
        GpAtomicSetGeometry(atomic, bar, 0);
        GpGeometryDestroy(bar);
        GpAtomicSetFrame(atomic, root);
        GpClumpAddAtomic(clump, atomic);
        // The two nodes get IDs 1 and 2. The child frame takes ID 1, which ties it to the first
        // node, and it carries the hierarchy that the skin uses.
        const GeInt32 flags[2] = {0, gpHANIMNODEPOP}, ids[2] = {1, 2};
        GpHAnimHierarchy *hierarchy = GpHAnimHierarchyCreate(2, flags, ids, 0, gpHANIMSTDKEYFRAMESIZE);
        GpHAnimFrameSetID(top, 1);
        GpHAnimFrameSetHierarchy(top, hierarchy);
        // The clump is written to disk so the objects load it the way the game does; the in-memory
        // clump and hierarchy are freed right after.
        GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, (folder + name).c_str());
        ASSERT_NE(stream, nullptr);
        EXPECT_NE(GpClumpStreamWrite(clump, stream), nullptr);
        GeStreamClose(stream, NULL);
        GpHAnimHierarchyDestroy(hierarchy);
        GpClumpDestroy(clump);
    }

    // From straight at time 0 to the upper bone turned 90 degrees about z
    // at time 1.
    void WriteBend(const std::string &name)
    {
        // The animation holds four keys over one second, ordered by time and then by bone. Each
        // key at time 1 links back through prevFrame to the same bone's key at time 0.
        GtAnimAnimation *animation = GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, 4, 0, 1.0f);
        ASSERT_NE(animation, nullptr);
        GpHAnimKeyFrame *keys = (GpHAnimKeyFrame *)animation->pFrames;
        const GeV3d zAxis = {0.0f, 0.0f, 1.0f};
        for (int k = 0; k < 2; ++k)
        {
            for (int b = 0; b < 2; ++b)
            {
                GpHAnimKeyFrame &key = keys[k * 2 + b];
                key.prevFrame = k ? &keys[b] : nullptr;
                key.time = (GeReal)k;
                // Only bone 1 at time 1 is rotated. Bone 0 stays put, so only the upper block
                // swings about the joint.
                GtQuatRotate(&key.q, &zAxis, k && b ? 90.0f : 0.0f, geCOMBINEREPLACE);
                key.t = {0.0f, b ? kBoneLength : 0.0f, 0.0f};
            }
        }
        EXPECT_TRUE(GtAnimAnimationWrite(animation, (folder + name).c_str()));
        GtAnimAnimationDestroy(animation);
    }
};

TEST_P(SkinnedRenderTest, TwoObjectsOfOneSkinnedModelEachDrawTheirOwnPose)
{
    WriteBar("Bar.dff");
    WriteBend("Bend.anm");
    std::string bar = folder + "Bar.dff";
    CBaseRender straight, bent;
    for (CBaseRender *object : {&straight, &bent})
    {
        object->LoadAnimatedClump(bar.c_str(), 1);
        object->LoadAnimation((folder + "Bend.anm").c_str(), 0);
        object->SetAnimation(0);
        object->SetPlayOnce(true);
    }
    straight.SetPosition(20.0f, -15.0f, 60.0f);
    bent.SetPosition(-10.0f, -15.0f, 60.0f);
    straight.SetScale(1.2f);
    bent.SetScale(1.2f);
    // Both objects use one loaded model, so each one's pose has to belong to the object and not to
    // the shared model.
    ASSERT_EQ(straight.GetModelIndex(), bent.GetModelIndex());
    // 0.07 s of animation a draw: the bent one is drawn ahead to 0.98.
    Win32TestSetClock(2000000000LL);
    system->CFrameTimer::Init();
    system->Tick();
    Win32TestAdvanceClock(100000000LL);
    system->Tick();
    // The bent object gets thirteen renders here and one more below, 14 × 0.07 = 0.98 s, which is
    // nearly the full bend. The straight object renders once, at 0.07 s, still close to upright.
    for (int i = 0; i < 13; ++i)
    {
        bent.Render();
        DrawQueued();
    }
    straight.Render();
    bent.Render();
    DrawQueued();
    // The frame must show both objects at their own positions and in their own poses.
    expectMatchesReference(Presented(), "game_skinned_poses");
    straight.Destroy();
    bent.Destroy();
}

// The test names end in Processor or Shader, so a failure shows which skinning path broke.
INSTANTIATE_TEST_SUITE_P(Paths, SkinnedRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Shader" : "Processor");
                         });
} // namespace
