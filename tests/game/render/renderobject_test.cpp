// renderobject_test.cpp - render objects on the started engine: the quads'
// geometry and placement, kinds and layers, the colour rewrite, shadows,
// missing pictures and models, and the pose of an animated model under a
// frame time it is given (loop, play once, blended switch).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/testing.h"
#include "plcore/gestream.h"
#include "plugin/hanim/stdkey.h"
#include "render/baserender.h"
#include "renderfixture.h"
#include "support/modelbuilder.h"
#include "world/baatomic.h"
#include "world/baclumpstream.h"
#include "world/bamateri.h"

namespace
{
// White leaves the box models' colours unchanged.
const GeRGBA kWhite = {255, 255, 255, 255};

class RenderObjectTest : public GameRenderTest
{
protected:
    void SetUp() override
    {
        GameRenderTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        // A 128 by 64 picture gives the sprite corners at x plus or minus 64 and y plus or minus
        // 32; Shadow.png is what CreateShadow draws.
        WritePicture("Wide.png", 128, 64, GeRGBA{200, 40, 40, 255});
        WritePicture("Shadow.png", 16, 16, GeRGBA{0, 0, 0, 255});
    }

    // The application's frame timer measures `seconds` between its last
    // two ticks; render objects go by the frame time they are given.
    void TickApplication(double seconds)
    {
        // The clock is set to a fixed start and the timer reset, so the two ticks lie exactly
        // `seconds` apart whatever earlier tests did.
        Win32TestSetClock(2000000000LL);
        system->CFrameTimer::Init();
        system->Tick();
        Win32TestAdvanceClock((LONGLONG)(seconds * 1e9));
        system->Tick();
    }

    // An animation of the one-node box: the node moves along x from `from`
    // at time 0 to `to` at time 1.
    // With more nodes, every node slides the same way (an animation for
    // another skeleton).
    void WriteSlide(const std::string &name, GeReal from, GeReal to, int nodes = 1)
    {
        // Two keyframes per node: the first `nodes` keyframes are at time 0 and the next `nodes`
        // at time 1, each pointing back to its node's first keyframe.
        GtAnimAnimation *animation = GtAnimAnimationCreate(gpHANIMSTDKEYFRAMETYPEID, 2 * nodes, 0, 1.0f);
        ASSERT_NE(animation, nullptr);
        for (int node = 0; node < nodes; ++node)
        {
            GpHAnimKeyFrame *first = (GpHAnimKeyFrame *)_gtAnimKeyFrame(animation, node);
            GpHAnimKeyFrame *second = (GpHAnimKeyFrame *)_gtAnimKeyFrame(animation, nodes + node);
            *first = GpHAnimKeyFrame{nullptr, 0.0f, GtQuat{0.0f, 0.0f, 0.0f, 1.0f}, GeV3d{from, 0.0f, 0.0f}};
            *second = GpHAnimKeyFrame{first, 1.0f, GtQuat{0.0f, 0.0f, 0.0f, 1.0f}, GeV3d{to, 0.0f, 0.0f}};
        }
        EXPECT_TRUE(GtAnimAnimationWrite(animation, (folder + name).c_str()));
        GtAnimAnimationDestroy(animation);
    }

