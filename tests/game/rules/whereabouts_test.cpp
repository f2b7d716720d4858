// whereabouts_test.cpp - how far a player may have walked from where every
// game last knew it to stand: a turn's walk from its last known place, one
// more for each turn begun since without an aim.
#include <gtest/gtest.h>

#include <cmath>

#include "rules/boardsides.h"
#include "rules/whereabouts.h"

namespace
{

TEST(WhereaboutsTest, EachTurnBegunSinceThePlayerWasLastKnownAddsItsWalk)
{
    // Along player 0's side (z = 360), from its middle; a turn walks 199.
    struct Case
    {
        int turns;              // turns begun since it was placed
        float aimedAt;          // a place known in the last turn, or NAN
        float farthest, beyond; // reached and not reached along the side
    } cases[] = {
        {1, NAN, 199.0f, 200.0f},
        {2, NAN, 398.0f, 399.0f},
        {3, NAN, 597.0f, 598.0f},
        {2, 150.0f, 349.0f, 350.0f},
        {2, -150.0f, -349.0f, -350.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.turns << " turns, aimed at " << c.aimedAt);
        Whereabouts player;
        player.KnownAt(0.0f, 360.0f);
        for (int turn = 0; turn < c.turns; ++turn)
        {
            if (turn == c.turns - 1 && !std::isnan(c.aimedAt))
                player.KnownAt(c.aimedAt, 360.0f);
            player.BeginTurn(kTurnStepAllowance);
        }
        EXPECT_TRUE(player.CanReach(c.farthest, 360.0f));
        EXPECT_FALSE(player.CanReach(c.beyond, 360.0f));
    }
}

// A place known during a turn moves where the next turn counts from, not
// the running one's.
TEST(WhereaboutsTest, APlaceKnownInATurnCountsFromTheNextTurn)
{
    Whereabouts player;
    player.KnownAt(0.0f, 360.0f);
    player.BeginTurn(kTurnStepAllowance);
    player.KnownAt(199.0f, 360.0f);
    EXPECT_TRUE(player.CanReach(-199.0f, 360.0f));
    player.BeginTurn(kTurnStepAllowance);
    EXPECT_FALSE(player.CanReach(-1.0f, 360.0f));
    EXPECT_TRUE(player.CanReach(0.0f, 360.0f));
}

} // namespace
