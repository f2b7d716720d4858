// cgecamera.cpp - the camera's engine objects, its frame built from angles
// and position, and its easing of zoom and position, all in single precision.
#include "common/ge/cgecamera.h"

#include <cmath>

#include "common/gameangles.h"
#include "common/gameassert.h"
#include "geframe.h"
#include "geraster.h"
#include "world/baworobj.h"

namespace
{
// Width over height: create sets the base view window to 1 by 1/kAspect, which is about 0.75.
const GeReal kAspect = 1.3333334f;
// With the base width of 1 that create sets, zoom easing stops once the width is within 0.02 of
// its target.
const GeReal kZoomTolerance = 0.02f; // of the base view window
// Each step moves the width 0.007. Going from 1 to 2 the gap shrinks by 0.007 per update and drops
// below 0.02 after 141 updates.
const GeReal kZoomRate = 0.007f;     // of the base view window per step
const GeReal kMoveShare = 0.03f;     // of the remaining distance per step
// The step is 3% of the remaining distance, kept between these bounds. At 10 units away 0.3 is
// raised to 1; at 100 units it stays 3; at 1000 units 30 is cut to 20.
const GeReal kMinSpeed = 1.0f;
const GeReal kMaxSpeed = 20.0f;
const GeInt32 kCameraRasterType = 0x82;
const GeInt32 kZRasterType = 1;

// Moves by a fixed step towards the target without stopping at it. update's tolerance (0.02) is
// wider than the step (0.007), so the window settles inside the tolerance instead of swinging
// across the target.
GeReal EaseTowards(GeReal value, GeReal target, GeReal step)
{
    return value > target ? value - step : value + step;
}
} // namespace

// m_pCamera stays null until create; update and removeFromWorld assert on that and return.
CGECamera::CGECamera()
    : m_fAngles{0.0f, 0.0f, 0.0f}, m_vPosition{0.0f, 0.0f, 0.0f}, m_vBaseViewWindow{0.0f, 0.0f},
      m_vViewWindow{0.0f, 0.0f}, m_vTargetViewWindow{0.0f, 0.0f}, m_vTargetPosition{0.0f, 0.0f, 0.0f},
      m_bArrived(false), m_pCamera(nullptr)
{
}

CGECamera::~CGECamera()
{
    destroy();
}

// Only the engine camera's own creation is checked. Its frame carries the matrix that update
// rebuilds each step, and a non-zero zBuffer adds a Z raster of the same size.
HRESULT CGECamera::create(GeInt32 width, GeInt32 height, GeInt32 zBuffer, GeReal nearClip, GeReal farClip)
{
    m_pCamera = GeCameraCreate();
    if (m_pCamera == nullptr)
    {
        return E_FAIL;
    }
    GeCameraSetFrame(m_pCamera, GeFrameCreate());
    GeCameraSetRaster(m_pCamera, GeRasterCreate(width, height, 0, kCameraRasterType));
    if (zBuffer != 0)
    {
        GeCameraSetZRaster(m_pCamera, GeRasterCreate(width, height, 0, kZRasterType));
    }
    GeCameraSetNearClipPlane(m_pCamera, nearClip);
    GeCameraSetFarClipPlane(m_pCamera, farClip);
    m_vBaseViewWindow.x = 1.0f;
    m_vBaseViewWindow.y = 1.0f / kAspect;
    // Current and target windows both start at the base, so update does no zoom easing until
    // zoomTo changes the target.
    m_vViewWindow = m_vBaseViewWindow;
    m_vTargetViewWindow = m_vBaseViewWindow;
    GeCameraSetViewWindow(m_pCamera, &m_vViewWindow);
    return 0;
}

// Returns at once when there is no camera, so a call after an earlier destroy does nothing before
// the destructor runs. The camera leaves its world before its parts go, and the frame is detached
// before it is destroyed.
void CGECamera::destroy()
{
    if (m_pCamera == nullptr)
    {
        return;
    }
    removeFromWorld();
    GeFrame *frame = GeCameraGetFrame(m_pCamera);
    if (frame)
    {
        GeCameraSetFrame(m_pCamera, nullptr);
        GeFrameDestroy(frame);
    }
    GeRaster *raster = GeCameraGetRaster(m_pCamera);
    if (raster)
    {
        GeRasterDestroy(raster);
        GeCameraSetRaster(m_pCamera, nullptr);
    }
    GeRaster *zRaster = GeCameraGetZRaster(m_pCamera);
    if (zRaster)
    {
        GeRasterDestroy(zRaster);
        GeCameraSetZRaster(m_pCamera, nullptr);
    }
    GeCameraDestroy(m_pCamera);
    m_pCamera = nullptr;
}