    void DrawOne(CBaseRender &object)
    {
        // Queues only this object and draws the queue once, so each call is one frame of its
        // animation.
        queue->Add(&object);
        DrawQueued();
    }
};

// Gives the tests the characters' blended switch.
class BlendingRender : public CBaseRender
{
public:
    using CBaseRender::BlendToAnimation;
};

// The node's x in the world (the hierarchy's matrices are world matrices).
GeReal NodeX(const CBaseRender &object)
{
    // Matrix 0 is the only node of the box model.
    return GpHAnimHierarchyGetMatrixArray(object.GetHierarchy())[0].pos.x;
}

TEST_F(RenderObjectTest, ASpriteIsAsLargeAsItsPictureWithUMirrored)
{
    CBaseRender sprite;
    sprite.Init();
    sprite.CreateSprite("Wide.png");
    GpGeometry *quad = sprite.GetGeometry();
    ASSERT_NE(quad, nullptr);
    // Prelit colours and normals, one coordinate set.
    EXPECT_EQ(GpGeometryGetFlags(quad) & 0x18u, 0x18u);
    EXPECT_EQ(GpGeometryGetNumTexCoordSets(quad), 1);
    ASSERT_EQ(GpGeometryGetNumVertices(quad), 4);
    const GeV3d *v = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(quad, 0));
    const GpTexCoords *uv = GpGeometryGetVertexTexCoords(quad, 1);
    // Half the picture's 128 by 64 size in each direction, with the quad standing in the XY plane.
    const GeV3d corners[4] = {{-64, 32, 0}, {64, 32, 0}, {-64, -32, 0}, {64, -32, 0}};
    // u runs from 1 on the left to 0 on the right, the mirror of the straight mapping in the sized
    // quad.
    const GpTexCoords mirrored[4] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].x, corners[i].x) << i;
        EXPECT_EQ(v[i].y, corners[i].y) << i;
        EXPECT_EQ(v[i].z, corners[i].z) << i;
        EXPECT_EQ(uv[i].u, mirrored[i].u) << i;
        EXPECT_EQ(uv[i].v, mirrored[i].v) << i;
    }
    const GpTriangle *t = GpGeometryGetTriangles(quad);
    // Each triangle's three indices are packed as decimal digits: 0,1,2 gives 12 and 2,1,3 gives
    // 213, splitting the quad along the 1 to 2 diagonal.
    EXPECT_EQ(t[0].vertIndex[0] * 100 + t[0].vertIndex[1] * 10 + t[0].vertIndex[2], 12);
    EXPECT_EQ(t[1].vertIndex[0] * 100 + t[1].vertIndex[1] * 10 + t[1].vertIndex[2], 213);
    EXPECT_NE(GpMaterialGetTexture(GpGeometryGetMaterial(quad, 0)), nullptr);
    sprite.Destroy();
}

TEST_F(RenderObjectTest, ASizedQuadLiesInTheXZPlane)
{
    CBaseRender flat;
    flat.Init();
    flat.CreateSizedSprite(8.0f, "Wide.png");
    const GeV3d *v = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(flat.GetGeometry(), 0));
    const GpTexCoords *uv = GpGeometryGetVertexTexCoords(flat.GetGeometry(), 1);
    // The size 8 sets half of each side in x and z, whatever the picture's 128 by 64 shape.
    const GeV3d corners[4] = {{-8, 0, 8}, {8, 0, 8}, {-8, 0, -8}, {8, 0, -8}};
    const GpTexCoords straight[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].x, corners[i].x) << i;
        EXPECT_EQ(v[i].y, corners[i].y) << i;
        EXPECT_EQ(v[i].z, corners[i].z) << i;
        EXPECT_EQ(uv[i].u, straight[i].u) << i;
        EXPECT_EQ(uv[i].v, straight[i].v) << i;
    }
    flat.Destroy();
}

TEST_F(RenderObjectTest, EachCreationGivesItsKindAndLayer)
{
    WriteBoxModel("Box.dff", 10.0f, kWhite);
    const std::string box = folder + "Box.dff";
    struct Case
    {
        const char *what;
        std::function<void(CBaseRender &)> create;
        GeInt32 kind;
        GeInt32 layer;
    } cases[] = {
        {"sprite", [](CBaseRender &o) { o.CreateSprite("Wide.png"); }, RENDER_SPRITE, 2},
        {"interface", [](CBaseRender &o) { o.CreateInterfaceSprite("Wide.png"); }, RENDER_INTERFACE, 5},
        {"sized", [](CBaseRender &o) { o.CreateSizedSprite(4.0f, "Wide.png"); }, RENDER_FLAT, 1},
        {"quad", [](CBaseRender &o) { o.CreateSizedQuad("Wide.png", 4.0f); }, RENDER_FLAT, 1},
        {"model", [&](CBaseRender &o) { o.LoadClump(box.c_str()); }, RENDER_MODEL, 0},
        {"animated", [&](CBaseRender &o) { o.LoadAnimatedClump(box.c_str(), 2); }, RENDER_ANIMATED_MODEL, 0},
        {"nothing", [](CBaseRender &) {}, RENDER_NONE, 0},
    };
    // Each case starts from a freshly initialised object; the empty creation shows RENDER_NONE
    // with layer 0 as the starting state.
    for (const Case &c : cases)
    {
        CBaseRender object;
        object.Init();
        c.create(object);
        EXPECT_EQ(object.GetRenderKind(), c.kind) << c.what;
        EXPECT_EQ(object.GetLayer(), c.layer) << c.what;
        object.Destroy();
    }
}

