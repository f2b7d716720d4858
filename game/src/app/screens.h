// screens.h - the scene table of the program: every screen's creator by
// scene id. A screen asks for a change of scene through base/application.h.
#ifndef GAME_SRC_SCREENS_H
#define GAME_SRC_SCREENS_H

// Fills the scene ids that have no creator yet; a creator already in place
// (a test's) is kept.
void RegisterScreens();

#endif
