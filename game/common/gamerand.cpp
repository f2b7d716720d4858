// gamerand.cpp - the game's draws go to the C library's one generator, the
// one the match, the characters and the butterflies call directly.
#include "common/gamerand.h"

#include <cstdlib>

int GameRand()
{
    return std::rand();
}

void GameSrand(unsigned int seed)
{
    std::srand(seed);
}