TEST_F(RenderObjectTest, AMissingPictureLeavesASpriteEmptyAndASizedQuadUntextured)
{
    CBaseRender sprite, interface, flat;
    // No Init call comes before these creations.
    sprite.CreateSprite("Missing.png");
    interface.CreateInterfaceSprite("Missing.png");
    flat.CreateSizedSprite(4.0f, "Missing.png");
    EXPECT_EQ(sprite.GetRenderKind(), RENDER_NONE);
    EXPECT_EQ(sprite.GetClump(), nullptr);
    EXPECT_EQ(interface.GetRenderKind(), RENDER_NONE);
    // Unlike the sprites, the sized quad keeps its geometry when the picture is missing, with no
    // texture on its material.
    ASSERT_NE(flat.GetGeometry(), nullptr);
    EXPECT_EQ(GpMaterialGetTexture(GpGeometryGetMaterial(flat.GetGeometry(), 0)), nullptr);
    // Drawn, none of them fails.
    queue->Add(&sprite);
    queue->Add(&interface);
    queue->Add(&flat);
    DrawQueued();
    sprite.Destroy();
    interface.Destroy();
    flat.Destroy();
}

TEST_F(RenderObjectTest, AModelThatCannotBeReadDrawsNothing)
{
    CBaseRender model, animated;
    model.LoadClump("NoSuch.dff");
    animated.LoadAnimatedClump("NoSuch.dff", 3);
    animated.LoadAnimation("NoSuch.anm", 0);
    animated.SetAnimation(0);
    animated.SetAnimation(7);
    EXPECT_EQ(model.GetModelIndex(), -1);
    EXPECT_EQ(animated.GetInterpolator(), nullptr);
    queue->Add(&model);
    queue->Add(&animated);
    DrawQueued();
    model.Destroy();
    animated.Destroy();
}

TEST_F(RenderObjectTest, AColourChangeReachesTheVerticesAtTheNextDraw)
{
    CBaseRender flat;
    flat.CreateSizedSprite(4.0f, "Wide.png");
    const GeRGBA *colours = GpGeometryGetPreLightColors(flat.GetGeometry());
    EXPECT_EQ(colours[0].alpha, 255);
    flat.SetColor(GeRGBA{10, 20, 30, 40});
    // SetColor alone leaves the vertices white.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(colours[i].red, 255) << i;
    }
    DrawOne(flat);
    // The colours are fetched again after the draw rather than kept from before it.
    colours = GpGeometryGetPreLightColors(flat.GetGeometry());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(colours[i].red, 10) << i;
        EXPECT_EQ(colours[i].green, 20) << i;
        EXPECT_EQ(colours[i].blue, 30) << i;
        EXPECT_EQ(colours[i].alpha, 40) << i;
    }
    flat.Destroy();
}

TEST_F(RenderObjectTest, AShadowLiesUnderItsOwnerAtAlpha150AndIsQueuedBehindIt)
{
    CBaseRender owner;
    owner.CreateSprite("Wide.png");
    owner.SetPosition(10.0f, 20.0f, 30.0f);
    owner.CreateShadow(8.0f);
    CBaseRender *shadow = owner.GetShadow();
    ASSERT_NE(shadow, nullptr);
    // A second CreateShadow keeps the first shadow: the pointer is unchanged and the corner x
    // below is still 8, not 3.
    owner.CreateShadow(3.0f);
    EXPECT_EQ(owner.GetShadow(), shadow);
    GeRGBA colour;
    // Creating the shadow set the owner's alpha to 150 as well as the shadow's.
    EXPECT_EQ(owner.GetColor(&colour)->alpha, 150);
    EXPECT_EQ(shadow->GetColor(&colour)->alpha, 150);
    EXPECT_EQ(shadow->GetLayer(), 1);
    EXPECT_EQ(shadow->GetRenderKind(), RENDER_FLAT);
    EXPECT_EQ(GpMorphTargetGetVertices(GpGeometryGetMorphTarget(shadow->GetGeometry(), 0))[1].x, 8.0f);
    // Update moves the shadow to the owner's x and z, at height 1.
    EXPECT_TRUE(owner.Update());
    GeV3d at;
    shadow->GetPosition(&at);
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.y, 1.0f);
    EXPECT_EQ(at.z, 30.0f);
    // Render alone queues the owner and then its shadow behind it.
    owner.Render();
    ASSERT_EQ(queue->GetCount(), 2);
    EXPECT_EQ(queue->GetAt(0), &owner);
    EXPECT_EQ(queue->GetAt(1), shadow);
    queue->Clear();
    owner.Destroy();
}

