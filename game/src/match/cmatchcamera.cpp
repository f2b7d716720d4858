// cmatchcamera.cpp - the camera placement of each match camera mode, with
// the game's pi for degrees to radians.
#include "match/cmatchcamera.h"

#include <cmath>

#include "common/gameangles.h"
#include "render/ccameramanager.h"

namespace
{
// After this much fruit-camera time the camera backs off to watch the
// landing from above.
const GeReal kFruitWait = 10.0f;

// Places the camera for each match camera mode, using only the MatchCameraView that the scene
// fills every step. PlaceMatchCamera picks one placement per mode: most move the camera with
// moveTo and lookAt, while the top and overview views set its position directly. Follow stands the
// camera behind the shown character along its side's yaw, 80 units back and 150 up, looking 90
// units ahead and 50 up; holding the right button orbits it 100 units back. The fruit view counts
// its wait in the caller's cameraTime.
void Follow(CGECamera &camera, const MatchCameraView &view)
{
    GeReal yaw = view.sideYaw;
    GeReal distance = 80.0f;
    GeReal height = 0.0f;
    if (view.orbiting)
    {
        // The yaw turns 0.8 degree per cursor unit from the drag origin, so a cursor 50 units
        // right of the origin adds 40 degrees.
        yaw += (GeReal)(view.cursor.x - view.dragOrigin.x) * 0.8f;
        height = (GeReal)(view.cursor.y - view.dragOrigin.y) * 0.8f + 50.0f;
        if (height > 100.0f)
        {
            height = 100.0f;
        }
        if (height < -30.0f)
        {
            height = -30.0f;
        }
        distance = 100.0f;
    }
    const GeReal s = std::sin(DegreesToRadians(yaw));
    const GeReal c = std::cos(DegreesToRadians(yaw));
    const GeV3d &p = view.character;
    // The camera's height is p.y + 150 - height, so the clamped orbit heights of -30..100 put it
    // between 180 and 50 units above the character.
    const GeReal backY = -150.0f + height;
    camera.moveTo(p.x - s * distance, p.y - backY, p.z - c * distance);
    camera.lookAt(p.x + s * 90.0f, p.y + 50.0f, p.z + c * 90.0f);
}

void Top(CGECamera &camera, const MatchCameraView &view)
{
    camera.setPosition(0.0f, 750.0f, -50.0f);
    GeReal *angles = camera.getAngles();
    angles[0] = 90.0f;
    angles[1] = view.characterYaw;
    angles[2] = 0.0f;
}

void WatchFruit(CGECamera &camera, const MatchCameraView &view, GeReal &cameraTime)
{
    // Each call adds 0.1 and nothing here resets it, so after more than 100 calls in this mode the
    // camera moves to a fixed point and keeps watching the fruit from there.
    cameraTime += 0.1f;
    if (cameraTime > kFruitWait)
    {
        camera.moveTo(-200.0f, 400.0f, -200.0f);
    }
    if (view.fruit)
    {
        camera.lookAt(view.fruit->x, view.fruit->y, view.fruit->z);
    }
}

void FaceCharacter(CGECamera &camera, const MatchCameraView &view)
{
    const GeReal s = std::sin(DegreesToRadians(view.sideYaw));
    const GeReal c = std::cos(DegreesToRadians(view.sideYaw));
    const GeV3d &p = view.character;
    camera.moveTo(p.x + s * 90.0f, p.y + 50.0f, p.z + c * 90.0f);
    camera.lookAt(p.x + s * 40.0f, p.y + 55.0f, p.z + c * 40.0f);
}
} // namespace

void PlaceMatchCamera(CGECamera &camera, const MatchCameraView &view, GeReal &cameraTime)
{
    switch (view.mode)
    {
    case CAMERA_FOLLOW:
        Follow(camera, view);
        break;
    case CAMERA_TOP:
        Top(camera, view);
        break;
    case CAMERA_OVERVIEW:
        camera.setPosition(-500.0f, 450.0f, -500.0f);
        camera.lookAt(0.0f, 0.0f, 0.0f);
        break;
    case CAMERA_FRUIT:
        WatchFruit(camera, view, cameraTime);
        break;
    case CAMERA_HOLD:
        // The hold mode leaves the position alone and only marks the camera as arrived.
        camera.setArrived(true);
        break;
    case CAMERA_GAME_OVER:
        FaceCharacter(camera, view);
        break;
    default:
        break;
    }
}

CGECamera *MatchCamera()
{
    CCameraManager *cameras = CSingleton<CCameraManager>::GetInstance();
    return cameras ? cameras->GetCamera() : nullptr;
}
