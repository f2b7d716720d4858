// match_test.cpp - the match scene on the play tests' world: building and
// refusing a match, the order of turns with their new winds, the turn
// time-out and decision lengths, the elevation swing, the power and
// direction of drags, and the two throws leaving the hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "match/cboard.h"
#include "match/cfruitlauncher.h"
#include "match/ctile.h"
#include "match/ctreefolk.h"
#include "matchfixture.h"

namespace
{
// Passed to OnMouse as the held button; a later call with 0 releases it.
const DWORD kLeft = 0x80;

class MatchTest : public MatchSceneTest
{
protected:
    void Start(unsigned seed, GeInt32 players)
    {
        // The player count and the seed are set before Init, which draws from rand;
        // TurnsPassInOrder counts those draws. Tests that Release the scene themselves reset
        // started.
        info->SetPlayerCount(players);
        std::srand(seed);
        ASSERT_TRUE(scene->Init());
        started = true;
    }
    // Steps until the state changes; the number of steps taken.
    int StepsUntilStateLeaves(GeInt32 state, int limit)
    {
        for (int step = 1; step <= limit; ++step)
        {
            Step();
            if (scene->GetMatchState() != state)
            {
                // The step on which the state changed, or -1 if it never did within limit.
                return step;
            }
        }
        return -1;
    }
};

// The C library's generator, run on from a starting value.
std::vector<int> Draws(unsigned seed, int count)
{
    // Seeding as Start does reproduces every number Init and the turns will draw.
    std::srand(seed);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i)
    {
        draws.push_back(std::rand());
    }
    return draws;
}

TEST_F(MatchTest, TurnsPassInOrderEachWithAFullAllowanceAndANewWind)
{
    for (GeInt32 players : {2, 3})
    {
        SCOPED_TRACE(players);
        const unsigned seed = 1234u + (unsigned)players;
        // 15 draws per character for the butterflies, then the first wind.
        const std::vector<int> draws = Draws(seed, 15 * players + 2 + 2 * players);
        Start(seed, players);
        int next = 15 * players;
        EXPECT_EQ(scene->GetWindDir(), (GeReal)(draws[next] % 360));
        EXPECT_EQ(scene->GetWindPower(), (GeReal)(draws[next + 1] % 300) * 0.01f);
        next += 2;
        for (GeInt32 turn = 0; turn < players; ++turn)
        {
            ASSERT_EQ(scene->GetTurn(), turn);
            EXPECT_EQ(scene->GetShownCharacter(), scene->GetCharacter(turn));
            // Lowered so that the 100 checked after the turn shows the next character's refill.
            scene->GetCharacter(turn)->SetStep(40.0f);
            // Nobody acts: the turn time runs out at the 601st step, the next
            // step finds it and is the first of the decision's 100 steps.
            Step(600);
            EXPECT_GT(scene->GetTurnTime(), 0.0f);
            Step();
            EXPECT_LT(scene->GetTurnTime(), 0.0f);
            EXPECT_EQ(scene->GetMatchState(), MATCH_MOVE);
            Step();
            EXPECT_EQ(scene->GetMatchState(), MATCH_DECISION);
            EXPECT_EQ(scene->GetShotResult(), SHOT_TIME_OVER);
            // The decision's first step was already taken above, so 99 more make its 100.
            EXPECT_EQ(StepsUntilStateLeaves(MATCH_DECISION, 1000), 99);
            EXPECT_EQ(scene->GetMatchState(), MATCH_MOVE);
            const GeInt32 now = (turn + 1) % players;
            EXPECT_EQ(scene->GetTurn(), now);
            // The next player starts with step 100, a turn time of 60 and a freshly drawn wind.
            EXPECT_EQ(scene->GetCharacter(now)->GetStep(), 100.0f);
            EXPECT_EQ(scene->GetTurnTime(), 60.0f);
            EXPECT_EQ(scene->GetWindDir(), (GeReal)(draws[next] % 360));
            EXPECT_EQ(scene->GetWindPower(), (GeReal)(draws[next + 1] % 300) * 0.01f);
            next += 2;
        }
        scene->Release();
        started = false;
    }
}

