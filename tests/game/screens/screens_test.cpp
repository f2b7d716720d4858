// screens_test.cpp - the logo, opening and loading screens stepped by hand:
// the logo's fade and its click, the opening's pictures in turn and its
// click, the loading screen's reading at its 10th step into the caches and
// the match that follows in that step, with the files written by code in a
// temporary working folder (or missing); and the program's table of screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens.h"
#include "gameassets.h"
#include "playfixture.h"
#include "renderfixture.h"
#include "scenechangelog.h"
#include "screens/ccreditscene.h"
#include "screens/cloadingscene.h"
#include "screens/clogoscene.h"
#include "screens/copeningscene.h"
#include "screens/croomscene.h"
#include "screens/cscorescene.h"
#include "screens/ctitlescene.h"

namespace
{
// One update step of a scene (the picture has an Update of its own).
void Step(CScene &scene)
{
    scene.Update();
}

class ScreensTest : public GameRenderTest
{
protected:
    void SetUp() override
    {
        GameRenderTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        WorkInFolder();
        system->Register(EVENT_SCENE_CHANGE, &changes);
    }
    void TearDown() override
    {
        GameRenderTest::TearDown();
    }
    void Texture(const std::string &name)
    {
        MakeFolders("Image/Textures/" + name);
        WritePicture("Image/Textures/" + name, 4, 4, GeRGBA{10, 200, 30, 255});
    }
    // The scene changes posted since the last call.
    std::vector<int> Posted() { return changes.Take(system); }

    SceneChangeLog changes;
};
} // namespace

TEST_F(ScreensTest, LogoFadesInOverTwoHundredStepsThenPassesToTheOpening)
{
    Texture("Logo/Logo.png");
    CLogoScene logo;
    ASSERT_TRUE(logo.Init());
    EXPECT_EQ(logo.GetRenderKind(), RENDER_INTERFACE);
    const struct
    {
        int step;
        int alpha;
    } cases[] = {{1, 1}, {100, 127}, {199, 253}, {200, 255}};
    int step = 0;
    for (const auto &c : cases)
    {
        while (step < c.step)
        {
            Step(logo);
            step++;
            if (step < 200)
            {
                ASSERT_TRUE(Posted().empty()) << "step " << step;
            }
        }
        GeRGBA color;
        logo.GetColor(&color);
        EXPECT_EQ(color.alpha, c.alpha) << "step " << c.step;
    }
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_OPENING});
    EXPECT_EQ(logo.GetFade(), 20.0f);
    logo.Release();
}

TEST_F(ScreensTest, LogoPassesOnAtAHeldLeftButtonOnly)
{
    Texture("Logo/Logo.png");
    const struct
    {
        DWORD buttons;
        bool key;
        std::vector<int> posted;
    } cases[] = {
        {0x80, false, {SCENE_OPENING}},
        {0x80 << 8, false, {}},
        {0, false, {}},
        {0, true, {}},
    };
    for (const auto &c : cases)
    {
        CLogoScene logo;
        ASSERT_TRUE(logo.Init());
        if (c.key)
        {
            logo.OnKey(KEY_PRESSED, 1);
        }
        else
        {
            logo.OnMouse(0, 0, 0, c.buttons);
        }
        Step(logo);
        EXPECT_EQ(Posted(), c.posted) << c.buttons;
        logo.Release();
    }
}

TEST_F(ScreensTest, LogoWithoutItsPictureStillFadesAndPassesOn)
{
    CLogoScene logo;
    ASSERT_TRUE(logo.Init());
    EXPECT_EQ(logo.GetRenderKind(), 0);
    for (int step = 0; step < 200; step++)
    {
        Step(logo);
    }
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_OPENING});
    logo.Release();
}

// A destroyed picture is empty: destroying it again frees nothing twice, and
// a new picture is built on the same object.
TEST_F(ScreensTest, ADestroyedPictureIsEmptyAndTakesANewOne)
{
    Texture("Opening/1.png");
    CBaseRender picture;
    picture.CreateInterfaceSprite("Opening/1.png");
    ASSERT_EQ(picture.GetRenderKind(), RENDER_INTERFACE);
    picture.Destroy();
    EXPECT_EQ(picture.GetRenderKind(), 0);
    EXPECT_EQ(picture.GetGeometry(), nullptr);
    EXPECT_EQ(picture.GetClump(), nullptr);
    picture.Destroy();
    picture.CreateInterfaceSprite("Opening/1.png");
    EXPECT_EQ(picture.GetRenderKind(), RENDER_INTERFACE);
    picture.Destroy();
}

