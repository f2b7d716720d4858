// constraints_test.cpp - what makes the generated set playable, as tables:
// picture sizes (full-screen pictures 800 x 600, others sized for where the
// screens put them, light neutral pictures where the game tints), models
// with their hierarchy below the root, their node counts, the hand node, one
// unsplit skin on the animated ones and their sizes in world units, animations matching their skeletons with the
// durations the game relies on and loops closing on their first pose, maps
// of odd size holding every tile type, the address, sounds at -3 dBFS without
// clicks, music ending on a bar line, and the level's clearing and extent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "assetgen/enginesession.h"
#include "assetsets.h"
#include "common/ge/cgehelpers.h"
#include "geimage.h"
#include "plugin/hanim/gphanim.h"
#include "plugin/skin2/gpskin.h"
#include "tool/anim/gtanim.h"
#include "tool/png/gtpng.h"
#include "world/baatomic.h"
#include "world/babinwor.h"
#include "world/baworld.h"

namespace
{
std::string SetFile(const std::string &relative)
{
    return AssetSet("a") + "/" + relative;
}

unsigned BigEndian(const std::vector<unsigned char> &bytes, size_t at)
{
    return (unsigned)bytes[at] << 24 | (unsigned)bytes[at + 1] << 16 | (unsigned)bytes[at + 2] << 8 | bytes[at + 3];
}

// -------------------------------------------------------------------------
// Pictures

TEST(AssetPictures, AHundredPicturesAndTheMaterialTexturesBesideThem)
{
    std::vector<std::string> names = CataloguePaths("Image/Textures/");
    int game = 0;
    for (const std::string &name : names)
    {
        bool material = name.find('/') == std::string::npos && name != "Shadow.png";
        if (material)
        {
            // Named in texture chunks without extension, under 32 characters.
            EXPECT_LT(name.size() - 4, 32u) << name;
            EXPECT_EQ(FileBytes(SetFile("Image/Textures/" + name.substr(0, name.size() - 4) + ".bmp")).size(), 0u);
        }
        else
        {
            game++;
        }
    }
    EXPECT_EQ(game, 100); // the game's 93, the title's five notices and the room's two
}

TEST(AssetPictures, SizesFollowWhereTheScreensPutThem)
{
    struct Size
    {
        const char *name;
        unsigned minWidth, maxWidth, minHeight, maxHeight;
    };
    const Size sizes[] = {
        {"Logo/Logo.png", 800, 800, 600, 600},
        {"Loading/Loading.png", 800, 800, 600, 600},
        {"Credit/Credit.png", 800, 800, 600, 600},
        {"Title/Sky.png", 800, 800, 600, 600},
        {"Score/Score.png", 800, 800, 600, 600},
        {"Room/BackGround.png", 800, 800, 600, 600},
        {"Opening/1.png", 800, 800, 600, 600},
        {"Opening/9.png", 800, 800, 600, 600},
        {"Opening/10.png", 800, 800, 600, 600},
        {"Opening/12.png", 800, 800, 600, 600},
        {"Fruit/Normal.png", 90, 120, 90, 120},
        {"Fruit/Terminate.png", 90, 120, 90, 120},
        {"Fruit/Absorb.png", 90, 120, 90, 120},
        {"Fruit/Stone.png", 90, 120, 90, 120},
        {"Room/Button_Left.png", 80, 120, 80, 120},
        {"Room/Button_Right.png", 80, 120, 80, 120},
        {"InterFace/MiniMap.png", 1, 10, 1, 10},
        {"Score/Score_One.png", 12, 16, 8, 40},
        {"InterFace/Power_One.png", 14, 22, 14, 22},
        {"InterFace/TimeGage.png", 495, 495, 8, 40},
        {"InterFace/InterFace_OutLine.png", 800, 800, 100, 300},
        // The credits hang it centred 50 pixels from the right edge.
        {"Room/Help_Exit.png", 40, 100, 20, 60},
    };
    for (const Size &size : sizes)
    {
        std::vector<unsigned char> bytes = FileBytes(SetFile(std::string("Image/Textures/") + size.name));
        ASSERT_GE(bytes.size(), 24u) << size.name;
        EXPECT_EQ(memcmp(bytes.data(), "\x89PNG", 4), 0) << size.name;
        unsigned w = BigEndian(bytes, 16), h = BigEndian(bytes, 20);
        EXPECT_TRUE(w >= size.minWidth && w <= size.maxWidth && h >= size.minHeight && h <= size.maxHeight)
            << size.name << " " << w << " x " << h;
    }
    // The copies are copies.
    EXPECT_EQ(FileBytes(SetFile("Image/Textures/Fruit/WorldTimer.png")),
              FileBytes(SetFile("Image/Textures/InterFace/WorldTimer.png")));
    EXPECT_EQ(FileBytes(SetFile("Image/Textures/Fruit/WorldTimer_Needle.png")),
              FileBytes(SetFile("Image/Textures/InterFace/WorldTimer_Needle.png")));
}

// The readers refuse a picture past the bound a picture file may have: every
// picture of the game stays far below it.
TEST(AssetPictures, EveryPictureIsFarBelowTheBoundOfAPictureFile)
{
    std::vector<std::string> pictures;
    for (const std::string &path : CataloguePaths(""))
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0)
            pictures.push_back(path);
    ASSERT_FALSE(pictures.empty());
    for (const std::string &path : pictures)
    {
        std::vector<unsigned char> bytes = FileBytes(SetFile(path));
        ASSERT_GE(bytes.size(), 24u) << path;
        const unsigned long long pixels = (unsigned long long)BigEndian(bytes, 16) * BigEndian(bytes, 20);
        EXPECT_LE(pixels, (unsigned long long)geIMAGEFILEMAXPIXELS / 16) << path;
    }
}

