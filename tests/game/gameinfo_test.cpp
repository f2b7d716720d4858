// gameinfo_test.cpp - the play settings: their defaults and the result
// records copied whole by player index.
#include <gtest/gtest.h>

#include "src/cgameinfo.h"

namespace
{
TEST(GameInfoTest, AFreshOneIsSinglePlayOnMapOneWithNoPlayersAndNoResults)
{
    CGameInfo info;
    EXPECT_EQ(CSingleton<CGameInfo>::GetInstance(), &info);
    EXPECT_EQ(info.GetPlayMode(), 1);
    EXPECT_EQ(info.GetPlayerCount(), 0);
    EXPECT_EQ(info.GetMap(), 1);
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_EQ(info.GetResult(p).bCentreLine, 0);
        EXPECT_EQ(info.GetResult(p).iTileCount, 0);
    }
}

TEST(GameInfoTest, SetResultWritesOnlyTheNamedRecord)
{
    CGameInfo info;
    info.SetResult(PlayerResult{1, 17}, 3);
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_EQ(info.GetResult(p).iTileCount, 0) << p;
    }
    EXPECT_EQ(info.GetResult(3).bCentreLine, 1);
    EXPECT_EQ(info.GetResult(3).iTileCount, 17);
    // Indices outside the four records are ignored and read as cleared.
    info.SetResult(PlayerResult{1, 9}, 4);
    info.SetResult(PlayerResult{1, 9}, -1);
    EXPECT_EQ(info.GetResult(4).iTileCount, 0);
    EXPECT_EQ(info.GetResult(3).iTileCount, 17);
    info.SetWinner(-2);
    EXPECT_EQ(info.GetWinner(), -2);
}

} // namespace