// Pictures 1 to 9 stay 10 steps each, 10 to 12 stay 200 each; the title
// follows at step 690. Each picture is read from its own file.
TEST_F(ScreensTest, OpeningShowsTwelvePicturesThenPassesToTheTitle)
{
    for (int n = 1; n <= 12; n++)
    {
        Texture("Opening/" + std::to_string(n) + ".png");
    }
    COpeningScene opening;
    ASSERT_TRUE(opening.Init());
    EXPECT_EQ(opening.GetRenderKind(), RENDER_INTERFACE);
    const struct
    {
        int step;
        int picture;
    } cases[] = {{9, 1}, {10, 2}, {89, 9}, {90, 10}, {289, 10}, {290, 11}, {490, 12}, {689, 12}};
    int step = 0;
    for (const auto &c : cases)
    {
        while (step < c.step)
        {
            Step(opening);
            step++;
            ASSERT_TRUE(Posted().empty()) << "step " << step;
            ASSERT_EQ(opening.GetRenderKind(), RENDER_INTERFACE) << "step " << step;
        }
        EXPECT_EQ(opening.GetPicture(), c.picture) << "step " << c.step;
        GeV3d at;
        opening.GetPosition(&at);
        EXPECT_EQ(at.z, 400.0f) << "step " << c.step;
    }
    Step(opening);
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    EXPECT_EQ(opening.GetPicture(), 13);
    opening.Release();
}

// A held left button posts the title at every step it is held; other
// buttons and keys do nothing. Missing pictures leave the sequence running.
TEST_F(ScreensTest, OpeningPassesToTheTitleAtAHeldLeftButton)
{
    const struct
    {
        DWORD buttons;
        int heldSteps;
        std::vector<int> posted;
    } cases[] = {
        {0x80, 1, {SCENE_TITLE}},
        {0x80, 2, {SCENE_TITLE, SCENE_TITLE}},
        {0x80 << 8, 1, {}},
        {0, 1, {}},
    };
    for (const auto &c : cases)
    {
        COpeningScene opening;
        ASSERT_TRUE(opening.Init());
        opening.OnKey(KEY_PRESSED, 1);
        for (int step = 0; step < c.heldSteps; step++)
        {
            opening.OnMouse(0, 0, 0, c.buttons);
            Step(opening);
        }
        EXPECT_EQ(Posted(), c.posted) << c.buttons << " held " << c.heldSteps;
        opening.Release();
    }
}

namespace
{
const char *const kModels[] = {
    "Image/Clump/Stone.dff",          "Image/Clump/Nam_tree01.dff",      "Image/Clump/Nam_tree02.dff",
    "Image/Clump/Present_Tree01.dff", "Image/Clump/Present_Tree02.dff", "Image/Clump/Present_Tree03.dff",
    "Image/Clump/Present_Tree04.dff", "Image/Clump/SpecialTreeFolk.dff", "Image/Clump/Fruit_Absorb.dff",
    "Image/Clump/Fruit_Normal.dff",   "Image/Clump/Fruit_Stone.dff",     "Image/Clump/Fruit_Terminate.dff",
    "Image/Clump/MiniDragon.dff",     "Image/Clump/PIGBAT.dff",          "Image/Clump/TreeFolk0.dff",
    "Image/Clump/TreeFolk1.dff",      "Image/Clump/TreeFolk2.dff",       "Image/Clump/TreeFolk3.dff",
};
const char *const kTextures[] = {
    "InterFace/MoveGage_Foot.png", "InterFace/MoveGage.png",     "InterFace/InterFace_OutLine.png",
    "InterFace/TimeGage.png",      "InterFace/Wind.png",         "InterFace/AngleX.png",
    "InterFace/Select_AngleX.png", "InterFace/AngleY.png",       "InterFace/MiniMap.png",
    "InterFace/Power_One.png",     "Fruit/FruitSelect.png",      "Fruit/WorldTimer.png",
    "Fruit/WorldTimer_Needle.png", "Effect/ButterFly0.png",      "Effect/ButterFly1.png",
    "Effect/Turn.png",             "Effect/Absorb.png",          "Effect/Grow_Light.png",
    "Decision/Nice.png",           "Decision/Shit.png",          "Decision/TimeOver.png",
    "Effect/Fruit_Terminate.png",  "Effect/Grow_Smoke.png",      "Effect/tumboeffect.png",
    "Effect/tumboeffect2.png",     "Effect/Indecate_FruitCollision.png", "Effect/Smoke.png",
    "Effect/piloeffet.png",        "Effect/piloeffet2.png",      "Decision/BingGo.png",
};
} // namespace