// The game multiplies these by a colour: their visible pixels are light grey
// to white, with no hue of their own.
TEST(AssetPictures, PicturesTheGameTintsAreLightAndNeutral)
{
    EngineSession engine(64, 64);
    ASSERT_TRUE(engine.Started());
    for (const char *name : {"Effect/Tile.png", "Effect/Grow_Light.png", "Score/Score_One.png", "InterFace/MiniMap.png",
                             "Effect/ButterFly0.png", "Effect/ButterFly1.png", "Room/Room.png"})
    {
        GeImage *image = GtPNGImageRead(SetFile(std::string("Image/Textures/") + name).c_str());
        ASSERT_NE(image, nullptr) << name;
        ASSERT_EQ(GeImageGetDepth(image), 32) << name;
        double sum = 0, weight = 0, hue = 0;
        for (GeInt32 y = 0; y < GeImageGetHeight(image); y++)
            for (GeInt32 x = 0; x < GeImageGetWidth(image); x++)
            {
                const GeUInt8 *p = GeImageGetPixels(image) + y * GeImageGetStride(image) + 4 * x;
                double a = p[3] / 255.0;
                sum += a * (p[0] + p[1] + p[2]) / 3.0;
                hue = std::max(hue, a > 0.5 ? (double)std::max(
                                                  {std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])})
                                            : 0.0);
                weight += a;
            }
        GeImageDestroy(image);
        ASSERT_GT(weight, 0) << name;
        EXPECT_GT(sum / weight, 150) << name;
        EXPECT_LE(hue, 8) << name;
    }
}

// The move gauge lies under the frame: along the path its foot marker takes
// (radius 60 around screen (200, 560), from straight right at a full step
// allowance over the top to 70 degrees left of up at none) the frame is
// clear and the gauge at rest is opaque just inside the path.
TEST(AssetPictures, TheMoveGaugeShowsThroughTheFrameAlongItsFootsPath)
{
    EngineSession engine(64, 64);
    ASSERT_TRUE(engine.Started());
    GeImage *frame = GtPNGImageRead(SetFile("Image/Textures/InterFace/InterFace_OutLine.png").c_str());
    GeImage *gauge = GtPNGImageRead(SetFile("Image/Textures/InterFace/MoveGage.png").c_str());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(gauge, nullptr);
    auto alpha = [](GeImage *image, double x, double y)
    {
        const GeUInt8 *p = GeImageGetPixels(image) + (GeInt32)y * GeImageGetStride(image) + 4 * (GeInt32)x;
        return p[3];
    };
    for (int allowance = 5; allowance <= 95; allowance += 10)
    {
        // The foot marker's angle, clockwise from up, as the interface places it.
        double roll = -(160 - allowance / 100.0 * 160);
        double angle = (90 + roll) * 3.14159265 / 180;
        double r = 52;
        // The frame's top left is screen (0, 400); the gauge's centre is (203, 560).
        EXPECT_EQ(alpha(frame, 203 + r * std::sin(angle), 160 - r * std::cos(angle)), 0) << allowance;
        // At rest (roll 0) the gauge's picture is unturned; its centre is (64, 64).
        EXPECT_EQ(alpha(gauge, 64 + r * std::sin(angle), 64 - r * std::cos(angle)), 255) << allowance;
    }
    GeImageDestroy(frame);
    GeImageDestroy(gauge);
}

