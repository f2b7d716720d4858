// gamereads_test.cpp - the generated set read as the game reads it, from the
// game's working folder and under the names it forms: every picture through
// the texture cache, every model through the model cache (which needs the
// hierarchy below the root), every animation as the render objects load it,
// on the model that plays it, the level through the object factory's world
// reader (which the world holder uses), the maps and the address file as
// text, the sounds through the sound manager and the music through the
// music manager. Nothing may report an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "assetgen/enginesession.h"
#include "assetsets.h"
#include "audio/cmusicmanager.h"
#include "audio/csoundbuffer.h"
#include "audio/csoundmanager.h"
#include "common/ge/cgeobjectfactory.h"
#include "geimage.h"
#include "plugin/hanim/gphanim.h"
#include "render/cclumpcache.h"
#include "render/ctexturecache.h"
#include "support/reportcapture.h"
#include "tool/anim/gtanim.h"
#include "world/babinwor.h"
#include "world/baworld.h"

namespace
{
// The game's own spelling of the image search path.
const char *const kImagePath = "./Image/Textures/";

class GameReadsTheSet : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.Changed()); }

    WorkingFolder folder{AssetSet("a")};
};

// The engine as the game starts it: the tests construct it per test, the
// report capture after it so that it sees every report.
class GameEngineReadsTheSet : public GameReadsTheSet
{
protected:
    void SetUp() override
    {
        GameReadsTheSet::SetUp();
        ASSERT_TRUE(engine.Started());
        GeImageSetPath(kImagePath);
    }
    EngineSession engine{64, 64};
};

TEST_F(GameEngineReadsTheSet, EveryPictureThroughTheTextureCache)
{
    ReportCapture reports;
    CTextureCache cache;
    ASSERT_TRUE(cache.Init());
    std::vector<std::string> names = CataloguePaths("Image/Textures/");
    // The in-game widgets spell the interface folder with a lower-case f.
    for (const char *widget :
         {"Interface/AngleX.png", "Interface/AngleY.png", "Interface/Select_AngleX.png", "Interface/Power_One.png"})
        names.push_back(widget);
    for (const std::string &name : names)
        EXPECT_NE(cache.FindOrLoad(name.c_str(), NULL), nullptr) << name;
    // The game's one picture name of 32 characters or more is cut to 31 in
    // the texture it names (the file is still found): that report is the
    // engine's, about the game's name, not about the file.
    std::vector<std::string> errors;
    for (const std::string &message : reports.Messages(geDEBUGMESSAGETYPEERROR))
        if (message.find("strlen(Effect/Indecate_FruitCollision.png) >= 32") == std::string::npos)
            errors.push_back(message);
    EXPECT_EQ(errors, std::vector<std::string>());
    cache.DestroyAll();
}

TEST_F(GameEngineReadsTheSet, EveryModelThroughTheModelCacheWithItsHierarchy)
{
    ReportCapture reports;
    CTextureCache textures;
    CClumpCache models;
    ASSERT_TRUE(textures.Init() && models.Init());
    for (const std::string &name : CataloguePaths("Image/Clump/"))
    {
        int index = models.FindOrLoad(("./Image/Clump/" + name).c_str());
        ASSERT_GE(index, 0) << name;
        EXPECT_NE(models.GetHierarchy(index), nullptr) << name;
    }
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR), std::vector<std::string>());
    models.DestroyAll();
    textures.DestroyAll();
}