TEST_F(MatchTest, HoldingTheButtonSwingsTheElevationUpAndBackDown)
{
    Start(7u, 2);
    MoveCursor(400, 300);
    scene->OnMouse(0, 0, 0, kLeft);
    Step();
    ASSERT_EQ(scene->GetMatchState(), MATCH_AIM);
    std::vector<GeReal> elevation;
    for (int step = 1; step <= 62; ++step)
    {
        Step();
        elevation.push_back(scene->GetElevation());
    }
    // The swing adds 1.5 per step, reaching 90 on the 60th step (60 · 1.5). It holds there one
    // more step, then comes back down by 1.5.
    EXPECT_EQ(elevation[0], 1.5f);
    EXPECT_EQ(elevation[59], 90.0f);
    EXPECT_EQ(elevation[60], 90.0f);
    EXPECT_EQ(elevation[61], 88.5f);
}

struct DragCase
{
    LONG dx, dy;
    GeReal power, yaw;
};

class MatchDragTest : public MatchTest, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(MatchDragTest, TheDragGivesPowerAndDirection)
{
    const DragCase &c = GetParam();
    Start(7u, 2);
    MoveCursor(400, 200);
    scene->OnMouse(0, 0, 0, kLeft);
    Step();
    ASSERT_EQ(scene->GetMatchState(), MATCH_AIM);
    MoveCursor(400 + c.dx, 200 + c.dy);
    scene->OnMouse(0, 0, 0, 0);
    Step();
    EXPECT_NEAR(scene->GetPower(), c.power, 0.01f);
    EXPECT_NEAR(scene->GetAimYaw(), c.yaw, 0.01f);
}

// The power is the drag's length in pixels, capped at 100: sqrt(100² + 100²) = 70.71 and sqrt(50²
// + 100²) = 55.90, while 300 gives 100. A drag down and right gives a negative yaw and down and
// left a positive one. The two upward drags give ±90 by the sign of dx, and no drag gives -90.
INSTANTIATE_TEST_SUITE_P(Drags, MatchDragTest,
                         ::testing::Values(DragCase{0, 0, 0.0f, -90.0f}, DragCase{0, 300, 100.0f, 0.0f},
                                           DragCase{100, 100, 70.71f, -45.02f}, DragCase{-100, 100, 70.71f, 45.02f},
                                           DragCase{-50, -100, 55.90f, 90.0f}, DragCase{50, -100, 55.90f, -90.0f}));

TEST_F(MatchTest, LowAndHighThrowsLeaveTheHandAtTheirStepsWithTheirSounds)
{
    struct Case
    {
        int aimSteps; // steps of swing before the release
        LONG drag;    // downward
        int sound;
        int leaveStep;
    } cases[] = {{1, 0, 9, 26}, {50, 160, 10, 165}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.sound);
        Start(7u, 2);
        MoveCursor(400, 100);
        scene->OnMouse(0, 0, 0, kLeft);
        Step(c.aimSteps);
        ASSERT_EQ(scene->GetMatchState(), MATCH_AIM);
        MoveCursor(400, 100 + c.drag);
        StopSounds();
        scene->OnMouse(0, 0, 0, 0);
        Step();
        EXPECT_TRUE(Playing(c.sound));
        // Only the throw's own sound plays, never the other one.
        EXPECT_FALSE(Playing(c.sound == 9 ? 10 : 9));
        EXPECT_EQ(StepsUntilStateLeaves(MATCH_AIM, 400), c.leaveStep);
        EXPECT_EQ(scene->GetMatchState(), MATCH_FLIGHT);
        // Leaving the aim means the fruit is in flight in the launcher.
        EXPECT_FALSE(CSingleton<CFruitLauncher>::GetInstance()->IsEmpty());
        scene->Release();
        started = false;
    }
}

