// cinterface.h - the in-game interface over the match: turn-time bar, move
// gauge with its foot marker, wind arrow, aim panel, mini-map, fruit slots
// and match clock inside a frame. The match sets the values of the step
// before its state machine runs; the aim panel shows only while the local
// player aims.
#ifndef GAME_SRC_CINTERFACE_H
#define GAME_SRC_CINTERFACE_H

#include "hud/caimpanel.h"
#include "hud/cfruitpanel.h"
#include "hud/cinterfacewidget.h"
#include "hud/cminimapoutline.h"

class CInterface
{
public:
    CInterface();
    virtual ~CInterface() = default;

    bool Create();
    void Destroy();
    bool Update();
    void Render();

    void SetMatchState(GeInt32 state) { m_iMatchState = state; }
    void SetOwnTurn(GeUInt8 ownTurn) { m_bOwnTurn = ownTurn; }
    // The bar slides from -280 (a full minute) to 215 (no time left).
    void SetTurnTime(GeReal turnTime);
    // The gauge turns from 0 (allowance 100) to -160 (none); the foot
    // marker rides its tip.
    void SetMovePoint(GeReal allowance);
    // The arrow turned by the wind's direction seen from the side, as long
    // as the wind is strong.
    void SetWind(GeReal direction, GeReal power, GeReal sideYaw);
    void SetMiniMapYaw(GeReal sideYaw);
    void SetSelectedSlot(GeInt32 slot);
    CFruitIcon *GetSlotIcon(GeInt32 slot) const;
    CFruitIcon *GetSelectedIcon() const;
    void SetWorldTime(GeReal worldTime);
    void SetAim(GeReal power, GeReal yaw, GeReal elevation);

    CAimPanel *GetAimPanel() const { return m_pAimPanel; }
    CInterfaceOutLine *GetFrame() const { return m_pFrame; }
    CMoveGage *GetMoveGage() const { return m_pMoveGage; }
    CTimeGage *GetTimeGage() const { return m_pTimeGage; }
    CWind *GetWind() const { return m_pWind; }
    CMiniMapOutLine *GetMiniMap() const { return m_pMiniMap; }
    CFruitSelectPanel *GetFruitPanel() const { return m_pFruitPanel; }
    CMoveGageFoot *GetFoot() const { return m_pFoot; }
    CWorldTimer *GetWorldTimer() const { return m_pWorldTimer; }

private:
    // The widgets that update and render in one fixed order, each alone.
    void ForEachSimpleWidget(void (*action)(CBaseRender *));

    GeInt32 m_iMatchState;
    CAimPanel *m_pAimPanel;
    CInterfaceOutLine *m_pFrame;
    CMoveGage *m_pMoveGage;
    CTimeGage *m_pTimeGage;
    CWind *m_pWind;
    CMiniMapOutLine *m_pMiniMap;
    CFruitSelectPanel *m_pFruitPanel;
    CMoveGageFoot *m_pFoot;
    CWorldTimer *m_pWorldTimer;
    GeUInt8 m_bOwnTurn;
};

#endif