// Each animation on the model that plays it, loaded as the render objects
// load it (forward slashes turned into backslashes) and played for a while.
TEST_F(GameEngineReadsTheSet, EveryAnimationPlaysOnItsModel)
{
    struct Played
    {
        const char *model, *animation;
    };
    const Played played[] = {
        {"TreeFolk0.dff", "Walk.anm"},          {"TreeFolk1.dff", "Stay_Breath.anm"},
        {"TreeFolk2.dff", "Stay_Around.anm"},   {"TreeFolk3.dff", "Ready_Shoot.anm"},
        {"TreeFolk0.dff", "Shoot_Under45.anm"}, {"TreeFolk0.dff", "Shoot_Over45.anm"},
        {"TreeFolk0.dff", "Dance.anm"},         {"SpecialTreeFolk.dff", "Dance.anm"},
        {"TreeFolk0.dff", "Lose.anm"},          {"PIGBAT.dff", "pig.anm"},
        {"MiniDragon.dff", "MiniDragon.anm"},
    };
    ReportCapture reports;
    CTextureCache textures;
    CClumpCache models;
    ASSERT_TRUE(textures.Init() && models.Init());
    for (const Played &play : played)
    {
        int index = models.FindOrLoad((std::string("./Image/Clump/") + play.model).c_str());
        ASSERT_GE(index, 0) << play.model;
        std::string file = std::string("./Image/Animation/") + play.animation;
        for (char &c : file)
            c = c == '/' ? '\\' : c;
        GtAnimAnimation *animation = GtAnimAnimationRead(file.c_str());
        ASSERT_NE(animation, nullptr) << file;
        GpHAnimHierarchy *hierarchy = models.GetHierarchy(index);
        EXPECT_TRUE(GpHAnimHierarchySetCurrentAnim(hierarchy, animation)) << play.model << " " << play.animation;
        for (int step = 0; step < 200; step++)
        {
            GpHAnimHierarchyAddAnimTime(hierarchy, 0.7f / 60.0f);
            GpHAnimHierarchyUpdateMatrices(hierarchy);
        }
        GtAnimAnimationDestroy(animation);
    }
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR), std::vector<std::string>());
    models.DestroyAll();
    textures.DestroyAll();
}

TEST_F(GameEngineReadsTheSet, TheLevelThroughTheObjectFactoryWithEveryTexture)
{
    ReportCapture reports;
    GpWorld *world = CGEObjectFactory::LoadWorld("./Image/World/World.bsp");
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world->rootSector->type, gpWORLDSECTORTYPE);
    EXPECT_GT(((GpWorldSector *)world->rootSector)->numTriangles, 0);
    for (GeInt32 m = 0; m < world->matList.numMaterials; m++)
        EXPECT_NE(GpMaterialGetTexture(world->matList.materials[m]), nullptr) << m;
    GpWorldDestroy(world);
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR), std::vector<std::string>());
}

// The board reads its map with "%d": the size, then N x N types.
TEST_F(GameReadsTheSet, TheMapsAsTheBoardReadsThem)
{
    for (int map = 1; map <= 2; map++)
    {
        char name[32];
        snprintf(name, sizeof(name), "./Data/Map0%d.Dat", map);
        FILE *in = fopen(name, "r");
        ASSERT_NE(in, nullptr) << name;
        int n = 0;
        ASSERT_EQ(fscanf(in, "%d", &n), 1);
        for (int t = 0; t < n * n; t++)
        {
            int type = -1;
            EXPECT_EQ(fscanf(in, "%d", &type), 1) << name << " tile " << t;
        }
        fclose(in);
    }
}

TEST_F(GameReadsTheSet, TheServerAddressIsTheFirstLine)
{
    FILE *in = fopen("./Data/IPAddress.txt", "r+");
    ASSERT_NE(in, nullptr);
    char line[256] = {0};
    ASSERT_NE(fgets(line, sizeof(line), in), nullptr);
    fclose(in);
    EXPECT_STREQ(line, "127.0.0.1\n");
}

TEST_F(GameReadsTheSet, TheSoundManagerFillsEverySlot)
{
    CSoundManager manager;
    HWND window = (HWND)&manager; // any window token
    ASSERT_EQ(manager.Init(window, DSSCL_PRIORITY), S_OK);
    for (int id = 0; id < SOUND_COUNT; id++)
        EXPECT_NE(manager.GetSound(id), nullptr) << id;
}

TEST_F(GameReadsTheSet, TheMusicManagerLoadsAllSevenTunes)
{
    CMusicManager manager;
    EXPECT_TRUE(manager.Init());
    manager.Destroy();
}
} // namespace