void CGECamera::addToWorld(GpWorld *world)
{
    if (CheckWorld(world, "CGECamera::addToWorld"))
    {
        GpWorldAddCamera(world, m_pCamera);
    }
}

// The world is asked of the camera itself, so this works with whatever world it was added to; a
// camera in no world is left alone.
void CGECamera::removeFromWorld()
{
    GAME_ASSERT(m_pCamera&&"CGECamera::removeFromWorld");
    if (m_pCamera == nullptr)
    {
        return;
    }
    if (GpWorld *world = GeCameraGetWorld(m_pCamera))
    {
        GpWorldRemoveCamera(world, m_pCamera);
    }
}

// The target moves with it, so the next update finds no distance and sets arrived.
void CGECamera::setPosition(GeReal x, GeReal y, GeReal z)
{
    m_vPosition = GeV3d{x, y, z};
    m_vTargetPosition = m_vPosition;
}

// Clearing arrived lets update step the position again.
void CGECamera::moveTo(GeReal x, GeReal y, GeReal z)
{
    m_vTargetPosition = GeV3d{x, y, z};
    m_bArrived = false;
}

// Jumps at once: scale 2 gives a window of 2 by 1.5.
void CGECamera::setZoom(GeReal scale)
{
    m_vTargetViewWindow.x = scale * m_vBaseViewWindow.x;
    m_vTargetViewWindow.y = scale * m_vBaseViewWindow.y;
    m_vViewWindow = m_vTargetViewWindow;
    GeCameraSetViewWindow(m_pCamera, &m_vViewWindow);
}

// Only the target changes; update eases the window towards it.
void CGECamera::zoomTo(GeReal scale)
{
    m_vTargetViewWindow.x = scale * m_vBaseViewWindow.x;
    m_vTargetViewWindow.y = scale * m_vBaseViewWindow.y;
}

// The angles come from the vector pointing from the target to the camera. Yaw is atan(dx/dz) and
// pitch is -atan(dy/h). Example: camera at (0,10,-10) looking at the origin gives d=(0,10,-10),
// yaw 0, pitch -45, and after the sign rule below the pitch becomes 45.
void CGECamera::lookAt(GeReal x, GeReal y, GeReal z)
{
    GeReal dx = m_vPosition.x - x;
    GeReal dy = m_vPosition.y - y;
    GeReal dz = m_vPosition.z - z;
    m_fAngles[0] = m_fAngles[1] = m_fAngles[2] = 0.0f;
    if (dz == 0.0f)
    {
        // Avoids dividing by zero. It also keeps h at least 0.1, so the pitch division below is
        // defined.
        dz = 0.1f;
    }
    m_fAngles[1] = RadiansToDegrees(std::atan(dx / dz));
    GeReal h = std::sqrt(dx * dx + dz * dz);
    GeReal a = -std::atan(dy / h);
    // A target behind the camera in z turns the pitch half round; a result of 90 or more is then
    // folded back, with the yaw turned by 180.
    if (z < m_vPosition.z)
    {
        a += kGamePi;
    }
    m_fAngles[0] = RadiansToDegrees(a);
    if (m_fAngles[0] >= 90.0f)
    {
        m_fAngles[0] = 180.0f - m_fAngles[0];
        m_fAngles[1] += 180.0f;
    }
    if (m_fAngles[1] <= 90.0f)
    {
        m_fAngles[0] = -m_fAngles[0];
    }
    m_fAngles[2] = 0.0f;
}

