// matchplayfixture.h - a match played pass by pass on the application's
// frame, the scripted players acting before each pass, with the decisions
// and the step at which the game over began written down.
#ifndef TESTS_GAME_MATCHPLAY_MATCHPLAYFIXTURE_H
#define TESTS_GAME_MATCHPLAY_MATCHPLAYFIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "matchdriver.h"
#include "matchplayer.h"

// The generators' starting value in the scripted matches: player 0's fruit
// slots once hold no Normal fruit, so it drops one at its feet.
const unsigned kMatchSeed = 3u;

class MatchPlay : public ::testing::Test
{
protected:
    // Passes until the match state is reached or the limit of steps.
    void PlayUntil(GeInt32 state, long limit);
    // One pass, drawn when asked.
    void OnePass(bool draw = false);
    // Starts the two-player match and has player 0 throw its fruit straight
    // down at its feet, then plays on until the fruit is in flight.
    void StartWithADropInFlight();
    // The decisions of the turn with the result.
    int Decisions(GeInt32 turn, GeInt32 result) const;
    // The decisions as "turn:result", for failure messages.
    std::string Listed() const;

    MatchDriver driver;
    std::vector<ScriptedPlayer *> players;
    std::vector<std::pair<GeInt32, GeInt32>> decisions; // turn, result
    long gameOverAt = -1;
};

#endif
