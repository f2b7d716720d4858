// gamerand.h - the game's second source of random numbers, for what each
// computer shows or plays on its own (effects, a character's idle looks,
// which busy buffer of a sound plays again): the same linear generator as
// the C library's rand() (state = state x 214013 + 2531011, result = bits
// 16 to 30), with a state of its own, so that those draws, whose number
// depends on frame times and local input, never shift the rand() sequence
// that every client of a network match shares.
#ifndef GAME_COMMON_GAMERAND_H
#define GAME_COMMON_GAMERAND_H

// The starting value the sequence has before any GameSrand.
constexpr unsigned int kGameRandFirstSeed = 1;

// 0 to 32767.
int GameRand();
// Starts the sequence again from the given starting value.
void GameSrand(unsigned int seed);

#endif