TEST_F(RenderObjectTest, PlacementFollowsTheKind)
{
    CGECamera *camera = cameras->GetCamera();
    // Camera angles are set so that the billboard's facing can be compared with a camera that is
    // turned.
    camera->getAngles()[0] = 10.0f;
    camera->getAngles()[1] = 20.0f;
    CBaseRender sprite, interface, flat;
    sprite.CreateSprite("Wide.png");
    sprite.SetPosition(1.0f, 2.0f, 3.0f);
    sprite.SetScale(2.0f);
    interface.CreateInterfaceSprite("Wide.png");
    interface.SetPosition(100.0f, 50.0f, 400.0f);
    interface.SetRoll(90.0f);
    flat.CreateSizedSprite(4.0f, "Wide.png");
    flat.SetPosition(-5.0f, 6.0f, 7.0f);
    flat.SetYaw(90.0f);
    queue->Add(&sprite);
    queue->Add(&interface);
    queue->Add(&flat);
    DrawQueued();

    // The billboard turns as the camera does, so it faces it.
    const GeMatrix *cameraMatrix = GeFrameGetLTM(GeCameraGetFrame(camera->getCamera()));
    const GeMatrix *billboard = GeFrameGetMatrix(sprite.GetAtomicFrame());
    // With SetScale(2) each axis of the billboard is twice the camera's.
    EXPECT_NEAR(billboard->at.x, 2.0f * cameraMatrix->at.x, 1e-4);
    EXPECT_NEAR(billboard->at.y, 2.0f * cameraMatrix->at.y, 1e-4);
    EXPECT_NEAR(billboard->at.z, 2.0f * cameraMatrix->at.z, 1e-4);
    EXPECT_EQ(billboard->pos.x, 1.0f);
    EXPECT_EQ(billboard->pos.z, 3.0f);

    // The interface picture hangs under the camera's frame, turned in the
    // screen plane.
    EXPECT_EQ(GeFrameGetParent(interface.GetAtomicFrame()), GeCameraGetFrame(camera->getCamera()));
    const GeMatrix *hung = GeFrameGetMatrix(interface.GetAtomicFrame());
    // A roll of 90 turns the right axis onto y.
    EXPECT_NEAR(hung->right.y, 1.0f, 1e-4);
    EXPECT_EQ(hung->pos.z, 400.0f);

    // The flat quad turns about y: its right axis points along -z.
    const GeMatrix *lying = GeFrameGetMatrix(flat.GetAtomicFrame());
    EXPECT_NEAR(lying->right.z, -1.0f, 1e-3);
    EXPECT_EQ(lying->pos.x, -5.0f);
    sprite.Destroy();
    interface.Destroy();
    flat.Destroy();
}

TEST_F(RenderObjectTest, TwoObjectsOfOneModelEachPlaceTheSharedClumpForTheirDraw)
{
    WriteBoxModel("Box.dff", 10.0f, kWhite);
    std::string box = folder + "Box.dff";
    CBaseRender first, second;
    first.LoadClump(box.c_str());
    second.LoadClump(box.c_str());
    // Both objects share one cache entry and therefore one clump.
    ASSERT_EQ(first.GetModelIndex(), second.GetModelIndex());
    first.SetPosition(-20.0f, 0.0f, 100.0f);
    second.SetPosition(20.0f, 0.0f, 100.0f);
    GeFrame *frame = GpClumpGetFrame(models->GetClump(first.GetModelIndex()));
    DrawOne(first);
    // Each draw writes its own object's position into the shared clump frame: -20 after the first
    // draw, 20 after the second.
    EXPECT_EQ(GeFrameGetMatrix(frame)->pos.x, -20.0f);
    DrawOne(second);
    EXPECT_EQ(GeFrameGetMatrix(frame)->pos.x, 20.0f);
    first.Destroy();
    second.Destroy();
}

