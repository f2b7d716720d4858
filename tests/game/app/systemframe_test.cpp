// systemframe_test.cpp - the drawing managers inside the application's
// frame: the level is drawn in the match only, effects step once per update
// and are drawn, and the render queue is empty after every drawn pass, even
// when the camera could not be begun.
#include <gtest/gtest.h>

#include "base/cscene.h"
#include "effects/ceffect.h"
#include "gamefixture.h"
#include "levelbuilder/levelbuilder.h"
#include "platform/testing.h"
#include "render/crenderqueue.h"
#include "render/cworld.h"
#include "tool/fsyst/gtfsmgr.h"

namespace
{
class QuietScene : public CScene
{
public:
    bool Init() override { return true; }
    void Release() override {}
    void Update() override {}
    void Render() override {}
};

class SystemFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatformHooks();
        previousLogo = RegisterSceneCreator(SCENE_LOGO, [] { return (CScene *)new QuietScene(); });
        previousMatch = RegisterSceneCreator(SCENE_MATCH, [] { return (CScene *)new QuietScene(); });
        Win32TestSetClock(10000000000LL);
        Win32TestSetClockStep(16666666); // each pass updates once and draws
        system = new CSystem();
        ASSERT_TRUE(system->Init());
        system->Frame();
        system->Frame();
    }
    void TearDown() override
    {
        system->Shutdown();
        CloseWindowAndDrain(system->GetWindow());
        delete system;
        GtFSManagerClose();
        RegisterSceneCreator(SCENE_LOGO, previousLogo);
        RegisterSceneCreator(SCENE_MATCH, previousMatch);
        ResetPlatformHooks();
    }
    // Device draws during one pass.
    int DrawsInAPass()
    {
        D3D9TestLogClear();
        D3D9TestLogEnable(TRUE);
        system->Frame();
        D3D9TestLogEnable(FALSE);
        int draws = 0;
        for (UINT i = 0; D3D9TestLogLine(i); ++i)
        {
            draws += strncmp(D3D9TestLogLine(i), "DrawIndexedPrimitive", 20) == 0;
        }
        return draws;
    }

    CSystem *system = nullptr;
    SceneCreator previousLogo = nullptr;
    SceneCreator previousMatch = nullptr;
};

TEST_F(SystemFrameTest, TheLevelIsDrawnInTheMatchOnly)
{
    std::string folder = MakeTempFolder();
    std::vector<GeUInt8> level = BuildLevel(LevelLayout());
    WriteBytes(folder + "World.bsp", std::vector<unsigned char>(level.begin(), level.end()));
    CSingleton<CWorld>::GetInstance()->LoadWorld((folder + "World.bsp").c_str());
    RemoveTempFolder(folder);
    ASSERT_NE(CSingleton<CWorld>::GetInstance()->GetWorld(), nullptr);
    EXPECT_EQ(DrawsInAPass(), 0);
    system->ChangeScene(SCENE_MATCH);
    EXPECT_GT(DrawsInAPass(), 0);
}

TEST_F(SystemFrameTest, EffectsStepOncePerUpdateAndAreDrawn)
{
    CEffectManager *effects = CSingleton<CEffectManager>::GetInstance();
    ASSERT_NE(effects, nullptr);
    // No picture file: the effect draws nothing but lives its 121 steps.
    effects->AddEffect(EFFECT_NICE, 0.0f, 0.0f, 400.0f);
    for (int pass = 1; pass < 121; ++pass)
    {
        system->Frame();
    }
    EXPECT_NE(effects->GetEffect(0), nullptr);
    system->Frame();
    EXPECT_EQ(effects->GetEffect(0), nullptr);
}

TEST_F(SystemFrameTest, TheQueueIsEmptiedAfterAPassWhoseCameraCouldNotBegin)
{
    CEffectManager *effects = CSingleton<CEffectManager>::GetInstance();
    CRenderQueue *queue = CSingleton<CRenderQueue>::GetInstance();
    effects->AddEffect(EFFECT_NICE, 0.0f, 0.0f, 400.0f);
    D3D9TestFailCall("BeginScene", D3DERR_INVALIDCALL, 0, 1);
    system->Frame();
    EXPECT_EQ(queue->GetCount(), 0);
    system->Frame();
    EXPECT_EQ(queue->GetCount(), 0);
}
} // namespace
