// gameassert.h - the game's assertion: a failed check is reported on
// standard error with its expression, source file and line, and the program
// goes on (the caller then leaves out what needs the checked state).
#ifndef GAME_COMMON_GAMEASSERT_H
#define GAME_COMMON_GAMEASSERT_H

struct GpWorld;

void GameAssertFailed(const char *expression, const char *file, int line);

// True when there is a world; otherwise reports on standard error that the
// operation has none (the engine's light and camera operations need one)
// and the caller leaves it out.
bool CheckWorld(const GpWorld *world, const char *operation);

#define GAME_ASSERT(expression) \
    ((expression) ? (void)0 : GameAssertFailed(#expression, __FILE__, __LINE__))

#endif
