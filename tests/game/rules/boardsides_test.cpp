// boardsides_test.cpp - the rules the games and the test server share: where
// each player can stand, how far a turn's allowance walks and what lies
// within that walk, and the shipped maps as the game reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/mapfile.h"
#include "rules/boardsides.h"
#include "rules/shippedmaps.h"

namespace
{
// A quiet NaN, used to check that a standing or reach test refuses an x or z that is not a number.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(BoardSidesTest, APlayerStandsOnItsOwnSideFromCornerToCorner)
{
    // A side lies at 360 for a board of 5, at 480 for 7 and at 120 for 1. Half a step of slack is
    // allowed: x 360.5 and z 359.5 stand, while 361 and 359 do not.
    struct Case
    {
        const char *what;
        int player, boardSize;
        float x, z;
        bool stands;
    } cases[] = {
        {"the middle of player 0's side", 0, 5, 0.0f, 360.0f, true},
        {"a corner of it", 0, 5, -360.0f, 360.0f, true},
        {"half a step within the corner", 0, 5, 360.5f, 360.0f, true},
        {"past the corner", 0, 5, 361.0f, 360.0f, false},
        {"half a step off the side", 0, 5, 10.0f, 359.5f, true},
        {"one step inside the side", 0, 5, 10.0f, 359.0f, false},
        {"above the board's edge", 0, 5, 0.0f, 300.0f, false},
        {"above the middle tile", 0, 5, 0.0f, 0.0f, false},
        {"player 1's side", 0, 5, 0.0f, -360.0f, false},
        {"player 1 on it", 1, 5, 100.0f, -360.0f, true},
        {"player 2 on the 7 x 7 side", 2, 7, 480.0f, -480.0f, true},
        {"player 3 on the 7 x 7 side", 3, 7, -480.0f, 200.0f, true},
        {"player 3 on the 5 x 5 side of a 7 x 7 board", 3, 7, -360.0f, 0.0f, false},
        {"above the 7 x 7 board's middle column", 0, 7, 0.0f, 120.0f, false},
        {"the 1 x 1 board's side", 1, 1, 120.0f, -120.0f, true},
        {"x not a number", 0, 5, kNaN, 360.0f, false},
        {"z infinite", 0, 5, 0.0f, INFINITY, false},
        {"no such player", 4, 5, 0.0f, 360.0f, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE adds the case's description to any failure inside the loop.
        EXPECT_EQ(CanStandOnSide(c.player, c.boardSize, c.x, c.z), c.stands);
    }
}

TEST(BoardSidesTest, EachSidesMiddleFacesTheCentreOneCellBeyondTheEdge)
{
    // On a board of 7, slots 0 to 3 have their middles at z = 480, z = -480, x = 480 and x = -480.
    // Each middle must also be a place its own slot can stand.
    const float expected[4][2] = {{0.0f, 480.0f}, {0.0f, -480.0f}, {480.0f, 0.0f}, {-480.0f, 0.0f}};
    for (int slot = 0; slot < 4; ++slot)
    {
        float x, z;
        SideMiddle(slot, 7, &x, &z);
        EXPECT_EQ(x, expected[slot][0]) << slot;
        EXPECT_EQ(z, expected[slot][1]) << slot;
        EXPECT_TRUE(CanStandOnSide(slot, 7, x, z)) << slot;
    }
}

TEST(BoardSidesTest, AnAllowanceWalksAStepForEveryCostItPaysWithSomethingLeft)
{
    // Worked values: 100 reaches 199, 1 reaches 1 and 0.7 also 1, while 0.5, 0 and any negative
    // allowance reach 0. kTurnStepAllowance reaches 199, the same as 100.
    const struct
    {
        float allowance, reach;
    } cases[] = {{100.0f, 199.0f}, {1.0f, 1.0f}, {0.7f, 1.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {-3.0f, 0.0f}};
    for (const auto &c : cases)
        EXPECT_EQ(WalkReach(c.allowance), c.reach) << c.allowance;
    EXPECT_EQ(WalkReach(kTurnStepAllowance), 199.0f);
}

TEST(BoardSidesTest, AWalkReachesWithinHalfAStepOfItsLength)
{
    const struct
    {
        // With a reach of 199 from (0, 360), an x of ±199.5 is within and 199.6 is not, so half a
        // step of slack applies. A NaN x or an infinite z is never within.
        float x, z;
        bool within;
    } cases[] = {{199.0f, 360.0f, true}, {199.5f, 360.0f, true}, {-199.5f, 360.0f, true},
                 {199.6f, 360.0f, false}, {0.0f, 360.0f, true},  {kNaN, 360.0f, false},
                 {0.0f, INFINITY, false}};
    for (const auto &c : cases)
        EXPECT_EQ(WithinReach(0.0f, 360.0f, c.x, c.z, 199.0f), c.within) << c.x;
}

TEST(ShippedMapsTest, EachShippedMapReadsAsABoardOfItsSize)
{
    // Each shipped map must parse, and the size it parses to must match ShippedBoardSize; map 1 is
    // 5 and map 2 is 7.
    for (int map = 1; map <= SHIPPED_MAPS; ++map)
    {
        const std::string text = ShippedMapText(map);
        MapData read;
        ASSERT_TRUE(ParseMapText(text.data(), text.size(), "shipped", &read)) << map;
        EXPECT_EQ(read.iSize, ShippedBoardSize(map)) << map;
    }
    EXPECT_EQ(ShippedBoardSize(1), 5);
    EXPECT_EQ(ShippedBoardSize(2), 7);
    // 0, 3 and -1 name no shipped map: each gives size 0 and empty text.
    for (int none : {0, 3, -1})
    {
        EXPECT_EQ(ShippedBoardSize(none), 0) << none;
        EXPECT_EQ(ShippedMapText(none), "") << none;
    }
}
} // namespace