TEST_F(RenderObjectTest, AnAnimationAdvancesBySevenTenthsOfTheFrameTime)
{
    WriteBoxModel("Box.dff", 10.0f, kWhite);
    WriteSlide("Slide.anm", 0.0f, 100.0f);
    CBaseRender walker;
    walker.LoadAnimatedClump((folder + "Box.dff").c_str(), 2);
    ASSERT_NE(walker.GetInterpolator(), nullptr);
    walker.LoadAnimation((folder + "Slide.anm").c_str(), 0);
    walker.SetAnimation(0);
    // The application's last frame took 0.5 s; the draws are given 0.1 s.
    TickApplication(0.5);
    // Draws go by this 0.1 s, not by the timer's 0.5 s. Each draw moves the animation by 0.7 × 0.1
    // = 0.07, and the slide gives x = 100t, so x is 7 after one draw and 14 after two.
    frameTime = 0.1;
    DrawOne(walker);
    EXPECT_NEAR(NodeX(walker), 7.0f, 1e-3);
    DrawOne(walker);
    EXPECT_NEAR(NodeX(walker), 14.0f, 1e-3);
    walker.Destroy();
}

TEST_F(RenderObjectTest, APlayOnceAnimationFreezesOncePast099)
{
    WriteBoxModel("Box.dff", 10.0f, kWhite);
    WriteSlide("Slide.anm", 0.0f, 100.0f);
    CBaseRender walker;
    walker.LoadAnimatedClump((folder + "Box.dff").c_str(), 1);
    walker.LoadAnimation((folder + "Slide.anm").c_str(), 0);
    walker.SetAnimation(0);
    walker.SetPlayOnce(true);
    // 14 draws reach 0.98, still below 0.99.
    frameTime = 0.1;
    // 0.07 a draw: the 15th draw passes 0.99.
    for (int i = 0; i < 14; ++i)
    {
        DrawOne(walker);
    }
    EXPECT_FALSE(walker.IsAnimationEnded());
    DrawOne(walker);
    // The 15th draw reaches 1.05, past 0.99, so the animation ends.
    EXPECT_TRUE(walker.IsAnimationEnded());
    GeReal frozen = NodeX(walker);
    GeReal time = walker.GetInterpolator()->currentTime;
    DrawOne(walker);
    DrawOne(walker);
    EXPECT_EQ(NodeX(walker), frozen);
    // Later draws change neither the pose nor the interpolator's time.
    EXPECT_EQ(walker.GetInterpolator()->currentTime, time);
    walker.Destroy();
}

TEST_F(RenderObjectTest, ABlendedSwitchShowsTheOldPoseOnceThenPlaysTheNewFromItsStart)
{
    WriteBoxModel("Box.dff", 10.0f, kWhite);
    WriteSlide("Slide.anm", 0.0f, 100.0f);
    WriteSlide("Back.anm", -50.0f, -150.0f);
    BlendingRender walker;
    walker.LoadAnimatedClump((folder + "Box.dff").c_str(), 2);
    walker.LoadAnimation((folder + "Slide.anm").c_str(), 0);
    walker.LoadAnimation((folder + "Back.anm").c_str(), 1);
    walker.SetAnimation(0);
    // 0.7 × 1/70 = 0.01 a draw, so after one draw the slide is at x = 1.
    frameTime = 1.0 / 70.0;
    DrawOne(walker);
    GeReal before = NodeX(walker);
    EXPECT_NEAR(before, 1.0f, 1e-3);
    walker.BlendToAnimation(1);
    DrawOne(walker);
    // The first draw after the switch still shows the old pose.
    EXPECT_NEAR(NodeX(walker), before, 1e-3);
    DrawOne(walker);
    // The next draw plays Back.anm from its start: -50 + (-100 × 0.01) = -51.
    EXPECT_NEAR(NodeX(walker), -51.0f, 1e-3);
    walker.Destroy();
}

