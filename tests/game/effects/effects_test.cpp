// effects_test.cpp - the effect manager and the 29 effect types: lives
// counted in update steps, fades, spawned puffs and spirals, the 300 slots,
// refused types, and the random numbers each type draws, in order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "common/gamerand.h"
#include "effects/ceffect.h"
#include "renderfixture.h"

namespace
{
// Picture paths the effect types use. SetUp writes each one as a 32 x 32 picture under the fixture
// folder before the manager is created.
const char *const kPictures[] = {
    "Effect/Smoke.png",          "Effect/Absorb.png",           "Effect/ButterFly0.png",
    "Effect/ButterFly1.png",     "Effect/piloeffet.png",        "Effect/piloeffet2.png",
    "Effect/tumboeffect.png",    "Effect/tumboeffect2.png",     "Effect/Fruit_Terminate0.png",
    "Effect/Fruit_Terminate1.png", "Effect/Indecate_FruitCollision.png", "Effect/Grow_Light.png",
    "Effect/Grow_Smoke.png",     "Effect/Title.png",            "Score/1st_Effect.png",
    "Decision/Nice.png",         "Decision/TimeOver.png",       "Decision/Shit.png",
    "Decision/BingGo.png",       "Decision/WorldTimeOver.png",  "Decision/Win.png",
    "Decision/Lose.png",         "Decision/Draw.png",           "Decision/Foul.png",
    "Decision/Ouch.png",         "Effect/FireCracker.png",      "Effect/Fail1.png",
    "Effect/Fail2.png",          "Effect/Fail3.png",            "Emoticon/Hi.png",
    "Emoticon/Sorry.png",        "Emoticon/Shit.png",           "Emoticon/Kaka.png"};

class EffectTest : public GameRenderTest
{
protected:
    // Returns early if the base set-up failed fatally, so no folders, pictures or manager are
    // made. TearDown then deletes a null manager, which does nothing.
    void SetUp() override
    {
        GameRenderTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        // The four subfolders must exist before WritePicture can put files in them. mkdir's result
        // is ignored, so an existing folder does no harm.
        for (const char *sub : {"Effect", "Score", "Decision", "Emoticon"})
        {
            mkdir((folder + sub).c_str(), 0700);
        }
        // i is raised before use, so the first picture is (37, 91, 53). Because 37 and 256 share
        // no factor, each picture in the table gets a different red value. For example, i = 7
        // gives (3, 125, 115).
        int i = 0;
        for (const char *name : kPictures)
        {
            ++i;
            WritePicture(name, 32, 32,
                         GeRGBA{(GeUInt8)(i * 37 % 256), (GeUInt8)(i * 91 % 256), (GeUInt8)(i * 53 % 256), 255});
        }
        // Created only after every picture is on disk, so Init runs with the full set in place.
        effects = new CEffectManager();
        effects->Init();
    }
    // The manager is deleted before the base tear-down runs, which reverses the order of SetUp.
    void TearDown() override
    {
        delete effects;
        GameRenderTest::TearDown();
    }

    // Update steps until the slot empties (or the limit).
    int StepsUntilGone(int slot, int limit = 1000)
    {
        // Counts the Update call that emptied the slot. An effect removed during the 121st call
        // gives 121. The result is -1 if the slot is still filled after limit calls.
        for (int step = 1; step <= limit; ++step)
        {
            effects->Update();
            if (effects->GetEffect(slot) == nullptr)
            {
                return step;
            }
        }
        return -1;
    }
    int CountOfType(int type)
    {
        int n = 0;
        for (int i = 0; i < CEffectManager::MAX_EFFECTS; ++i)
        {
            // The bool adds as 0 or 1. The && stops GetType from being called on an empty slot.
            n += effects->GetEffect(i) && effects->GetEffect(i)->GetType() == type;
        }
        return n;
    }
    static int Alpha(const CEffect *effect)
    {
        GeRGBA colour;
        // Reads alpha through the pointer that GetColor returns for the local colour.
        return effect->GetColor(&colour)->alpha;
    }

