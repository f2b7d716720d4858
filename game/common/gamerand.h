// gamerand.h - the game's random numbers. They are the C library's rand and
// srand, which the platform's C runtime gives the classic linear generator
// (state = state x 214013 + 2531011, result = bits 16 to 30) whatever the
// host's C library does: one sequence for the whole game, so that the seed
// the room sets (the time, or the server's in network play) reaches every
// draw of the match, and every client of a network match draws the same
// numbers from the same seed.
#ifndef GAME_COMMON_GAMERAND_H
#define GAME_COMMON_GAMERAND_H

// 0 to 32767.
int GameRand();
// Starts the sequence again from the given starting value (1 before any call).
void GameSrand(unsigned int seed);

#endif