// Pictures that share their layer with pictures drawn on them: the render
// queue's sort does not keep the order of equal layers, so where the others
// lie they must be clear, or the others show through them only at times.
TEST(AssetPictures, PicturesUnderOthersOfTheirLayerAreClearWhereTheOthersLie)
{
    struct Under
    {
        const char *name;
        int x0, y0, x1, y1; // the others' pixels
    };
    // The mini-map's markers on the 7 x 7 board: 10 pixels apart about its centre.
    const Under unders[] = {{"InterFace/MiniMap_OutLine.png", 48 - 35, 48 - 35, 48 + 35, 48 + 35}};
    EngineSession engine(64, 64);
    ASSERT_TRUE(engine.Started());
    for (const Under &under : unders)
    {
        GeImage *image = GtPNGImageRead(SetFile(std::string("Image/Textures/") + under.name).c_str());
        ASSERT_NE(image, nullptr) << under.name;
        int opaque = 0;
        for (int y = under.y0; y < under.y1; y++)
            for (int x = under.x0; x < under.x1; x++)
                opaque += GeImageGetPixels(image)[y * GeImageGetStride(image) + 4 * x + 3] != 0;
        EXPECT_EQ(opaque, 0) << under.name;
        GeImageDestroy(image);
    }
}

// -------------------------------------------------------------------------
// Models and animations

struct ModelLimits
{
    const char *name;
    int nodes;
    float minHeight, maxHeight; // top of the model at rest
    float maxReach;             // the farthest vertex from the y axis
};

const ModelLimits kModels[] = {
    {"Stone.dff", 1, 20, 80, 60},
    {"Nam_tree01.dff", 1, 90, 160, 60},
    {"Nam_tree02.dff", 1, 90, 160, 60},
    {"Present_Tree01.dff", 1, 90, 160, 60},
    {"Present_Tree02.dff", 1, 90, 160, 60},
    {"Present_Tree03.dff", 1, 90, 160, 60},
    {"Present_Tree04.dff", 1, 90, 160, 60},
    {"Fruit_Normal.dff", 1, 12, 22, 20},
    {"Fruit_Terminate.dff", 1, 12, 22, 20},
    {"Fruit_Absorb.dff", 1, 12, 22, 20},
    {"Fruit_Stone.dff", 1, 12, 22, 20},
    {"Clone/Fruit_Normal.dff", 1, 12, 22, 20},
    {"Clone/Fruit_Terminate.dff", 1, 12, 22, 20},
    {"Clone/Fruit_Absorb.dff", 1, 12, 22, 20},
    {"Clone/Fruit_Stone.dff", 1, 12, 22, 20},
    {"TreeFolk0.dff", 13, 110, 140, 70},
    {"TreeFolk1.dff", 13, 110, 140, 70},
    {"TreeFolk2.dff", 13, 110, 140, 70},
    {"TreeFolk3.dff", 13, 110, 140, 70},
    {"SpecialTreeFolk.dff", 13, 110, 140, 70},
    {"PIGBAT.dff", 7, 5, 30, 30},
    {"MiniDragon.dff", 9, 20, 120, 120},
};

