// gamerand.cpp - the generator's one state word.
#include "common/gamerand.h"

namespace
{
unsigned int g_uState = kGameRandFirstSeed;
} // namespace

int GameRand()
{
    g_uState = g_uState * 214013u + 2531011u;
    return (int)((g_uState >> 16) & 0x7FFF);
}

void GameSrand(unsigned int seed)
{
    g_uState = seed;
}
