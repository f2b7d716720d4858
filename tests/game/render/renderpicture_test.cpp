// renderpicture_test.cpp - what render objects look like through the queue
// on the software device: pictures read the right way round on the
// interface and in the world, and small reference pictures of one model
// drawn twice with shadows, a sprite and a flat quad, and of an interface
// picture over a model.
#include <gtest/gtest.h>

#include <vector>

#include "levelbuilder/levelbuilder.h"
#include "platform/testing.h"
#include "render/baserender.h"
#include "renderfixture.h"

namespace
{
class RenderPictureTest : public GameRenderTest
{
protected:
    void SetUp() override
    {
        GameRenderTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        WritePicture("Marked.png", 200, 200, GeRGBA{40, 90, 220, 255});
        WritePicture("Shadow.png", 16, 16, GeRGBA{0, 0, 0, 255});
        WritePicture("Leaf.png", 32, 32, GeRGBA{40, 200, 60, 255});
        WriteBoxModel("Box.dff", 15.0f, GeRGBA{220, 180, 40, 255});
        box = folder + "Box.dff";
    }

    // The last frame at full size.
    std::vector<DWORD> FullFrame()
    {
        std::vector<DWORD> pixels(800 * 600);
        UINT width = 0, height = 0;
        EXPECT_TRUE(D3D9TestGetLastFrame(system->GetWindow(), &width, &height, pixels.data(), 800 * 600));
        EXPECT_EQ(width, 800u);
        return pixels;
    }
    static int Brightness(DWORD pixel) { return ((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255); }

    std::string box;
};

TEST_F(RenderPictureTest, PicturesReadTheRightWayRoundOnTheInterfaceAndInTheWorld)
{
    // The dark mark lies in the picture's upper-left quarter: on screen it
    // must be left of the centre and above it.
    CBaseRender picture;
    picture.CreateInterfaceSprite("Marked.png");
    picture.SetPosition(0.0f, 0.0f, 400.0f);
    // Hung under the camera again at every draw.
    for (int draw = 0; draw < 3; ++draw)
    {
        picture.Render();
        DrawQueued();
    }
    std::vector<DWORD> frame = FullFrame();
    EXPECT_LT(Brightness(frame[275 * 800 + 375]), 100);
    EXPECT_GT(Brightness(frame[275 * 800 + 425]), 300);
    EXPECT_GT(Brightness(frame[325 * 800 + 375]), 300);

    // In the world, a picture in front of the camera reads the same way.
    CBaseRender sprite;
    sprite.CreateSprite("Marked.png");
    sprite.SetPosition(0.0f, 0.0f, 400.0f);
    sprite.Render();
    DrawQueued();
    frame = FullFrame();
    EXPECT_LT(Brightness(frame[275 * 800 + 375]), 100);
    EXPECT_GT(Brightness(frame[275 * 800 + 425]), 300);
    picture.Destroy();
    sprite.Destroy();
}

TEST_F(RenderPictureTest, ModelsTwiceWithShadowsASpriteAndAFlatQuad)
{
    world->LoadWorld(nullptr);
    CGECamera *camera = cameras->GetCamera();
    camera->setPosition(0.0f, 120.0f, -220.0f);
    camera->lookAt(0.0f, 0.0f, 0.0f);

    CBaseRender left, right, leaf, flat;
    left.LoadClump(box.c_str());
    left.SetPosition(-45.0f, 30.0f, 0.0f);
    left.SetYaw(30.0f);
    left.CreateShadow(25.0f);
    right.LoadClump(box.c_str());
    right.SetPosition(45.0f, 15.0f, 20.0f);
    right.SetScale(0.7f);
    right.CreateShadow(18.0f);
    leaf.CreateSprite("Leaf.png");
    leaf.SetPosition(0.0f, 70.0f, 0.0f);
    flat.CreateSizedSprite(20.0f, "Leaf.png");
    flat.SetPosition(0.0f, 1.0f, -60.0f);
    flat.SetColor(GeRGBA{255, 255, 255, 160});
    for (CBaseRender *object : {&left, &right, &leaf, &flat})
    {
        object->Update();
    }
    for (CBaseRender *object : {&left, &right, &leaf, &flat})
    {
        object->Render();
    }
    DrawQueued();
    expectMatchesReference(Presented(), "game_models_scene");
    for (CBaseRender *object : {&left, &right, &leaf, &flat})
    {
        object->Destroy();
    }
}

TEST_F(RenderPictureTest, TheLevelUnderAModel)
{
    std::vector<GeUInt8> level = BuildLevel(LevelLayout());
    WriteBytes(folder + "World.bsp", std::vector<unsigned char>(level.begin(), level.end()));
    world->LoadWorld((folder + "World.bsp").c_str());
    ASSERT_NE(world->GetWorld(), nullptr);
    CGECamera *camera = cameras->GetCamera();
    camera->setPosition(0.0f, 150.0f, -180.0f);
    camera->lookAt(0.0f, 0.0f, 0.0f);
    CBaseRender model;
    model.LoadClump(box.c_str());
    model.SetPosition(30.0f, 15.0f, 30.0f);
    world->Render();
    model.Render();
    DrawQueued();
    expectMatchesReference(Presented(), "game_level");
    model.Destroy();
}

TEST_F(RenderPictureTest, AnInterfacePictureIsDrawnOverAModel)
{
    world->LoadWorld(nullptr);
    CGECamera *camera = cameras->GetCamera();
    camera->setPosition(0.0f, 0.0f, -100.0f);
    CBaseRender model, picture;
    model.LoadClump(box.c_str());
    model.SetYaw(45.0f);
    model.SetScale(2.0f);
    picture.CreateInterfaceSprite("Marked.png");
    picture.SetPosition(100.0f, 50.0f, 400.0f);
    picture.SetRoll(20.0f);
    // Queued first, drawn last.
    picture.Render();
    model.Render();
    DrawQueued();
    expectMatchesReference(Presented(), "game_interface_over_model");
    model.Destroy();
    picture.Destroy();
}
} // namespace
