// cgecamera.h - the game's camera: an engine camera with its frame, an
// 800 x 600 camera raster and a Z raster; three rotation angles and a
// position that eases towards a target position, and a view window (the
// zoom) that eases towards a target view window, a little at each update.
#ifndef GAME_COMMON_GE_CGECAMERA_H
#define GAME_COMMON_GE_CGECAMERA_H

#include "gecamera.h"
#include "platform/wintypes.h"
#include "world/baworld.h"

class CGECamera final
{
public:
    CGECamera();
    ~CGECamera();

    HRESULT create(GeInt32 width, GeInt32 height, GeInt32 zBuffer, GeReal nearClip, GeReal farClip);
    void destroy();
    GeCamera *getCamera() const { return m_pCamera; }
    // Puts the camera into the level's world, and takes it out again.
    void addToWorld(GpWorld *world);
    void removeFromWorld();

    // Places the camera at once (arrived is left as it is).
    void setPosition(GeReal x, GeReal y, GeReal z);
    // The camera glides there from the next updates.
    void moveTo(GeReal x, GeReal y, GeReal z);
    void setArrived(bool arrived) { m_bArrived = arrived; }
    bool isArrived() const { return m_bArrived; }
    void setZoom(GeReal scale);
    void zoomTo(GeReal scale);
    // Turns the camera at its current position towards the point.
    void lookAt(GeReal x, GeReal y, GeReal z);
    // The frame from the angles and position, then one easing step.
    virtual void update();
    void moveAt(GeReal distance);
    void moveRight(GeReal distance);
    void moveUp(GeReal distance);
    // x, y, z in degrees; callers may write them.
    GeReal *getAngles() { return m_fAngles; }
    const GeV3d &getPosition() const { return m_vPosition; }
    const GeV2d &getViewWindow() const { return m_vViewWindow; }

private:
    void moveAlong(const GeV3d *axis, GeReal distance);

    GeReal m_fAngles[3];
    GeV3d m_vPosition;
    GeV2d m_vBaseViewWindow;
    GeV2d m_vViewWindow;
    GeV2d m_vTargetViewWindow;
    GeV3d m_vTargetPosition;
    bool m_bArrived;
    GeCamera *m_pCamera;
};

#endif
