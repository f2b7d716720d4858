// application.h - what the screens and the match ask of the application
// without naming it: a scene change posted to its dispatcher, and the
// seconds of the frame it is running. Both do nothing (or read 0) when
// there is no application.
#ifndef GAME_SRC_APPLICATION_H
#define GAME_SRC_APPLICATION_H

// Posts a change to the scene (a SceneId) to the application's dispatcher;
// it takes effect at the next update step.
void PostSceneChange(int sceneId);
// The seconds of the application's last frame, as its frame timer measured
// them.
double ApplicationFrameTime();

#endif