GeFrame *FindHierarchyFrame(GeFrame *frame, void *data)
{
    GeFrame **found = (GeFrame **)data;
    if (!*found && GpHAnimFrameGetHierarchy(frame))
        *found = frame;
    if (!*found)
        GeFrameForAllChildren(frame, FindHierarchyFrame, data);
    return *found ? NULL : frame;
}

struct Extent
{
    float top = -1e9f, reach = 0;
};

GpAtomic *Measure(GpAtomic *atomic, void *data)
{
    Extent *extent = (Extent *)data;
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    const GeMatrix *ltm = GeFrameGetLTM(GpAtomicGetFrame(atomic));
    const GeV3d *vertices = GpMorphTargetGetVertices(GpGeometryGetMorphTarget(geometry, 0));
    for (GeInt32 v = 0; v < GpGeometryGetNumVertices(geometry); v++)
    {
        GeV3d p;
        GeV3dTransformPoint(&p, &vertices[v], ltm);
        extent->top = std::max(extent->top, p.y);
        extent->reach = std::max(extent->reach, std::sqrt(p.x * p.x + p.z * p.z));
    }
    return atomic;
}

class AssetModels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Started());
        ASSERT_TRUE(folder.Changed());
        GeImageSetPath("./Image/Textures/");
    }
    EngineSession engine{64, 64};
    WorkingFolder folder{AssetSet("a")};
};

TEST_F(AssetModels, HierarchyBelowTheRootNodeCountsAndSizes)
{
    std::vector<GeInt32> treeFolkIds;
    for (const ModelLimits &limits : kModels)
    {
        GpClump *clump = ReadClumpFile((std::string("./Image/Clump/") + limits.name).c_str());
        ASSERT_NE(clump, nullptr) << limits.name;
        GeFrame *root = GpClumpGetFrame(clump);
        EXPECT_EQ(GpHAnimFrameGetHierarchy(root), nullptr) << limits.name;
        GeFrame *holder = NULL;
        GeFrameForAllChildren(root, FindHierarchyFrame, &holder);
        ASSERT_NE(holder, nullptr) << limits.name;
        // On the root's first child.
        EXPECT_EQ(holder, root->child) << limits.name;
        GpHAnimHierarchy *hierarchy = GpHAnimFrameGetHierarchy(holder);
        EXPECT_EQ(hierarchy->numNodes, limits.nodes) << limits.name;
        EXPECT_LE(hierarchy->numNodes, 28) << limits.name;
        if (limits.nodes == 13)
        {
            std::vector<GeInt32> ids;
            for (GeInt32 n = 0; n < hierarchy->numNodes; n++)
                ids.push_back(hierarchy->pNodeInfo[n].nodeID);
            EXPECT_GE(GpHAnimIDGetIndex(hierarchy, 1058), 0) << limits.name;
            if (treeFolkIds.empty())
                treeFolkIds = ids;
            EXPECT_EQ(ids, treeFolkIds) << limits.name; // one skeleton, node for node
        }
        if (limits.nodes > 1)
        {
            // One skinned atomic on the root frame, a bone per node, not split.
            ASSERT_EQ(GpClumpGetNumAtomics(clump), 1) << limits.name;
            GpAtomic *atomic = NULL;
            GpClumpForAllAtomics(
                clump,
                [](GpAtomic *a, void *data)
                {
                    *(GpAtomic **)data = a;
                    return a;
                },
                &atomic);
            EXPECT_EQ(GpAtomicGetFrame(atomic), root) << limits.name;
            const GpSkin *skin = GpSkinGeometryGetSkin(GpAtomicGetGeometry(atomic));
            ASSERT_NE(skin, nullptr) << limits.name;
            EXPECT_EQ((GeInt32)GpSkinGetNumBones(skin), limits.nodes) << limits.name;
            EXPECT_FALSE(GpSkinIsSplit(skin)) << limits.name;
        }
        Extent extent;
        GpClumpForAllAtomics(clump, Measure, &extent);
        EXPECT_GE(extent.top, limits.minHeight) << limits.name;
        EXPECT_LE(extent.top, limits.maxHeight) << limits.name;
        EXPECT_LE(extent.reach, limits.maxReach) << limits.name;
        GpClumpDestroy(clump);
    }
}

