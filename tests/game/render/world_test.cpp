// world_test.cpp - the world holder and the light manager: loading the
// level (from a file, without a name, failing and trying again, a second
// time), its light and the camera put into it, the table of ten lights, and
// the world operations without a level.
#include <gtest/gtest.h>

#include "renderfixture.h"
#include "levelbuilder/levelbuilder.h"
#include "support/reportcapture.h"
#include "world/baworld.h"
#include "world/baworobj.h"

namespace
{
class WorldTest : public GameRenderTest
{
protected:
    // WriteLevel builds the level bytes from the default layout, copies them into the unsigned
    // char vector WriteBytes takes, and returns the full path for LoadWorld.
    std::string WriteLevel(const std::string &name)
    {
        std::vector<GeUInt8> bytes = BuildLevel(LevelLayout());
        WriteBytes(folder + name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return folder + name;
    }
    // Camera goes from the manager's current camera to the engine camera that GeCameraGetWorld and
    // the other camera calls take.
    GeCamera *Camera() { return cameras->GetCamera()->getCamera(); }
};

TEST_F(WorldTest, ALevelFileIsReadWithOneLightAndTheCameraInIt)
{
    std::string level = WriteLevel("World.bsp");
    // A good load sets the world, keeps the kind RENDER_WORLD, puts the camera in the world, and
    // adds exactly one light to that same world.
    world->LoadWorld(level.c_str());
    ASSERT_NE(world->GetWorld(), nullptr);
    EXPECT_EQ(world->GetRenderKind(), RENDER_WORLD);
    EXPECT_EQ(GeCameraGetWorld(Camera()), world->GetWorld());
    ASSERT_EQ(lights->GetCount(), 1);
    GpLight *light = lights->GetLight(0);
    EXPECT_EQ(GpLightGetType(light), 2);
    EXPECT_EQ(GpLightGetFlags(light), 3u);
    EXPECT_EQ(GpLightGetWorld(light), world->GetWorld());
    EXPECT_EQ(GpLightGetColor(light)->red, 255.0f);
    EXPECT_EQ(GpLightGetColor(light)->alpha, 0.0f);

    // A second load reads nothing and makes no second light.
    GpWorld *first = world->GetWorld();
    world->LoadWorld(level.c_str());
    // The pointer is compared, so the first world must be kept, not swapped for an equal new one.
    EXPECT_EQ(world->GetWorld(), first);
    EXPECT_EQ(lights->GetCount(), 1);
}

TEST_F(WorldTest, WithoutANameTheWorldIsAnEmpty640Box)
{
    // A null name builds a world with no file: its box reaches 640 on x and y, its low corner is
    // at -640 on z, and it still gets the one light.
    world->LoadWorld(nullptr);
    ASSERT_NE(world->GetWorld(), nullptr);
    const GeBBox *box = GpWorldGetBBox(world->GetWorld());
    EXPECT_EQ(box->sup.x, 640.0f);
    EXPECT_EQ(box->sup.y, 640.0f);
    EXPECT_EQ(box->inf.z, -640.0f);
    EXPECT_EQ(lights->GetCount(), 1);
}

TEST_F(WorldTest, AFailedLoadLeavesNoWorldNoLightAndALaterLoadTriesAgain)
{
    WriteBytes(folder + "Empty.bsp", {1, 2, 3});
    // One path names no file and the other a three-byte file. Each load must leave no world, no
    // light and no world for the camera, while the kind stays RENDER_WORLD.
    struct Case
    {
        const char *what;
        std::string path;
    } failures[] = {{"missing", folder + "Missing.bsp"}, {"no world chunk", folder + "Empty.bsp"}};
    for (const Case &c : failures)
    {
        world->LoadWorld(c.path.c_str());
        EXPECT_EQ(world->GetWorld(), nullptr) << c.what;
        EXPECT_EQ(world->GetRenderKind(), RENDER_WORLD) << c.what;
        EXPECT_EQ(lights->GetCount(), 0) << c.what;
        EXPECT_EQ(GeCameraGetWorld(Camera()), nullptr) << c.what;
    }
    // Kind 8 without a world draws nothing.
    queue->Add(world);
    DrawQueued();
    // The same holder then loads a good level, which shows that a failed load does not stop a
    // later try.
    world->LoadWorld(WriteLevel("World.bsp").c_str());
    EXPECT_NE(world->GetWorld(), nullptr);
    EXPECT_EQ(lights->GetCount(), 1);
}

TEST_F(WorldTest, EveryPrefixOfALevelFailsCleanly)
{
    std::vector<GeUInt8> bytes = BuildLevel(LevelLayout());
    ReportCapture reports;
    // Lengths 0 to 63 are tried one by one, then every 37th (64, 101, 138, ...). None reaches the
    // full size, so every load must fail.
    for (size_t length = 0; length < bytes.size(); length += (length < 64 ? 1 : 37))
    {
        WriteBytes(folder + "Cut.bsp", std::vector<unsigned char>(bytes.begin(), bytes.begin() + length));
        // A new holder is used for each prefix and destroyed each pass. The light count of zero at
        // the end shows that no failed load left a light behind.
        CBaseRender level;
        level.LoadWorld((folder + "Cut.bsp").c_str());
        EXPECT_EQ(level.GetWorld(), nullptr) << length;
        level.Destroy();
    }
    EXPECT_EQ(lights->GetCount(), 0);
}

TEST_F(WorldTest, TheCameraLeavesTheWorldWhenItIsDestroyed)
{
    world->LoadWorld(nullptr);
    GpWorld *level = world->GetWorld();
    EXPECT_EQ(GeCameraGetWorld(Camera()), level);
    cameras->GetCamera()->removeFromWorld();
    EXPECT_EQ(GeCameraGetWorld(Camera()), nullptr);
    // Destroyed in the world, the camera takes itself out first (the world
    // outlives it, as at shut-down).
    cameras->GetCamera()->addToWorld(level);
    // The camera is destroyed while still in the world. Setting cameras to null afterwards keeps
    // TearDown from destroying it a second time.
    cameras->Destroy();
    delete cameras;
    cameras = nullptr;
}

TEST_F(WorldTest, AnEleventhLightIsRefused)
{
    world->LoadWorld(nullptr);
    ::testing::internal::CaptureStderr();
    // With the level's own light, these ten calls make eleven requests. The count stops at 10 and
    // the refusal goes to stderr.
    for (int i = 1; i < 11; ++i)
    {
        lights->CreateLight(1, GeRGBAReal{1.0f, 1.0f, 1.0f, 1.0f}, 10.0f, 0.0f, 1, nullptr);
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lights->GetCount(), 10);
    EXPECT_NE(errors.find("light refused"), std::string::npos) << errors;
    // After Destroy, both the first and the tenth slot of the table read null.
    lights->Destroy();
    EXPECT_EQ(lights->GetLight(0), nullptr);
    EXPECT_EQ(lights->GetLight(9), nullptr);
}

TEST_F(WorldTest, WorldOperationsWithoutALevelReportAndDoNothing)
{
    // No level is loaded, so adding or removing a clump or a light leaves it in no world and only
    // reports. The test makes both objects itself and must destroy them itself.
    ReportCapture reports;
    GpClump *clump = GpClumpCreate();
    GpClumpSetFrame(clump, GeFrameCreate());
    world->AddClump(clump);
    EXPECT_EQ(GpClumpGetWorld(clump), nullptr);
    world->RemoveClump(clump);
    GpLight *light = GpLightCreate(2);
    world->AddLight(light);
    EXPECT_EQ(GpLightGetWorld(light), nullptr);
    world->RemoveLight(light);
    EXPECT_FALSE(reports.All().empty());
    GpLightDestroy(light);
    GpClumpDestroy(clump);
}
} // namespace
