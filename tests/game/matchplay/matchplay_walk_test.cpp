// matchplay_walk_test.cpp - walking and choosing a fruit with injected keys
// on the first turn of a played match: each held step walks one unit along
// the side of the board for half a unit of the allowance, Left and D held
// together walk as D, and the slot keys select only slots that hold a fruit.
#include <gtest/gtest.h>

#include <cmath>

#include "match/ctreefolk.h"
#include "matchplayfixture.h"
#include "platform/testing.h"

namespace
{
GeV3d Where(const CTreeFolk *character)
{
    GeV3d at;
    character->GetPosition(&at);
    return at;
}

TEST_F(MatchPlay, HeldKeysWalkAndSelectSlots)
{
    ASSERT_TRUE(driver.Start(kMatchSeed, 2));
    OnePass();
    const CTreeFolk *character = driver.Scene()->GetCharacter(0);
    const GeV3d start = Where(character);

    Win32TestInjectKey(MATCH_KEY_D, TRUE);
    for (int pass = 0; pass < 10; ++pass)
    {
        OnePass();
    }
    const GeV3d walked = Where(character);
    EXPECT_NEAR(std::abs(walked.x - start.x) + std::abs(walked.z - start.z), 10.0f, 1e-3f);
    EXPECT_EQ(character->GetStep(), 95.0f);

    // Left alone walks back; with D held as well it walks as D.
    Win32TestInjectKey(MATCH_KEY_D, FALSE);
    Win32TestInjectKey(MATCH_KEY_LEFT, TRUE);
    for (int pass = 0; pass < 10; ++pass)
    {
        OnePass();
    }
    EXPECT_NEAR(Where(character).x, start.x, 1e-3f);
    EXPECT_NEAR(Where(character).z, start.z, 1e-3f);
    Win32TestInjectKey(MATCH_KEY_D, TRUE);
    for (int pass = 0; pass < 10; ++pass)
    {
        OnePass();
    }
    EXPECT_NEAR(Where(character).x, walked.x, 1e-3f);
    EXPECT_NEAR(Where(character).z, walked.z, 1e-3f);
    EXPECT_EQ(character->GetStep(), 85.0f);
    Win32TestInjectKey(MATCH_KEY_D, FALSE);
    Win32TestInjectKey(MATCH_KEY_LEFT, FALSE);

    // Slots 0 and 1 hold Normal fruits, slot 2 nothing.
    Win32TestInjectKey(MATCH_KEY_3, TRUE);
    OnePass();
    EXPECT_EQ(character->GetSelectedSlot(), 0);
    Win32TestInjectKey(MATCH_KEY_3, FALSE);
    Win32TestInjectKey(MATCH_KEY_2, TRUE);
    OnePass();
    EXPECT_EQ(character->GetSelectedSlot(), 1);
    Win32TestInjectKey(MATCH_KEY_2, FALSE);
    OnePass();
    EXPECT_EQ(driver.Scene()->GetMatchState(), MATCH_MOVE);
    EXPECT_EQ(driver.Scene()->GetTurn(), 0);
}
} // namespace