struct AnimationLimits
{
    const char *name;
    int nodes;
    float minDuration, maxDuration;
    bool loops;
};

const AnimationLimits kAnimations[] = {
    {"Walk.anm", 13, 0.3f, 1.0f, true},
    {"Stay_Breath.anm", 13, 1.0f, 3.0f, true},
    {"Stay_Around.anm", 13, 1.0f, 3.0f, true},
    {"Ready_Shoot.anm", 13, 1.0f, 1.0f, false},
    {"Shoot_Under45.anm", 13, 0.4f, 0.6f, false},
    {"Shoot_Over45.anm", 13, 2.2f, 2.6f, false},
    {"Dance.anm", 13, 1.0f, 3.0f, true},
    {"Lose.anm", 13, 1.0f, 3.0f, true},
    {"pig.anm", 7, 1.0f, 3.0f, true},
    {"MiniDragon.anm", 9, 1.0f, 3.0f, true},
};

bool SamePose(const GpHAnimKeyFrame &a, const GpHAnimKeyFrame &b)
{
    return a.q.real == b.q.real && a.q.imag.x == b.q.imag.x && a.q.imag.y == b.q.imag.y && a.q.imag.z == b.q.imag.z &&
           a.t.x == b.t.x && a.t.y == b.t.y && a.t.z == b.t.z;
}

TEST_F(AssetModels, AnimationsMatchTheirSkeletonsInOrderAndLength)
{
    for (const AnimationLimits &limits : kAnimations)
    {
        GtAnimAnimation *animation = GtAnimAnimationRead((std::string("./Image/Animation/") + limits.name).c_str());
        ASSERT_NE(animation, nullptr) << limits.name;
        GeInt32 n = GtAnimAnimationGetNumNodes(animation);
        EXPECT_EQ(n, limits.nodes) << limits.name;
        EXPECT_GE(animation->duration, limits.minDuration) << limits.name;
        EXPECT_LE(animation->duration, limits.maxDuration) << limits.name;
        const GpHAnimKeyFrame *frames = (const GpHAnimKeyFrame *)animation->pFrames;
        std::map<const GpHAnimKeyFrame *, int> node;
        std::vector<const GpHAnimKeyFrame *> first(n), last(n);
        for (GeInt32 i = 0; i < animation->numFrames; i++)
        {
            const GpHAnimKeyFrame *frame = &frames[i];
            if (i < n)
            {
                EXPECT_EQ(frame->time, 0.0f) << limits.name;
                node[frame] = i;
                first[i] = last[i] = frame;
                continue;
            }
            // Later keyframes follow their node's previous one, in order of its time.
            ASSERT_TRUE(node.count(frame->prevFrame)) << limits.name << " keyframe " << i;
            EXPECT_GT(frame->time, frame->prevFrame->time) << limits.name;
            if (i > n)
            {
                EXPECT_GE(frame->prevFrame->time, frames[i - 1].prevFrame->time) << limits.name;
            }
            node[frame] = node[frame->prevFrame];
            last[node[frame]] = frame;
        }
        for (GeInt32 k = 0; k < n; k++)
        {
            EXPECT_EQ(last[k]->time, animation->duration) << limits.name << " node " << k;
            if (limits.loops)
            {
                EXPECT_TRUE(SamePose(*first[k], *last[k])) << limits.name << " node " << k;
            }
        }
        GtAnimAnimationDestroy(animation);
    }
}

// A played-once animation freezes once its time passes 0.99: the aiming pose
// is final by then.
TEST_F(AssetModels, ReadyShootIsFinalBeforeTheFreeze)
{
    GtAnimAnimation *animation = GtAnimAnimationRead("./Image/Animation/Ready_Shoot.anm");
    ASSERT_NE(animation, nullptr);
    const GpHAnimKeyFrame *frames = (const GpHAnimKeyFrame *)animation->pFrames;
    for (GeInt32 i = 0; i < animation->numFrames; i++)
        if (frames[i].time == animation->duration)
        {
            ASSERT_NE(frames[i].prevFrame, nullptr);
            EXPECT_LE(frames[i].prevFrame->time, 0.99f);
            EXPECT_TRUE(SamePose(frames[i], *frames[i].prevFrame)) << "keyframe " << i;
        }
    GtAnimAnimationDestroy(animation);
}