    CEffectManager *effects = nullptr;
};

// Each case reuses slot 0. That works only because StepsUntilGone has just watched the previous
// effect leave it.
TEST_F(EffectTest, LivesInUpdateSteps)
{
    struct Case
    {
        int type;
        int steps;
    } cases[] = {{EFFECT_NICE, 121},         {EFFECT_WIN, 321},       {EFFECT_SMOKE, 161},
                 {EFFECT_SCORE_FIRST, 59},   {EFFECT_FIRECRACKER, 241}, {EFFECT_FRUIT_COLLISION, 121},
                 {EFFECT_HI, 161},           {EFFECT_TITLE, 121}};
    for (const Case &c : cases)
    {
        effects->AddEffect(c.type, 0.0f, 0.0f, 400.0f);
        ASSERT_NE(effects->GetEffect(0), nullptr) << c.type;
        EXPECT_EQ(StepsUntilGone(0), c.steps) << c.type;
    }
}

// Alpha is 254 after the first step and 2 after the 120th. The effect is gone on the 121st, which
// matches its life in the table above.
TEST_F(EffectTest, ADecisionFadesFrom254)
{
    effects->AddEffect(EFFECT_NICE, 0.0f, 0.0f, 400.0f);
    CEffect *nice = effects->GetEffect(0);
    effects->Update();
    EXPECT_EQ(Alpha(nice), 254);
    for (int step = 2; step < 121; ++step)
    {
        effects->Update();
    }
    EXPECT_EQ(Alpha(nice), 2); // life 0.25 of 30
    effects->Update();
    EXPECT_EQ(effects->GetEffect(0), nullptr);
}

// The mark is placed at y 4, not at the requested 9. Its alpha falls from 254 but stops at 128
// rather than 0.
TEST_F(EffectTest, TheLandingMarkFadesFrom254TowardsHalf)
{
    effects->AddEffect(EFFECT_FRUIT_COLLISION, 5.0f, 9.0f, 5.0f);
    CEffect *mark = effects->GetEffect(0);
    effects->Update();
    EXPECT_EQ(Alpha(mark), 254);
    GeV3d at;
    EXPECT_EQ(mark->GetPosition(&at)->y, 4.0f);
    for (int step = 2; step < 121; ++step)
    {
        effects->Update();
    }
    // Life 0.25 at the last step it is drawn after; at 0 it would be 127.
    EXPECT_EQ(Alpha(mark), 128);
}

// A puff appears on every fourth step: step 4 gives 1 and step 120 gives 30. When the light ends
// on step 121, all 30 puffs are still alive.
TEST_F(EffectTest, TheGrowingLightShedsAPuffEveryFourthStep)
{
    effects->AddEffect(EFFECT_GROW_LIGHT, 10.0f, 0.0f, 20.0f);
    for (int step = 1; step <= 120; ++step)
    {
        effects->Update();
        ASSERT_EQ(CountOfType(EFFECT_GROW_SMOKE), step / 4) << step;
    }
    effects->Update();
    EXPECT_EQ(CountOfType(EFFECT_GROW_LIGHT), 0);
    EXPECT_EQ(CountOfType(EFFECT_GROW_SMOKE), 30);
}

// Every four steps one FRUIT_TERMINATE picture lands in slot n. It sits on a radius of 40 around
// the centre, 20 + 3n above it, turned 30n degrees, with pi taken as 3.14. For n = 1 that is about
// (119.99, 33, 234.65).
TEST_F(EffectTest, TheTerminateSpiralRises3UnitsAnd30DegreesAPicture)
{
    effects->AddEffect(EFFECT_TERMINATE_SPIRAL, 100.0f, 10.0f, 200.0f);
    for (int n = 1; n <= 3; ++n)
    {
        for (int step = 0; step < 4; ++step)
        {
            effects->Update();
        }
        ASSERT_EQ(CountOfType(EFFECT_FRUIT_TERMINATE), n);
        CEffect *latest = effects->GetEffect(n);
        ASSERT_NE(latest, nullptr);
        EXPECT_EQ(latest->GetType(), EFFECT_FRUIT_TERMINATE);
        GeV3d at;
        latest->GetPosition(&at);
        double radians = 30.0 * n * 3.14 / 180.0;
        EXPECT_NEAR(at.x, 100.0 + 40.0 * std::sin(radians), 1e-3) << n;
        EXPECT_NEAR(at.y, 10.0 + 20.0 + 3.0 * n, 1e-3) << n;
        EXPECT_NEAR(at.z, 200.0 + 40.0 * std::cos(radians), 1e-3) << n;
    }
}

// The 301st request is refused and does not replace the contents of slot 299. DestroyAll then
// empties every slot.
TEST_F(EffectTest, ThreeHundredSlotsAndThenNothing)
{
    for (int i = 0; i < 300; ++i)
    {
        effects->AddEffect(EFFECT_NICE, 0.0f, 0.0f, 400.0f);
    }
    EXPECT_EQ(effects->GetCount(), 300);
    CEffect *last = effects->GetEffect(299);
    effects->AddEffect(EFFECT_WIN, 0.0f, 0.0f, 400.0f);
    EXPECT_EQ(effects->GetCount(), 300);
    EXPECT_EQ(effects->GetEffect(299), last);
    effects->DestroyAll();
    EXPECT_EQ(effects->GetCount(), 0);
}

TEST_F(EffectTest, TypesOutside1To29AreRefusedWithAReport)
{
    // Covers zero, the value just past the last type, and a negative value. Each must leave the
    // count at 0 and write its own refusal to stderr.
    for (int type : {0, 30, -1})
    {
        ::testing::internal::CaptureStderr();
        effects->AddEffect(type, 0.0f, 0.0f, 0.0f);
        std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(effects->GetCount(), 0) << type;
        EXPECT_NE(errors.find("effect type " + std::to_string(type) + " refused"), std::string::npos) << errors;
    }
}

TEST_F(EffectTest, EachTypeDrawsItsRandomNumbersInOrder)
{
    // Draws per type's start: picture, angles, speed, spin, flap timer and
    // offsets as each type takes them.
    const int draws[30] = {0, 0, 4, 4, 5, 5, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // For each type, the generator is seeded with 77 and the first eight values are recorded. It
    // is then reseeded, so the effect draws from the same sequence.
    for (int type = 1; type <= 29; ++type)
    {
        GameSrand(77);
        std::vector<int> sequence;
        for (int i = 0; i < 8; ++i)
        {
            sequence.push_back(GameRand());
        }
        GameSrand(77);
        effects->AddEffect(type, 0.0f, 0.0f, 0.0f);
        // If the type used n draws, the next value is sequence[n]. For example, type 2 uses 4, so
        // the next value must be sequence[4]. Entry 0 of the table is never read.
        EXPECT_EQ(GameRand(), sequence[draws[type]]) << "type " << type;
        // Empties the manager so each type starts from slot 0 on an empty manager.
        effects->DestroyAll();
    }
}

TEST_F(EffectTest, TheDriftIsTheSpeedTurnedByTheTwoDrawnAngles)
{
    // Replays the three draws the absorb effect makes: two angles in whole degrees from 0 to 359,
    // and a speed from 0 to 0.495 in steps of 0.005.
    GameSrand(1234);
    int a = GameRand() % 360;
    int b = GameRand() % 360;
    double speed = (GameRand() % 100) * 0.005;
    GameSrand(1234);
    effects->AddEffect(EFFECT_ABSORB, 0.0f, 0.0f, 0.0f);
    effects->Update();
    GeV3d at;
    effects->GetEffect(0)->GetPosition(&at);
    // One step moves the effect from the origin by exactly one velocity. With a = 0, for example,
    // it moves only along x, by the speed. This test uses M_PI, unlike the spiral test's 3.14.
    double ra = a * M_PI / 180.0, rb = b * M_PI / 180.0;
    EXPECT_NEAR(at.x, speed * std::cos(ra), 1e-4);
    EXPECT_NEAR(at.y, speed * std::sin(ra) * std::sin(rb), 1e-4);
    EXPECT_NEAR(at.z, -speed * std::sin(ra) * std::cos(rb), 1e-4);
}

// The fail picture starts at y 600 whatever y is given, and it draws in layer 12. After 1000 steps
// it is still in slot 0 and rests at y 0, so it never expires.
TEST_F(EffectTest, TheFailPictureSlidesDownToTheCentreAndStays)
{
    effects->AddEffect(EFFECT_FAIL, 0.0f, 123.0f, 400.0f);
    CEffect *fail = effects->GetEffect(0);
    GeV3d at;
    EXPECT_EQ(fail->GetPosition(&at)->y, 600.0f);
    EXPECT_EQ(fail->GetLayer(), 12);
    for (int step = 0; step < 1000; ++step)
    {
        effects->Update();
    }
    ASSERT_EQ(effects->GetEffect(0), fail);
    EXPECT_EQ(fail->GetPosition(&at)->y, 0.0f);
}

TEST_F(EffectTest, AnEffectAddedToALaterSlotStepsInTheSamePass)
{
    // Slot 0 is the light; its first puff lands in slot 1 and is stepped
    // in the pass that adds it.
    effects->AddEffect(EFFECT_GROW_LIGHT, 0.0f, 0.0f, 0.0f);
    for (int step = 0; step < 4; ++step)
    {
        effects->Update();
    }
    CEffect *puff = effects->GetEffect(1);
    ASSERT_NE(puff, nullptr);
    // The expected 39.75 is the puff's life after the single step taken in the pass that created
    // it.
    EXPECT_EQ(puff->GetLife(), 39.75f);
}

TEST_F(EffectTest, EffectsAfterSetStepsFromAFixedSeed)
{
    world->LoadWorld(nullptr);
    CGECamera *camera = cameras->GetCamera();
    camera->setPosition(0.0f, 60.0f, -120.0f);
    camera->lookAt(0.0f, 20.0f, 0.0f);
    // The seed is fixed before any effect is added, so the random draws, and so the rendered
    // picture, repeat on every run.
    GameSrand(2024);
    const struct
    {
        int type;
        GeReal x, y, z;
    } requests[] = {{EFFECT_SMOKE, -40, 20, 0},  {EFFECT_ABSORB, -20, 20, 0}, {EFFECT_BUTTERFLY, 0, 20, 0},
                    {EFFECT_PILO, 20, 20, 0},    {EFFECT_TUMBO, 40, 20, 0},   {EFFECT_FRUIT_TERMINATE, -40, 40, 0},
                    {EFFECT_FRUIT_COLLISION, 0, 0, 0}, {EFFECT_GROW_LIGHT, 30, 0, 20},
                    {EFFECT_ABSORB_GROW, -30, 0, 20},  {EFFECT_TERMINATE_SPIRAL, 0, 0, 30},
                    {EFFECT_HI, -40, 60, 0},     {EFFECT_SORRY, -15, 60, 0},  {EFFECT_SHIT_EMOTICON, 15, 60, 0},
                    {EFFECT_KAKA, 40, 60, 0},    {EFFECT_TITLE, 300, 240, 400}, {EFFECT_SCORE_FIRST, -300, 240, 400},
                    {EFFECT_NICE, 300, -240, 400}, {EFFECT_TIME_OVER, 200, -240, 400},
                    {EFFECT_SHIT, 100, -240, 400}, {EFFECT_BINGGO, 0, -240, 400},
                    {EFFECT_WORLD_TIME_OVER, -100, -240, 400}, {EFFECT_WIN, -200, -240, 400},
                    {EFFECT_LOSE, -300, -240, 400}, {EFFECT_DRAW, 300, -180, 400}, {EFFECT_FOUL, 200, -180, 400},
                    {EFFECT_OUCH, 100, -180, 400}, {EFFECT_FIRECRACKER, -300, 120, 400},
                    {EFFECT_FAIL, 200, 0, 400}};
    for (const auto &r : requests)
    {
        effects->AddEffect(r.type, r.x, r.y, r.z);
    }
    for (int step = 0; step < 20; ++step)
    {
        effects->Update();
    }
    // After 20 steps the frame is rendered and compared with the stored "game_effects" picture.
    effects->Render();
    DrawQueued();
    expectMatchesReference(Presented(), "game_effects");
}
} // namespace