// Everything present: 18 models and 30 textures are read at the 10th step,
// the match is posted in that step, and the match's later look-ups by these
// names read nothing more.
TEST_F(ScreensTest, LoadingReadsTheMatchFilesAtItsTenthStepAndStartsTheMatch)
{
    Texture("Loading/Loading.png");
    for (const char *name : kModels)
    {
        MakeFolders(name);
        WriteBoxModel(name, 1.0f, GeRGBA{100, 100, 100, 255});
    }
    for (const char *name : kTextures)
    {
        Texture(name);
    }
    CLoadingScene loading;
    ASSERT_TRUE(loading.Init());
    EXPECT_EQ(loading.GetRenderKind(), RENDER_INTERFACE);
    const int picturesBefore = textures->GetCount();
    for (int step = 1; step < 10; step++)
    {
        Step(loading);
        EXPECT_TRUE(Posted().empty()) << "step " << step;
        EXPECT_FALSE(loading.IsLoaded());
    }
    EXPECT_EQ(models->GetCount(), 0);
    Step(loading);
    EXPECT_TRUE(loading.IsLoaded());
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_MATCH});
    EXPECT_EQ(models->GetCount(), 18);
    EXPECT_EQ(textures->GetCount(), picturesBefore + 30);
    for (const char *name : kModels)
    {
        EXPECT_GE(models->FindOrLoad((std::string("./") + name).c_str()), 0) << name;
    }
    for (const char *name : kTextures)
    {
        EXPECT_NE(textures->FindOrLoad(name, nullptr), nullptr) << name;
    }
    EXPECT_EQ(models->GetCount(), 18);
    EXPECT_EQ(textures->GetCount(), picturesBefore + 30);
    loading.Release();
}

// Nothing present (the loading picture included): the caches refuse every
// file and the screen goes on.
TEST_F(ScreensTest, LoadingWithEveryFileMissingStillStartsTheMatch)
{
    CLoadingScene loading;
    ASSERT_TRUE(loading.Init());
    for (int step = 1; step <= 10; step++)
    {
        Step(loading);
    }
    EXPECT_TRUE(loading.IsLoaded());
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_MATCH});
    // Each refusal is remembered: asked again, the caches read nothing more.
    EXPECT_EQ(models->GetCount(), 18);
    EXPECT_EQ(textures->GetCount(), 31);
    for (const char *name : kModels)
    {
        EXPECT_EQ(models->FindOrLoad((std::string("./") + name).c_str()), -1) << name;
    }
    for (const char *name : kTextures)
    {
        EXPECT_EQ(textures->FindOrLoad(name, nullptr), nullptr) << name;
    }
    EXPECT_EQ(models->GetCount(), 18);
    EXPECT_EQ(textures->GetCount(), 31);
    loading.Release();
}

// The program's table fills only empty ids: a creator in place stays.
TEST(ScreensTable, FillsTheEmptyIdsAndKeepsACreatorInPlace)
{
    SceneCreator mine = [] { return (CScene *)nullptr; };
    SceneCreator before = RegisterSceneCreator(SCENE_LOGO, mine);
    SceneCreator loadingBefore = RegisterSceneCreator(SCENE_LOADING, nullptr);
    SceneCreator openingBefore = RegisterSceneCreator(SCENE_OPENING, nullptr);
    RegisterScreens();
    EXPECT_EQ(RegisterSceneCreator(SCENE_LOGO, before), mine);
    CScene *loading = CreateScene(SCENE_LOADING);
    EXPECT_NE(dynamic_cast<CLoadingScene *>(loading), nullptr);
    delete loading;
    CScene *opening = CreateScene(SCENE_OPENING);
    EXPECT_NE(dynamic_cast<COpeningScene *>(opening), nullptr);
    delete opening;
    RegisterSceneCreator(SCENE_LOADING, loadingBefore);
    RegisterSceneCreator(SCENE_OPENING, openingBefore);
}

// The program's table makes each screen around the match for its id.
TEST(ScreensTable, TheProgramCreatesEachScreenForItsId)
{
    const struct
    {
        int id;
        bool (*isScreen)(CScene *);
    } cases[] = {
        {SCENE_TITLE, [](CScene *scene) { return dynamic_cast<CTitleScene *>(scene) != nullptr; }},
        {SCENE_ROOM, [](CScene *scene) { return dynamic_cast<CRoomScene *>(scene) != nullptr; }},
        {SCENE_CREDIT, [](CScene *scene) { return dynamic_cast<CCreditScene *>(scene) != nullptr; }},
        {SCENE_SCORE, [](CScene *scene) { return dynamic_cast<CScoreScene *>(scene) != nullptr; }},
    };
    for (const auto &c : cases)
    {
        SceneCreator before = RegisterSceneCreator(c.id, nullptr);
        RegisterScreens();
        CScene *scene = CreateScene(c.id);
        EXPECT_TRUE(c.isScreen(scene)) << "scene " << c.id;
        delete scene;
        RegisterSceneCreator(c.id, before);
    }
}