TEST_F(MatchTest, RefusedMapsAndPlayerCountsGoBackToTheRoomWithTheirMessage)
{
    struct Case
    {
        const char *map;
        GeInt32 players;
        const char *message; // the match's own, after the board's
    } cases[] = {{"9\n", 2, "match: map \"Data/Map01.Dat\" cannot be played; back to the room\n"},
                 {kMap5, 0, "match: 0 players cannot play; back to the room\n"},
                 {kMap5, 5, "match: 5 players cannot play; back to the room\n"}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.players);
        WriteText("Data/Map01.Dat", c.map);
        // Clears earlier scene requests, so Scenes shows only this case's.
        recorder.ids.clear();
        ::testing::internal::CaptureStderr();
        Start(1u, c.players);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        const std::string message = c.message;
        ASSERT_GE(errors.size(), message.size()) << errors;
        // The match's message ends stderr, after any message of the board's own.
        EXPECT_EQ(errors.substr(errors.size() - message.size()), message);
        EXPECT_EQ(scene->GetInterface(), nullptr);
        Step(3);
        scene->Render();
        queue->Clear();
        // Three steps and a render later, the only scene asked for is the room.
        EXPECT_EQ(Scenes(), std::vector<int>{SCENE_ROOM});
        scene->Release();
        started = false;
    }
}

TEST_F(MatchTest, EscapeGoesToTheTitleAndReleaseFreesTheFruitInFlight)
{
    Start(7u, 2);
    MoveCursor(400, 100);
    scene->OnMouse(0, 0, 0, kLeft);
    Step();
    scene->OnMouse(0, 0, 0, 0);
    Step(40);
    ASSERT_EQ(scene->GetMatchState(), MATCH_FLIGHT);
    // Escape during a flight asks for the title at once.
    scene->OnKey(KEY_PRESSED, MATCH_KEY_ESCAPE);
    EXPECT_EQ(Scenes(), std::vector<int>{SCENE_TITLE});
    scene->Release();
    started = false;
    // Release frees the launcher singleton with its fruit, the characters and the effects, and
    // puts the camera back at the origin.
    EXPECT_EQ(CSingleton<CFruitLauncher>::GetInstance(), nullptr);
    EXPECT_EQ(players->GetCharacter(0), nullptr);
    EXPECT_EQ(effects->GetCount(), 0);
    const GeV3d &at = cameras->GetCamera()->getPosition();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
}
} // namespace

