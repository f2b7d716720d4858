// gameinfo_test.cpp - the play settings and results that pass between the
// screens: their starting values, the result records by player index and
// the refusal of indices that name no player.
#include <gtest/gtest.h>

#include "base/cgameinfo.h"

namespace
{
TEST(GameInfoTest, AFreshOneIsSinglePlayOnMapOneWithNoPlayersAndNoResults)
{
    CGameInfo info;
    // Constructing a CGameInfo makes it the singleton instance.
    EXPECT_EQ(CSingleton<CGameInfo>::GetInstance(), &info);
    // A fresh one has play mode 1, map 1, no players, board size 0, own index 0 and winner -1.
    EXPECT_EQ(info.GetPlayMode(), 1);
    EXPECT_EQ(info.GetPlayerCount(), 0);
    EXPECT_EQ(info.GetMap(), 1);
    EXPECT_EQ(info.GetBoardSize(), 0);
    EXPECT_EQ(info.GetOwnIndex(), 0);
    EXPECT_EQ(info.GetWinner(), -1);
    for (GeInt32 player = 0; player < CGameInfo::MAX_PLAYERS; ++player)
    {
        EXPECT_EQ(info.GetResult(player).bCentreLine, 0);
        EXPECT_EQ(info.GetResult(player).iTileCount, 0);
    }
}

TEST(GameInfoTest, SettersStoreTheirValuesAsTheyCome)
{
    CGameInfo info;
    info.SetPlayMode(0);
    info.SetPlayerCount(3);
    info.SetMap(2);
    info.SetBoardSize(7);
    info.SetOwnIndex(2);
    // The setters check nothing: a winner of -2 is stored and read back as it came.
    info.SetWinner(-2);
    EXPECT_EQ(info.GetPlayMode(), 0);
    EXPECT_EQ(info.GetPlayerCount(), 3);
    EXPECT_EQ(info.GetMap(), 2);
    EXPECT_EQ(info.GetBoardSize(), 7);
    EXPECT_EQ(info.GetOwnIndex(), 2);
    EXPECT_EQ(info.GetWinner(), -2);
}

TEST(GameInfoTest, EachResultIsItsPlayersRecordAndOtherIndicesAreRefused)
{
    CGameInfo info;
    // Index 3 is accepted and -1, 4 and 100 are refused, so the valid indices here run from 0 to
    // 3.
    info.SetResult(PlayerResult{1, 5}, 3);
    for (GeInt32 player = 0; player < 3; ++player)
    {
        EXPECT_EQ(info.GetResult(player).iTileCount, 0) << player;
    }
    EXPECT_EQ(info.GetResult(3).bCentreLine, 1);
    EXPECT_EQ(info.GetResult(3).iTileCount, 5);

    for (GeInt32 index : {-1, 4, 100})
    {
        // A refused set stores nothing and a refused get gives a zeroed record; index 3 still
        // holds its 5 afterwards.
        info.SetResult(PlayerResult{1, 9}, index);
        EXPECT_EQ(info.GetResult(index).bCentreLine, 0) << index;
        EXPECT_EQ(info.GetResult(index).iTileCount, 0) << index;
    }
    EXPECT_EQ(info.GetResult(3).iTileCount, 5);
    EXPECT_EQ(info.GetResult(0).iTileCount, 0);
}
} // namespace
