// renderfixture.cpp - the drawing managers' set-up and tear-down in the
// game's order, pictures and models written by code, and read-back.
#include "renderfixture.h"

#include <climits>
#include <unistd.h>
#include <vector>

#include "gameassets.h"
#include "gecamera.h"
#include "platform/testing.h"

namespace
{
// Each 5 x 5 block of the shown frame is averaged into one pixel, so an 800 x 600 frame comes back
// as 160 x 120.
const unsigned kShrink = 5;
} // namespace

// The managers are made in the game's order; a fatal failure in the base set-up or in the camera's
// Init returns early and leaves the later pointers null, which TearDown checks.
void GameRenderTest::SetUp()
{
    GameEngineFolderTest::SetUp();
    if (HasFatalFailure())
    {
        return;
    }
    textures = new CTextureCache();
    textures->Init();
    models = new CClumpCache();
    models->Init();
    world = new CWorld();
    world->Init();
    lights = new CLightManager();
    lights->Init();
    cameras = new CCameraManager();
    ASSERT_TRUE(cameras->Init(engine->GetWidth(), engine->GetHeight()));
    queue = new CRenderQueue();
    queue->Init();
}

void GameRenderTest::TearDown()
{
    // Empty unless WorkInFolder ran, so only then is the old working folder restored.
    if (!previousFolder.empty())
    {
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
    }
    // Each manager is destroyed and freed only if SetUp got as far as making it.
    if (queue)
    {
        queue->Destroy();
        delete queue;
    }
    if (cameras)
    {
        cameras->Destroy();
        delete cameras;
    }
    if (lights)
    {
        lights->Destroy();
        delete lights;
    }
    if (models)
    {
        models->DestroyAll();
        delete models;
    }
    if (textures)
    {
        textures->DestroyAll();
        delete textures;
    }
    if (world)
    {
        world->Destroy();
        delete world;
    }
    GameEngineFolderTest::TearDown();
}

// The relative image path "./Image/Textures/" points into the temporary folder only because the
// working folder has just been changed to it.
void GameRenderTest::WorkInFolder()
{
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previousFolder = here;
    ASSERT_EQ(chdir(folder.c_str()), 0);
    engine->SetImagePath("./Image/Textures/");
}

void GameRenderTest::WritePicture(const std::string &name, int width, int height, GeRGBA colour)
{
    EXPECT_TRUE(WriteMarkedPicture(folder + name, width, height, colour)) << name;
}

void GameRenderTest::WriteBoxModel(const std::string &name, GeReal halfSize, GeRGBA colour)
{
    EXPECT_TRUE(::WriteBoxModel(folder + name, halfSize, colour)) << name;
}

// The queue is emptied after drawing, so the next call draws only what has been queued since.
void GameRenderTest::DrawQueued()
{
    GeCamera *camera = cameras->GetCamera()->getCamera();
    cameras->Update();
    GeRGBA black = {0, 0, 0, 255};
    GeCameraClear(camera, &black, 3);
    // A failed begin ends the test here, without EndUpdate or showing.
    ASSERT_NE(GeCameraBeginUpdate(camera), nullptr);
    queue->Draw(frameTime);
    queue->Clear();
    GeCameraEndUpdate(camera);
    GeCameraShowRaster(camera, system->GetWindow(), 0);
}

// The buffer holds 800 x 600 pixels; a failed read-back, or a frame larger than that, gives an
// empty Frame.
Frame GameRenderTest::Presented() const
{
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels(800 * 600);
    Frame frame;
    if (!D3D9TestGetLastFrame(system->GetWindow(), &width, &height, pixels.data(), (UINT)pixels.size()) ||
        size_t(width) * height > pixels.size())
    {
        return frame;
    }
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(pixels.begin(), pixels.begin() + size_t(width) * height);
    return shrinkFrame(frame, kShrink);
}
