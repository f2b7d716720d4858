// matchplay_test.cpp - whole single-play matches on the application's frame
// and the generated game data, played only through injected input: a player
// who plants its middle line wins by BingGo and the score screen follows;
// two idle players end by the clock in a draw; one planted tile wins the
// match by the clock; Esc in flight brings the title with the match freed.
#include <gtest/gtest.h>

#include "base/cgameinfo.h"
#include "base/cscene.h"
#include "effects/ceffect.h"
#include "match/cboard.h"
#include "match/cfruitlauncher.h"
#include "match/cplayermanager.h"
#include "match/ctile.h"
#include "matchplayfixture.h"
#include "platform/testing.h"
#include "render/ccameramanager.h"

namespace
{
const long kClockPassesAt = 35989; // the started step whose clock first passes 3600

TEST_F(MatchPlay, AFullMiddleLineWinsAtItsDecisionAndTheScoreScreenFollows)
{
    ASSERT_TRUE(driver.Start(kMatchSeed, 2));
    ScriptedPlayer zero(0, 5, driver.Window());
    players.push_back(&zero);
    PlayUntil(MATCH_GAME_OVER, 20000);
    CGameScene *match = driver.Scene();
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->GetMatchState(), MATCH_GAME_OVER) << "after " << driver.Steps() << " steps: " << Listed();

    // Player 0 planted the five tiles of the line i = 2 with one throw each
    // and dropped every other kind at its feet; player 1 timed out.
    EXPECT_EQ(Decisions(0, SHOT_NICE), 5);
    EXPECT_EQ(Decisions(0, SHOT_FOUL), zero.Dropped());
    EXPECT_GT(zero.Dropped(), 0) << "this starting value gives no fruit to drop";
    EXPECT_EQ(zero.Unplanned(), 0);
    EXPECT_EQ(Decisions(1, SHOT_TIME_OVER), (int)decisions.size() - 5 - zero.Dropped());
    ASSERT_FALSE(decisions.empty());
    EXPECT_EQ(decisions.back(), std::make_pair(0, (GeInt32)SHOT_NICE));
    for (GeInt32 row = 0; row < 5; ++row)
    {
        EXPECT_EQ(match->GetBoard()->GetTile(2, row)->GetOwner(), 0) << row;
    }
    // The match ended at that turn's decision.
    EXPECT_EQ(match->GetShotResult(), SHOT_BINGGO);
    EXPECT_EQ(match->GetWinner(), 0);
    EXPECT_EQ(match->GetTurn(), 0);

    OnePass();
    EXPECT_EQ(MatchDriver::CountEffects(EFFECT_BINGGO), 1);
    EXPECT_EQ(MatchDriver::CountEffects(EFFECT_WIN), 1);
    bool fireworks = false;
    while (driver.Steps() < gameOverAt + 500)
    {
        OnePass();
        fireworks = fireworks || MatchDriver::CountEffects(EFFECT_FIRECRACKER) > 0;
    }
    EXPECT_TRUE(fireworks);
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    EXPECT_EQ(info->GetWinner(), -1);
    // The 501st game-over step hands over the results and posts the score
    // screen, which the next step's dispatch brings.
    OnePass();
    EXPECT_EQ(info->GetWinner(), 0);
    EXPECT_EQ(info->GetResult(0).bCentreLine, 1);
    EXPECT_EQ(info->GetResult(0).iTileCount, 5);
    EXPECT_EQ(info->GetResult(1).bCentreLine, 0);
    EXPECT_EQ(info->GetResult(1).iTileCount, 0);
    EXPECT_EQ(MatchDriver::NextScene(), 0);
    driver.Pass();
    EXPECT_EQ(MatchDriver::NextScene(), SCENE_SCORE);
    EXPECT_EQ(MatchDriver::NextSceneStep(), gameOverAt + 502);
    EXPECT_EQ(driver.Scene(), nullptr);
    EXPECT_EQ(driver.Draws(), 0u);
}

// The clock's end: each pass checks the clock of the started step it ran
// (the first step is the match's first update).
class MatchPlayByTheClock : public MatchPlay
{
protected:
    void PlayPastTheClock()
    {
        while (driver.Steps() < kClockPassesAt - 1)
        {
            OnePass();
        }
        ASSERT_LE(driver.Scene()->GetWorldTime(), 3600.0f);
        OnePass();
        ASSERT_GT(driver.Scene()->GetWorldTime(), 3600.0f);
        // The turn in progress ends with its decision, then the match.
        GeInt32 turn = driver.Scene()->GetTurn();
        PlayUntil(MATCH_GAME_OVER, kClockPassesAt + 2000);
        ASSERT_NE(driver.Scene(), nullptr);
        ASSERT_EQ(driver.Scene()->GetMatchState(), MATCH_GAME_OVER);
        EXPECT_EQ(driver.Scene()->GetTurn(), turn);
        EXPECT_EQ(driver.Scene()->GetShotResult(), SHOT_WORLD_TIME_OVER);
        EXPECT_EQ(driver.Scene()->GetWorldTime(), 3600.0f + 0.1f);
    }
};