GeFrame *FindNode(GeFrame *frame, void *data)
{
    std::pair<GeInt32, GeFrame *> *search = (std::pair<GeInt32, GeFrame *> *)data;
    if (!search->second && GpHAnimFrameGetID(frame) == search->first)
        search->second = frame;
    if (!search->second)
        GeFrameForAllChildren(frame, FindNode, data);
    return search->second ? NULL : frame;
}

// The right hand (node 1058, on the -x side) is raised near (-15, 110, 0)
// when the fruit leaves it: 0.3 s into the low throw and 1.9 s into the high
// one; while aiming it is up and back.
TEST_F(AssetModels, TheHandReleasesTheFruitAboveTheRightShoulder)
{
    struct Moment
    {
        const char *animation;
        float time;
    };
    for (const Moment &moment :
         {Moment{"Shoot_Under45.anm", 0.3f}, Moment{"Shoot_Over45.anm", 1.9f}, Moment{"Ready_Shoot.anm", 1.0f}})
    {
        GpClump *clump = ReadClumpFile("./Image/Clump/TreeFolk0.dff");
        ASSERT_NE(clump, nullptr);
        GeFrame *holder = NULL;
        GeFrameForAllChildren(GpClumpGetFrame(clump), FindHierarchyFrame, &holder);
        ASSERT_NE(holder, nullptr);
        GpHAnimHierarchy *hierarchy = GpHAnimFrameGetHierarchy(holder);
        GpHAnimHierarchySetFlags(hierarchy, hierarchy->flags | gpHANIMHIERARCHYWRITEFRAMEMATRICES |
                                                gpHANIMHIERARCHYWRITEFRAMELTMS);
        GpHAnimHierarchyAttach(hierarchy);
        GpHAnimHierarchySetKeyFrameCallBacks(hierarchy, gpHANIMSTDKEYFRAMETYPEID);
        GtAnimAnimation *animation =
            GtAnimAnimationRead((std::string("./Image/Animation/") + moment.animation).c_str());
        ASSERT_NE(animation, nullptr);
        ASSERT_TRUE(GpHAnimHierarchySetCurrentAnim(hierarchy, animation));
        ASSERT_TRUE(GpHAnimHierarchySetCurrentAnimTime(hierarchy, moment.time));
        ASSERT_TRUE(GpHAnimHierarchyUpdateMatrices(hierarchy));
        std::pair<GeInt32, GeFrame *> search(1058, (GeFrame *)NULL);
        GeFrameForAllChildren(GpClumpGetFrame(clump), FindNode, &search);
        ASSERT_NE(search.second, nullptr);
        const GeV3d hand = GeFrameGetLTM(search.second)->pos;
        EXPECT_NEAR(hand.y, 110, 15) << moment.animation;
        if (moment.time < 1.0f || moment.time > 1.5f) // the releases
        {
            EXPECT_NEAR(hand.x, -15, 15) << moment.animation;
            EXPECT_NEAR(hand.z, 0, 20) << moment.animation;
        }
        GtAnimAnimationDestroy(animation);
        GpClumpDestroy(clump);
    }
}

GpAtomic *CountTriangles(GpAtomic *atomic, void *data)
{
    *(int *)data += GpGeometryGetNumTriangles(GpAtomicGetGeometry(atomic));
    return atomic;
}

int ModelTriangles(const char *name)
{
    GpClump *clump = ReadClumpFile((std::string("./Image/Clump/") + name).c_str());
    EXPECT_NE(clump, nullptr) << name;
    int triangles = 0;
    if (clump)
    {
        GpClumpForAllAtomics(clump, CountTriangles, &triangles);
        GpClumpDestroy(clump);
    }
    return triangles;
}

