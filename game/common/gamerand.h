// gamerand.h - the game's random numbers: the C library's classic linear
// generator (state = state x 214013 + 2531011, result = bits 16 to 30), kept
// in the game so that every client of a network match draws the same
// sequence from the same seed, whatever the host's C library does.
#ifndef GAME_COMMON_GAMERAND_H
#define GAME_COMMON_GAMERAND_H

// 0 to 32767.
int GameRand();
// Starts the sequence again from the given starting value (1 before any call).
void GameSrand(unsigned int seed);

#endif