TEST_F(RenderObjectTest, AnEmptySlotOrAnotherSkeletonsAnimationLeavesThePose)
{
    WriteBoxModel("Box.dff", 10.0f, kWhite);
    WriteSlide("Slide.anm", 0.0f, 100.0f);
    WriteSlide("Pair.anm", -500.0f, 500.0f, 2);
    CBaseRender walker;
    walker.LoadAnimatedClump((folder + "Box.dff").c_str(), 3);
    walker.LoadAnimation((folder + "Slide.anm").c_str(), 0);
    walker.LoadAnimation((folder + "Pair.anm").c_str(), 2);
    walker.LoadAnimation((folder + "Slide.anm").c_str(), 5);
    walker.SetAnimation(0);
    frameTime = 0.1;
    DrawOne(walker);
    // Slot 1 was never loaded, -1 is below zero, slot 3 holds nothing, and slot 2 holds the
    // two-node Pair.anm. The expected 14 is slot 0 going on from 7 after its second draw, so none
    // of these four calls changed the playing animation.
    walker.SetAnimation(1);
    walker.SetAnimation(-1);
    walker.SetAnimation(3);
    walker.SetAnimation(2);
    DrawOne(walker);
    EXPECT_NEAR(NodeX(walker), 14.0f, 1e-3);
    walker.Destroy();
}

TEST_F(RenderObjectTest, ASphereTouchesAPlacedScaledModelOnlyAtItsTriangles)
{
    WriteBoxModel("Box.dff", 15.0f, kWhite);
    CBaseRender box, sprite;
    box.LoadClump((folder + "Box.dff").c_str());
    box.SetPosition(100.0f, 0.0f, 0.0f);
    box.SetScale(2.0f);
    struct Case
    {
        GeReal x, y, z, radius;
        // With a 15 half-size scaled by 2 at x = 100, the box's faces lie at 70 and 130 in x and
        // at plus or minus 30 in y and z.
        bool hit;
    } cases[] = {
        {131.0f, 0.0f, 0.0f, 2.0f, true},  // across the +x face at 130
        {100.0f, 31.0f, 5.0f, 2.0f, true}, // across the top at 30
        {100.0f, 0.0f, 0.0f, 1.0f, false}, // inside, touching no face
        {16.0f, 0.0f, 0.0f, 2.0f, false},  // where the model stands unplaced
        {135.0f, 0.0f, 0.0f, 2.0f, false},
    };
    for (const Case &c : cases)
    {
        // The test goes by triangles only: a sphere wholly inside the box touches none of them,
        // while one crossing a face does.
        EXPECT_EQ(box.IntersectSphere(c.x, c.y, c.z, c.radius, frameTime), c.hit) << c.x << " " << c.y;
    }
    // Pictures and empty objects have no triangles to touch.
    sprite.CreateSprite("Wide.png");
    EXPECT_FALSE(sprite.IntersectSphere(0.0f, 0.0f, 0.0f, 100.0f, frameTime));
    CBaseRender nothing;
    EXPECT_FALSE(nothing.IntersectSphere(0.0f, 0.0f, 0.0f, 100.0f, frameTime));
    box.Destroy();
    sprite.Destroy();
}

TEST_F(RenderObjectTest, ASphereTestAdvancesTheAnimationOnceMore)
{
    WriteBoxModel("Box.dff", 15.0f, kWhite);
    WriteSlide("Slide.anm", 0.0f, 100.0f);
    CBaseRender walker;
    walker.LoadAnimatedClump((folder + "Box.dff").c_str(), 1);
    walker.LoadAnimation((folder + "Slide.anm").c_str(), 0);
    walker.SetAnimation(0);
    walker.SetPosition(100.0f, 0.0f, 0.0f);
    walker.SetScale(2.0f);
    // The tests are given 0.1 s, the application's last frame took 0.5 s.
    TickApplication(0.5);
    // Time 0.07: the box's centre at 100 + 2 x 7, its +x face at 144.
    EXPECT_TRUE(walker.IntersectSphere(144.0f, 0.0f, 0.0f, 1.0f, 0.1));
    // Time 0.14: the face has moved on to 158; at 0.21 to 172.
    EXPECT_FALSE(walker.IntersectSphere(144.0f, 0.0f, 0.0f, 1.0f, 0.1));
    // After three calls the time is 0.21: centre 100 + 2 × 21 = 142, face at 172.
    EXPECT_TRUE(walker.IntersectSphere(172.0f, 0.0f, 0.0f, 1.0f, 0.1));
    // The node's x equals the centre, 142, after the three advances.
    EXPECT_NEAR(NodeX(walker), 100.0f + 2.0f * 21.0f, 1e-3);
    walker.Destroy();
}

