// screens.h - the scene table of the program: every screen's creator by
// scene id, and the scene change a screen posts when it passes on.
#ifndef GAME_SRC_SCREENS_H
#define GAME_SRC_SCREENS_H

// Fills the scene ids that have no creator yet; a creator already in place
// (a test's) is kept.
void RegisterScreens();
// Posts a change to the scene to the application's dispatcher; it takes
// effect at the next update step. Nothing without an application.
void PostSceneChange(int sceneId);

#endif
