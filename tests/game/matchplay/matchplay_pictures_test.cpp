// matchplay_pictures_test.cpp - what a played match shows at four moments,
// drawn only at those passes and compared with reference pictures: the
// first turn's start, player 0 aiming, the decision of its first planted
// tile with the tile on the mini-map, and the game over after its full
// middle line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "matchplayfixture.h"

namespace
{
class MatchPictures : public MatchPlay
{
protected:
    void SetUp() override
    {
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home = here;
    }
    // The comparison runs in the test's own folder, where a differing frame
    // is written, never in the generated set the match plays in.
    void Compare(const Frame &frame, const char *stem)
    {
        WorkingFolder back(home);
        ASSERT_TRUE(back.Changed());
        expectMatchesReference(frame, stem);
    }

    // Passes (drawing none) until the state has lasted the steps; then one
    // more pass, drawn.
    void DrawAfter(GeInt32 state, int stateSteps, long limit)
    {
        int lasted = 0;
        while (driver.Scene() && driver.Steps() < limit)
        {
            GeInt32 now = driver.Scene()->GetMatchState();
            lasted = now == state ? lasted + 1 : 0;
            if (lasted == stateSteps)
            {
                OnePass(true);
                return;
            }
            OnePass();
        }
        ADD_FAILURE() << "state " << state << " did not last " << stateSteps << " steps";
    }

    std::string home;
};

// Each picture is 160 x 120: the whole frame at a fifth of its size, or a
// part of it made smaller (the aim panel; the upper right with the mini-map,
// drawn before the decision camera's zoom moves the interface out of
// view).
TEST_F(MatchPictures, TurnStartAimingDecisionAndGameOver)
{
    ASSERT_TRUE(driver.Start(kMatchSeed, 2));
    DrawAfter(MATCH_MOVE, 90, 200);
    Compare(driver.Presented(0, 0, 800, 600, 5), "game_match_turn_start");
    ScriptedPlayer zero(0, 5, driver.Window());
    players.push_back(&zero);
    DrawAfter(MATCH_AIM, 20, 2000);
    Compare(driver.Presented(240, 100, 320, 240, 2), "game_match_aiming");
    DrawAfter(MATCH_DECISION, 3, 2000);
    ASSERT_EQ(driver.Scene()->GetShotResult(), SHOT_NICE);
    Compare(driver.Presented(320, 0, 480, 360, 3), "game_match_decision");
    DrawAfter(MATCH_GAME_OVER, 120, 20000);
    Compare(driver.Presented(0, 0, 800, 600, 5), "game_match_game_over");
    EXPECT_EQ(driver.Draws(), 4u);
}
} // namespace