// The busiest match frame: the level, a 7 x 7 board planted with the
// largest tree (the special tree-folk in the centre), four tree-folk, the
// larger creature, a flying and a held fruit.
TEST_F(AssetModels, TheBusiestMatchFrameStaysNearTwentyFiveThousandTriangles)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, "./Image/World/World.bsp");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(GeStreamFindChunk(stream, gpID_WORLD, NULL, NULL));
    GpWorld *world = GpWorldStreamRead(stream);
    GeStreamClose(stream, NULL);
    ASSERT_NE(world, nullptr);
    int level = ((const GpWorldSector *)world->rootSector)->numTriangles;
    GpWorldDestroy(world);
    int tree = 0;
    for (const char *name : {"Nam_tree01.dff", "Nam_tree02.dff", "Present_Tree01.dff", "Present_Tree02.dff",
                             "Present_Tree03.dff", "Present_Tree04.dff", "Stone.dff"})
        tree = std::max(tree, ModelTriangles(name));
    int fruit = 0;
    for (const char *name : {"Fruit_Normal.dff", "Fruit_Terminate.dff", "Fruit_Absorb.dff", "Fruit_Stone.dff"})
        fruit = std::max(fruit, ModelTriangles(name));
    int busiest = level + 48 * tree + ModelTriangles("SpecialTreeFolk.dff") + 4 * ModelTriangles("TreeFolk0.dff") +
                  std::max(ModelTriangles("PIGBAT.dff"), ModelTriangles("MiniDragon.dff")) + 2 * fruit;
    RecordProperty("triangles", busiest);
    EXPECT_LE(busiest, 27500) << "level " << level << ", tree " << tree << ", fruit " << fruit;
    EXPECT_GE(busiest, 15000);
}

// -------------------------------------------------------------------------
// Maps, address, sounds, music

TEST(AssetTexts, MapsOfOddSizeHoldEveryTileTypeWithTheSpecialTileInTheCentre)
{
    const int sizes[2] = {5, 7};
    for (int map = 1; map <= 2; map++)
    {
        FILE *in = fopen(SetFile("Data/Map0" + std::to_string(map) + ".Dat").c_str(), "r");
        ASSERT_NE(in, nullptr);
        int n = 0;
        ASSERT_EQ(fscanf(in, "%d", &n), 1);
        EXPECT_EQ(n, sizes[map - 1]);
        std::vector<int> counts(7, 0);
        int centre = -1;
        for (int t = 0; t < n * n; t++)
        {
            int type = -1;
            ASSERT_EQ(fscanf(in, "%d", &type), 1);
            ASSERT_TRUE(type >= 0 && type <= 6) << type;
            counts[(size_t)type]++;
            if (t == (n / 2) * n + n / 2)
                centre = type;
        }
        fclose(in);
        for (int type = 0; type <= 6; type++)
            EXPECT_GT(counts[(size_t)type], 0) << "map " << map << " type " << type;
        EXPECT_EQ(centre, 6);
    }
}

