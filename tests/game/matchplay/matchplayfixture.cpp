// matchplayfixture.cpp - the passes of a played match and what they write
// down.
#include "matchplayfixture.h"

#include "platform/testing.h"

// Loops until the scene is gone, the state is reached, or driver.Steps() reaches the limit. The
// limit counts all steps since the start, not passes made by this call.
void MatchPlay::PlayUntil(GeInt32 state, long limit)
{
    while (driver.Scene() && driver.Scene()->GetMatchState() != state && driver.Steps() < limit)
    {
        OnePass();
    }
}

void MatchPlay::OnePass(bool draw)
{
    CGameScene *match = driver.Scene();
    // Each player sees the match as the previous pass left it, together with that pass's step
    // count, so its input is injected before this pass runs.
    for (ScriptedPlayer *player : players)
    {
        player->BeforePass(*match, driver.Steps());
    }
    // State and turn are read before the pass, so a move into MATCH_DECISION is recorded once and
    // credited to the turn that was playing then.
    GeInt32 before = match->GetMatchState(), turn = match->GetTurn();
    driver.Pass(draw);
    // The scene is read again after the pass, and each check below allows for there being none.
    match = driver.Scene();
    if (match && before != MATCH_DECISION && match->GetMatchState() == MATCH_DECISION)
    {
        decisions.push_back({turn, match->GetShotResult()});
    }
    if (match && before != MATCH_GAME_OVER && match->GetMatchState() == MATCH_GAME_OVER)
    {
        gameOverAt = driver.Steps();
    }
}

void MatchPlay::StartWithADropInFlight()
{
    ASSERT_TRUE(driver.Start(kMatchSeed, 2));
    OnePass();
    // The press and the release come with no mouse move between them, so no drag is made.
    Win32TestInjectMouseMove(driver.Window(), 300, 200);
    Win32TestInjectMouseButton(0, TRUE);
    OnePass();
    Win32TestInjectMouseButton(0, FALSE);
    PlayUntil(MATCH_FLIGHT, 200);
    ASSERT_EQ(driver.Scene()->GetMatchState(), MATCH_FLIGHT);
}

int MatchPlay::Decisions(GeInt32 turn, GeInt32 result) const
{
    int count = 0;
    for (const auto &decision : decisions)
    {
        count += decision.first == turn && decision.second == result;
    }
    return count;
}

std::string MatchPlay::Listed() const
{
    std::string text;
    for (const auto &decision : decisions)
    {
        text += std::to_string(decision.first) + ":" + std::to_string(decision.second) + " ";
    }
    return text;
}
