// idleapplication.h - the application started headless on the test clock
// with an idle first scene, for the runs that time its frame pass.
#ifndef TESTS_SUPPORT_GAME_IDLEAPPLICATION_H
#define TESTS_SUPPORT_GAME_IDLEAPPLICATION_H

#include "app/csystem.h"

// Starts an application whose clock moves `pass` nanoseconds a reading and
// whose logo scene, the first, does nothing; a creator already registered
// for another scene stays. NULL when it could not start.
CSystem *StartIdleApplication(LONGLONG pass);

#endif