TEST_F(MatchPlayByTheClock, TwoIdlePlayersEndInADraw)
{
    ASSERT_TRUE(driver.Start(kMatchSeed, 2));
    PlayPastTheClock();
    CGameScene *match = driver.Scene();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetWinner(), -2);
    EXPECT_EQ(Decisions(0, SHOT_TIME_OVER) + Decisions(1, SHOT_TIME_OVER), (int)decisions.size());
    OnePass();
    EXPECT_EQ(MatchDriver::CountEffects(EFFECT_WORLD_TIME_OVER), 1);
    EXPECT_EQ(MatchDriver::CountEffects(EFFECT_DRAW), 1);
    EXPECT_EQ(MatchDriver::CountEffects(EFFECT_WIN), 0);
    for (int pass = 0; pass < 200; ++pass)
    {
        OnePass();
        ASSERT_EQ(MatchDriver::CountEffects(EFFECT_FIRECRACKER), 0);
    }
    EXPECT_EQ(driver.Draws(), 0u);
}

TEST_F(MatchPlayByTheClock, OnePlantedTileMakesItsOwnerTheWinner)
{
    ASSERT_TRUE(driver.Start(kMatchSeed, 2));
    ScriptedPlayer zero(0, 1, driver.Window());
    players.push_back(&zero);
    PlayPastTheClock();
    CGameScene *match = driver.Scene();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(Decisions(0, SHOT_NICE), 1);
    EXPECT_EQ(match->GetWinner(), 0);
    // The Win picture and the fireworks only when the winner's turn ended
    // the match, else the Lose picture.
    bool won = match->GetTurn() == 0;
    bool fireworks = false;
    for (int pass = 0; pass < 200; ++pass)
    {
        OnePass();
        if (pass == 0)
        {
            EXPECT_EQ(MatchDriver::CountEffects(EFFECT_WIN), won ? 1 : 0);
            EXPECT_EQ(MatchDriver::CountEffects(EFFECT_LOSE), won ? 0 : 1);
        }
        fireworks = fireworks || MatchDriver::CountEffects(EFFECT_FIRECRACKER) > 0;
    }
    EXPECT_EQ(fireworks, won);
    while (driver.Scene())
    {
        OnePass();
    }
    EXPECT_EQ(MatchDriver::NextScene(), SCENE_SCORE);
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    EXPECT_EQ(info->GetWinner(), 0);
    EXPECT_EQ(info->GetResult(0).bCentreLine, 0);
    EXPECT_EQ(info->GetResult(0).iTileCount, 1);
    EXPECT_EQ(info->GetResult(1).iTileCount, 0);
}

TEST_F(MatchPlay, EscInFlightBringsTheTitleWithTheMatchFreed)
{
    ASSERT_NO_FATAL_FAILURE(StartWithADropInFlight());
    ASSERT_NE(CSingleton<CFruitLauncher>::GetInstance()->GetFruit(), nullptr);
    Win32TestInjectKey(MATCH_KEY_ESCAPE, TRUE);
    OnePass();
    EXPECT_EQ(MatchDriver::NextScene(), 0);
    driver.Pass();
    EXPECT_EQ(MatchDriver::NextScene(), SCENE_TITLE);
    EXPECT_EQ(driver.Scene(), nullptr);
    EXPECT_EQ(CSingleton<CFruitLauncher>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CBoard>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CPlayerManager>::GetInstance()->GetCharacter(0), nullptr);
    EXPECT_EQ(CSingleton<CPlayerManager>::GetInstance()->GetCharacter(1), nullptr);
    EXPECT_EQ(CSingleton<CEffectManager>::GetInstance()->GetCount(), 0);
    const GeV3d &at = CSingleton<CCameraManager>::GetInstance()->GetCamera()->getPosition();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    // No result was handed over.
    EXPECT_EQ(CSingleton<CGameInfo>::GetInstance()->GetWinner(), -1);
    Win32TestInjectKey(MATCH_KEY_ESCAPE, FALSE);
}
} // namespace