namespace
{
TEST_F(MatchTest, EmoticonsFollowTheHeldKeysAfterTheirCoolDown)
{
    Start(7u, 2);
    scene->OnKey(KEY_PRESSED, MATCH_KEY_Q);
    Step();
    // A held key gives its emoticon on the next step.
    EXPECT_EQ(CountEffects(EFFECT_HI), 1);
    // The next one 161 steps later while the key is still held.
    Step(160);
    EXPECT_EQ(CountEffects(EFFECT_HI), 1);
    Step();
    EXPECT_EQ(CountEffects(EFFECT_HI), 2);
    // Two keys held when the cool-down is free: two in one step.
    scene->OnKey(KEY_RELEASED, MATCH_KEY_Q);
    // Released and left 161 steps, so the cool-down is free when both keys are pressed.
    Step(161);
    scene->OnKey(KEY_PRESSED, MATCH_KEY_Q);
    scene->OnKey(KEY_PRESSED, MATCH_KEY_W);
    const int hi = CountEffects(EFFECT_HI);
    Step();
    EXPECT_EQ(CountEffects(EFFECT_HI), hi + 1);
    EXPECT_EQ(CountEffects(EFFECT_SORRY), 1);
}

TEST_F(MatchTest, AFullMiddleLineEndsTheMatchAtTheDecisionAndHandsOverTheResults)
{
    Start(7u, 2);
    CBoard *board = CSingleton<CBoard>::GetInstance();
    for (GeInt32 j = 0; j < 5; ++j)
    {
        // Player 0 owns the whole middle row, a centre line.
        board->GetTile(2, j)->Take(0, 0, 0);
    }
    // The turn runs out at the 601st step, and the 602nd begins the decision.
    Step(602);
    ASSERT_EQ(scene->GetMatchState(), MATCH_DECISION);
    // After the decision's 100 steps the line ends the match for player 0, and the turn stays 0.
    EXPECT_EQ(StepsUntilStateLeaves(MATCH_DECISION, 200), 99);
    EXPECT_EQ(scene->GetMatchState(), MATCH_GAME_OVER);
    EXPECT_EQ(scene->GetShotResult(), SHOT_BINGGO);
    EXPECT_EQ(scene->GetWinner(), 0);
    EXPECT_EQ(scene->GetTurn(), 0);
    Step();
    EXPECT_EQ(CountEffects(EFFECT_BINGGO), 1);
    EXPECT_EQ(CountEffects(EFFECT_WIN), 1);
    EXPECT_EQ(scene->GetCharacter(0)->GetAnimationIndex(), CTreeFolk::ANIM_DANCE);
    EXPECT_EQ(scene->GetCharacter(1)->GetAnimationIndex(), CTreeFolk::ANIM_LOSE);
    // The score scene is asked for 500 steps after the first game-over step, with the winner and
    // both players' results handed to the play info.
    Step(499);
    EXPECT_TRUE(Scenes().empty());
    EXPECT_GT(CountEffects(EFFECT_FIRECRACKER), 0);
    Step();
    EXPECT_EQ(Scenes(), std::vector<int>{SCENE_SCORE});
    EXPECT_EQ(info->GetWinner(), 0);
    EXPECT_EQ(info->GetResult(0).bCentreLine, 1);
    EXPECT_EQ(info->GetResult(0).iTileCount, 5);
    EXPECT_EQ(info->GetResult(1).bCentreLine, 0);
    EXPECT_EQ(info->GetResult(1).iTileCount, 0);
}

TEST_F(MatchTest, TwoIdlePlayersEndByTheClockInADraw)
{
    Start(7u, 2);
    int steps = 0;
    // With nobody throwing, only the world clock can end the match; the bound stops a failing run.
    while (scene->GetMatchState() != MATCH_GAME_OVER && steps < 40000)
    {
        Step();
        ++steps;
    }
    ASSERT_EQ(scene->GetMatchState(), MATCH_GAME_OVER);
    EXPECT_GT(steps, 35989);
    // The clock passed 3600 by one step when the match ended.
    EXPECT_EQ(scene->GetWorldTime(), 3600.0f + 0.1f);
    EXPECT_EQ(scene->GetShotResult(), SHOT_WORLD_TIME_OVER);
    // No tiles were owned, so the winner is -2, a draw.
    EXPECT_EQ(scene->GetWinner(), -2);
    Step();
    EXPECT_EQ(CountEffects(EFFECT_WORLD_TIME_OVER), 1);
    EXPECT_EQ(CountEffects(EFFECT_DRAW), 1);
    Step(200);
    // Unlike a win, a draw sets off no firecrackers.
    EXPECT_EQ(CountEffects(EFFECT_FIRECRACKER), 0);
}
} // namespace

namespace
{
TEST_F(MatchTest, NetworkPlayWaitsForTheServerWhileTheCameraStillFollows)
{
    // In the mode set here, with this client as player 1, Init does not start the match and the
    // camera shows player 1.
    info->SetPlayMode(0);
    info->SetOwnIndex(1);
    Start(7u, 2);
    EXPECT_FALSE(scene->IsStarted());
    EXPECT_EQ(scene->GetShownCharacter(), scene->GetCharacter(1));
    // 300 steps without the server's start leave the state at MATCH_MOVE and the world clock at 0.
    Step(300);
    EXPECT_EQ(scene->GetMatchState(), MATCH_MOVE);
    EXPECT_EQ(scene->GetWorldTime(), 0.0f);
    // The follow camera settles behind player 1 (side yaw 0, at z -360).
    const GeV3d &at = cameras->GetCamera()->getPosition();
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, 150.0f, 1e-3f);
    EXPECT_NEAR(at.z, -440.0f, 1e-3f);
}
} // namespace