TEST(AssetTexts, TheAddressIsADottedLoopback)
{
    std::vector<unsigned char> bytes = FileBytes(SetFile("Data/IPAddress.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "127.0.0.1\n");
}

TEST(AssetSounds, SixteenBitMonoPeaksNearMinusThreeDecibelsWithoutClicks)
{
    std::vector<std::string> names = CataloguePaths("Sound/Effect/");
    EXPECT_EQ(names.size(), 19u);
    for (const std::string &name : names)
    {
        std::vector<unsigned char> bytes = FileBytes(SetFile("Sound/Effect/" + name));
        ASSERT_GT(bytes.size(), 44u) << name;
        EXPECT_EQ(memcmp(bytes.data(), "RIFF", 4), 0);
        EXPECT_EQ(memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(bytes[20] | bytes[21] << 8, 1) << name;  // PCM
        EXPECT_EQ(bytes[22] | bytes[23] << 8, 1) << name;  // mono
        EXPECT_EQ(bytes[34] | bytes[35] << 8, 16) << name; // bits
        EXPECT_EQ(memcmp(bytes.data() + 36, "data", 4), 0);
        size_t count = (bytes.size() - 44) / 2;
        ASSERT_GT(count, 0u);
        int peak = 0;
        for (size_t i = 0; i < count; i++)
            peak = std::max(peak, std::abs((int)(int16_t)(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8)));
        EXPECT_NEAR(peak / 32767.0, 0.708, 0.01) << name;
        for (size_t i : {(size_t)0, count - 1})
            EXPECT_LT(std::abs((int)(int16_t)(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8)), 300) << name;
    }
}

unsigned VarLen(const std::vector<unsigned char> &bytes, size_t *at)
{
    unsigned value = 0;
    while (*at < bytes.size())
    {
        unsigned char b = bytes[(*at)++];
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return value;
}

// Format 1; every track's end falls on a bar line of 4 x 480 ticks, between
// 30 and 60 seconds at the tune's tempo.
TEST(AssetMusic, TunesLoopOnABarLineAndLastHalfAMinuteToAMinute)
{
    std::vector<std::string> names = CataloguePaths("Sound/");
    int tunes = 0;
    for (const std::string &name : names)
    {
        if (name.find(".mid") == std::string::npos)
            continue;
        tunes++;
        std::vector<unsigned char> bytes = FileBytes(SetFile("Sound/" + name));
        ASSERT_GT(bytes.size(), 14u);
        EXPECT_EQ(memcmp(bytes.data(), "MThd", 4), 0);
        EXPECT_EQ(bytes[9], 1) << name;
        unsigned division = (unsigned)bytes[12] << 8 | bytes[13];
        size_t at = 14;
        unsigned tempo = 500000, end = 0;
        while (at + 8 <= bytes.size())
        {
            ASSERT_EQ(memcmp(bytes.data() + at, "MTrk", 4), 0) << name;
            size_t stop = at + 8 + BigEndian(bytes, at + 4);
            at += 8;
            unsigned ticks = 0;
            unsigned char status = 0;
            while (at < stop)
            {
                ticks += VarLen(bytes, &at);
                if (bytes[at] & 0x80)
                    status = bytes[at++];
                if (status == 0xFF)
                {
                    unsigned char type = bytes[at++];
                    unsigned length = VarLen(bytes, &at);
                    if (type == 0x51)
                        tempo = (unsigned)bytes[at] << 16 | (unsigned)bytes[at + 1] << 8 | bytes[at + 2];
                    at += length;
                    if (type == 0x2F)
                        break;
                }
                else
                {
                    at += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                }
            }
            EXPECT_EQ(ticks % (4 * division), 0u) << name;
            if (end)
            {
                EXPECT_EQ(ticks, end) << name;
            }
            end = ticks;
            at = stop;
        }
        double seconds = (double)end / division * tempo / 1e6;
        EXPECT_GE(seconds, 30.0) << name;
        EXPECT_LE(seconds, 60.0) << name;
    }
    EXPECT_EQ(tunes, 7);
}

// -------------------------------------------------------------------------
// Level

TEST_F(AssetModels, TheLevelIsAFlatClearingClosedByTheHorizonWithinTheFarPlane)
{
    GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, "./Image/World/World.bsp");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(GeStreamFindChunk(stream, gpID_WORLD, NULL, NULL));
    GpWorld *world = GpWorldStreamRead(stream);
    GeStreamClose(stream, NULL);
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world->rootSector->type, gpWORLDSECTORTYPE);
    const GpWorldSector *sector = (const GpWorldSector *)world->rootSector;
    float farthest = 0;
    int clearing = 0;
    for (GeUInt16 v = 0; v < sector->numVertices; v++)
    {
        const GeV3d &p = sector->vertices[v];
        // Over the board and the characters only the ground, and the sky far above.
        if (std::fabs(p.x) <= 520 && std::fabs(p.z) <= 520 && p.y < 2000)
        {
            clearing++;
            EXPECT_NEAR(p.y, -2.0f, 0.5f) << p.x << "," << p.z;
        }
        farthest = std::max(farthest, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    EXPECT_GT(clearing, 0);
    // The cameras stand within about 760 of the centre; the far plane is 4500.
    EXPECT_LE(farthest + 760, 4500);
    EXPECT_GE(world->boundingBox.sup.x, 500);
    EXPECT_LE(world->boundingBox.inf.x, -500);
    // Unlit and prelit: textured, prelit, no lighting flag.
    EXPECT_EQ(world->flags & 0x28, 0x08u);
    GpWorldDestroy(world);
}
} // namespace