// The matrix is rebuilt from identity: pitch about x, then roll about z, then yaw about y, and
// only then the translation. Rotating before translating turns the camera in place. The frame uses
// the position from before this call's step, so a step shows at the next update.
void CGECamera::update()
{
    GAME_ASSERT(m_pCamera&&"CGECamera::update");
    if (m_pCamera == nullptr)
    {
        return;
    }
    GeFrame *frame = GeCameraGetFrame(m_pCamera);
    static const GeV3d xAxis = {1.0f, 0.0f, 0.0f};
    static const GeV3d yAxis = {0.0f, 1.0f, 0.0f};
    static const GeV3d zAxis = {0.0f, 0.0f, 1.0f};
    GeMatrixSetIdentity(GeFrameGetMatrix(frame));
    GeFrameRotate(frame, &xAxis, m_fAngles[0], geCOMBINEREPLACE);
    GeFrameRotate(frame, &zAxis, m_fAngles[2], geCOMBINEPOSTCONCAT);
    GeFrameRotate(frame, &yAxis, m_fAngles[1], geCOMBINEPOSTCONCAT);
    GeFrameTranslate(frame, &m_vPosition, geCOMBINEPOSTCONCAT);

    GeReal tolerance = m_vBaseViewWindow.x * kZoomTolerance;
    if (!(std::fabs(m_vViewWindow.x - m_vTargetViewWindow.x) < tolerance))
    {
        m_vViewWindow.x = EaseTowards(m_vViewWindow.x, m_vTargetViewWindow.x, m_vBaseViewWindow.x * kZoomRate);
        m_vViewWindow.y = EaseTowards(m_vViewWindow.y, m_vTargetViewWindow.y, m_vBaseViewWindow.y * kZoomRate);
        GeCameraSetViewWindow(m_pCamera, &m_vViewWindow);
    }

    // Exact equality counts as arrival.
    if (m_vPosition.x == m_vTargetPosition.x && m_vPosition.y == m_vTargetPosition.y &&
        m_vPosition.z == m_vTargetPosition.z)
    {
        m_bArrived = true;
        return;
    }
    GeV3d d;
    GeV3dSub(&d, &m_vTargetPosition, &m_vPosition);
    GeReal length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    GeReal speed = length * kMoveShare;
    if (speed < kMinSpeed)
    {
        speed = kMinSpeed;
    }
    if (speed > kMaxSpeed)
    {
        speed = kMaxSpeed;
    }
    // Example: 100 units away gives speed 3 and 33.3 steps, so this call moves d/33.3, which is 3
    // units. Each call recomputes the speed, so the camera slows as it closes in, down to 1 unit
    // per call.
    GeReal steps = length / speed;
    // With arrived already set, a gap between position and target is kept as it is. setPosition
    // and setArrived(true) can therefore hold the camera still until moveTo.
    if (m_bArrived)
    {
        return;
    }
    // Each component's distance counts in whole units.
    if (std::trunc(std::fabs(d.x)) < speed && std::trunc(std::fabs(d.y)) < speed &&
        std::trunc(std::fabs(d.z)) < speed)
    {
        // Example: d=(0.9,0,0) at speed 1 truncates to 0, which is below 1, so the camera snaps
        // onto the target.
        setPosition(m_vTargetPosition.x, m_vTargetPosition.y, m_vTargetPosition.z);
        m_bArrived = true;
        return;
    }
    // Dividing every component by steps makes the move exactly speed units long.
    m_vPosition.x += d.x / steps;
    m_vPosition.y += d.y / steps;
    m_vPosition.z += d.z / steps;
}

// Uses the frame's axes as last built by update.
void CGECamera::moveAt(GeReal distance)
{
    moveAlong(GeMatrixGetAt(GeFrameGetMatrix(GeCameraGetFrame(m_pCamera))), distance);
}

void CGECamera::moveRight(GeReal distance)
{
    moveAlong(GeMatrixGetRight(GeFrameGetMatrix(GeCameraGetFrame(m_pCamera))), distance);
}

void CGECamera::moveUp(GeReal distance)
{
    moveAlong(GeMatrixGetUp(GeFrameGetMatrix(GeCameraGetFrame(m_pCamera))), distance);
}

// Adds axis times distance to the position but not to the target. A camera not yet arrived eases
// back towards its target on the following updates; an arrived one stays where it was moved.
void CGECamera::moveAlong(const GeV3d *axis, GeReal distance)
{
    GeV3dIncrementScaled(&m_vPosition, axis, distance);
}
