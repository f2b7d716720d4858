// renderfixture.cpp - the drawing managers' set-up and tear-down in the
// game's order, pictures and models written by code, and read-back.
#include "renderfixture.h"

#include <vector>

#include "gameassets.h"
#include "gecamera.h"
#include "platform/testing.h"

namespace
{
// kShrink is the side of the square of presented pixels averaged into one pixel of a Frame.
const unsigned kShrink = 5;
} // namespace

// The managers are made in this order: textures, models, world, lights, cameras, queue. A fatal
// failure in the base set-up returns before any of them is made.
void GameRenderTest::SetUp()
{
    GameEngineTest::SetUp();
    if (HasFatalFailure())
    {
        return;
    }
    folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    // The image path is the temp folder, so pictures written by WritePicture and WriteBoxModel are
    // found by name.
    engine->SetImagePath(folder.c_str());
    textures = new CTextureCache();
    textures->Init();
    models = new CClumpCache();
    models->Init();
    world = new CWorld();
    world->Init();
    lights = new CLightManager();
    lights->Init();
    cameras = new CCameraManager();
    ASSERT_TRUE(cameras->Init());
    queue = new CRenderQueue();
    queue->Init();
}

// Each pointer is tested before it is destroyed. The world goes last, after the cameras and lights
// that can be in it.
void GameRenderTest::TearDown()
{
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
    RemoveTempFolder(folder);
    GameEngineTest::TearDown();
}

void GameRenderTest::WritePicture(const std::string &name, int width, int height, GeRGBA colour)
{
    EXPECT_TRUE(WriteMarkedPicture(folder + name, width, height, colour)) << name;
}

void GameRenderTest::WriteBoxModel(const std::string &name, GeReal halfSize, GeRGBA colour)
{
    EXPECT_TRUE(::WriteBoxModel(folder + name, halfSize, colour)) << name;
}

// Each call clears to opaque black, draws the queue, empties it and presents to the window.
// Objects must therefore be queued again, through Render, before every call.
void GameRenderTest::DrawQueued()
{
    GeCamera *camera = cameras->GetCamera()->getCamera();
    cameras->Update();
    GeRGBA black = {0, 0, 0, 255};
    GeCameraClear(camera, &black, 3);
    ASSERT_NE(GeCameraBeginUpdate(camera), nullptr);
    queue->Draw();
    queue->Clear();
    GeCameraEndUpdate(camera);
    GeCameraShowRaster(camera, system->GetWindow(), 0);
}

// Presented reads the last frame into a buffer of 800 × 600 pixels and averages each 5 × 5 block,
// so an 800 × 600 frame gives 160 × 120. If the read fails, the Frame is returned as constructed.
Frame GameRenderTest::Presented() const
{
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels(800 * 600);
    Frame small;
    if (!D3D9TestGetLastFrame(system->GetWindow(), &width, &height, pixels.data(), (UINT)pixels.size()))
    {
        return small;
    }
    // Integer division drops leftover rows and columns: a width of 803 gives 160 columns, and the
    // last 3 are never read.
    small.width = width / kShrink;
    small.height = height / kShrink;
    small.pixels.resize(size_t(small.width) * small.height);
    for (unsigned y = 0; y < small.height; ++y)
    {
        for (unsigned x = 0; x < small.width; ++x)
        {
            unsigned sum[3] = {0, 0, 0};
            for (unsigned dy = 0; dy < kShrink; ++dy)
            {
                for (unsigned dx = 0; dx < kShrink; ++dx)
                {
                    // Red is read from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. The
                    // top byte is ignored, and each result pixel gets 0xFF in it.
                    DWORD p = pixels[(y * kShrink + dy) * width + x * kShrink + dx];
                    sum[0] += (p >> 16) & 255;
                    sum[1] += (p >> 8) & 255;
                    sum[2] += p & 255;
                }
            }
            // n is 25 and the mean is truncated: a channel sum of 1249 gives 49.
            const unsigned n = kShrink * kShrink;
            small.pixels[size_t(y) * small.width + x] =
                0xFF000000u | ((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n);
        }
    }
    return small;
}