// Each prefix, the empty file too, is told on a line of its own with the
// reason.
TEST_F(RenderObjectTest, EveryPrefixOfAnAnimationLeavesItsSlotEmpty)
{
    WriteBoxModel("Box.dff", 10.0f, kWhite);
    WriteSlide("Slide.anm", 0.0f, 100.0f);
    const std::vector<unsigned char> bytes = ReadBytes(folder + "Slide.anm");
    ASSERT_GT(bytes.size(), 24u);
    CBaseRender walker;
    walker.LoadAnimatedClump((folder + "Box.dff").c_str(), 1);
    frameTime = 0.1;
    // The length runs from 0 up to one byte short of the whole file, so only cut files are loaded
    // into slot 0.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        WriteBytes(folder + "Cut.anm", std::vector<unsigned char>(bytes.begin(), bytes.begin() + length));
        ::testing::internal::CaptureStderr();
        walker.LoadAnimation((folder + "Cut.anm").c_str(), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // rfind with start 0 checks that the message begins with the game's prefix and the quoted
        // path.
        EXPECT_EQ(said.rfind("PiloTumbo: animation \"" + folder + "Cut.anm\" cannot be read (engine error", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // The failed load leaves slot 0 empty, so choosing it gives the interpolator no current
        // animation.
        walker.SetAnimation(0);
        DrawOne(walker);
        EXPECT_EQ(GtAnimInterpolatorGetCurrentAnim(walker.GetInterpolator()), nullptr) << length;
    }
    walker.Destroy();
}

TEST_F(RenderObjectTest, AnAnimatedModelWithoutHierarchyDrawsAsItStands)
{
    GpClump *clump = GpClumpCreate();
    GpClumpSetFrame(clump, GeFrameCreate());
    GpAtomic *atomic = GpAtomicCreate();
    GpGeometry *box = BuildShadedBox(5.0f, kWhite);
    GpAtomicSetGeometry(atomic, box, 0);
    GpGeometryDestroy(box);
    // The atomic sits on the root frame and no hierarchy is set, so the file has no animation data
    // at all.
    GpAtomicSetFrame(atomic, GpClumpGetFrame(clump));
    GpClumpAddAtomic(clump, atomic);
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMWRITE, (folder + "Plain.dff").c_str());
    ASSERT_NE(stream, nullptr);
    GpClumpStreamWrite(clump, stream);
    GeStreamClose(stream, NULL);
    GpClumpDestroy(clump);

    CBaseRender plain;
    plain.LoadAnimatedClump((folder + "Plain.dff").c_str(), 2);
    // The kind is still animated and the model is kept even though there is no hierarchy and no
    // interpolator.
    EXPECT_EQ(plain.GetRenderKind(), RENDER_ANIMATED_MODEL);
    EXPECT_NE(plain.GetModelIndex(), -1);
    EXPECT_EQ(plain.GetHierarchy(), nullptr);
    EXPECT_EQ(plain.GetInterpolator(), nullptr);
    // SetAnimation has nothing to act on here; the draw must still place the clump frame at z 50.
    plain.SetAnimation(0);
    plain.SetPosition(0.0f, 0.0f, 50.0f);
    DrawOne(plain);
    EXPECT_EQ(GeFrameGetMatrix(GpClumpGetFrame(models->GetClump(plain.GetModelIndex())))->pos.z, 50.0f);
    plain.Destroy();
}

TEST_F(RenderObjectTest, FramesAreFoundByTheirNodeId)
{
    GeFrame *root = GeFrameCreate();
    GeFrame *a = GeFrameCreate();
    GeFrame *b = GeFrameCreate();
    GeFrame *c = GeFrameCreate();
    GeFrameAddChild(root, a);
    GeFrameAddChild(root, b);
    GeFrameAddChild(b, c);
    GpHAnimFrameSetID(a, 3);
    GpHAnimFrameSetID(b, 4);
    GpHAnimFrameSetID(c, 1058);
    // c sits under b, so the search reaches a grandchild of root; an id no frame carries (99)
    // leaves found null.
    FrameSearch hand = {1058, nullptr};
    GeFrameForAllChildren(root, FindFrameByIdCallBack, &hand);
    EXPECT_EQ(hand.found, c);
    FrameSearch none = {99, nullptr};
    GeFrameForAllChildren(root, FindFrameByIdCallBack, &none);
    EXPECT_EQ(none.found, nullptr);
    // Destroys root together with the frames added under it.
    GeFrameDestroyHierarchy(root);
}
} // namespace
