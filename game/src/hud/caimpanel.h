// caimpanel.h - the aim panel shown while the local player aims: the
// direction scale, the elevation scale with its marker, and a chain of
// growing power segments pointing the way the mouse is dragged.
#ifndef GAME_SRC_CAIMPANEL_H
#define GAME_SRC_CAIMPANEL_H

#include "hud/cinterfacewidget.h"

class CAimPanel
{
public:
    enum
    {
        SEGMENTS = 15
    };

    CAimPanel();
    virtual ~CAimPanel() = default;

    void Create();
    void Destroy();
    void Update();
    // Places and queues one segment per 10 power, then the scales and the
    // elevation marker.
    void Render();
    void SetAim(GeReal power, GeReal yaw, GeReal elevation);

    CPowerOne *GetSegment(GeInt32 i) const { return i >= 0 && i < SEGMENTS ? m_pSegment[i] : nullptr; }
    CSelectAngleX *GetElevationMarker() const { return m_pElevationMarker; }

private:
    CPowerOne *m_pSegment[SEGMENTS];
    CAngleY *m_pDirectionScale;
    CAngleX *m_pElevationScale;
    CSelectAngleX *m_pElevationMarker;
    GeReal m_fPower;
    GeReal m_fYaw;
    GeReal m_fElevation;
};

#endif
