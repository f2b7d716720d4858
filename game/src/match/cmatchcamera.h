// cmatchcamera.h - where the match puts its camera in each camera mode:
// behind the character while a turn is played (orbiting it while the right
// button drags), a top view and an overview while F1 or F2 is held,
// watching the fruit in flight, held still during a decision, and facing
// the character when the match is over. The match calls it every update
// step after its state machine, also while its logic waits.
#ifndef GAME_SRC_CMATCHCAMERA_H
#define GAME_SRC_CMATCHCAMERA_H

#include "common/ge/cgecamera.h"
#include "platform/win32.h"

enum CameraMode
{
    CAMERA_FOLLOW = 0,
    CAMERA_TOP = 1,
    CAMERA_OVERVIEW = 2,
    CAMERA_FRUIT = 3,
    CAMERA_HOLD = 4,
    CAMERA_GAME_OVER = 5
};

// What the match knows of the step that the camera follows.
struct MatchCameraView
{
    GeInt32 mode;
    GeV3d character;      // the shown character's position
    GeReal sideYaw;       // the yaw of its side of the board
    GeReal characterYaw;  // its model's own yaw (turns while it walks)
    bool orbiting;        // the right button is held
    POINT cursor;
    POINT dragOrigin;     // the cursor when the right button was pressed
    const GeV3d *fruit;   // the fruit in flight, or NULL
};

// The game's camera, which the match moves: the camera manager's, or NULL
// without one.
CGECamera *MatchCamera();
// Places the camera for the mode; the fruit view's wait advances in
// cameraTime. A mode outside 0..5 leaves the camera alone.
void PlaceMatchCamera(CGECamera &camera, const MatchCameraView &view, GeReal &cameraTime);

#endif
