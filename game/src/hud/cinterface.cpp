// cinterface.cpp - the interface's widgets, their order of update and
// drawing, and the values the match gives them each step.
#include "hud/cinterface.h"

#include <cmath>

#include "common/gameangles.h"
#include "rules/boardsides.h"

namespace
{
// A full turn of 60 puts the time gauge at x -280. None left puts it at 215, and 30 left puts it
// at -32.5.
const GeReal kTurnTime = 60.0f;
// Zero roll means a full allowance and -160 means none.
const GeReal kGaugeSweep = 160.0f; // degrees from a full allowance to none
const GeReal kGaugeX = 197.0f;
const GeReal kGaugeY = -260.0f;
const GeReal kFootPivotX = 200.0f;
const GeReal kFootRadius = 60.0f;
// Render shows the aim panel only when m_iMatchState equals this value.
const GeInt32 kAimState = 2;
} // namespace

CInterface::CInterface()
    : m_iMatchState(0), m_pAimPanel(nullptr), m_pFrame(nullptr), m_pMoveGage(nullptr), m_pTimeGage(nullptr),
      m_pWind(nullptr), m_pMiniMap(nullptr), m_pFruitPanel(nullptr), m_pFoot(nullptr), m_pWorldTimer(nullptr),
      m_bOwnTurn(0)
{
}

bool CInterface::Create()
{
    m_pAimPanel = new CAimPanel();
    m_pAimPanel->Create();
    // The frame and time gauge share a start point. SetTurnTime later moves the time gauge.
    m_pFrame = MakeWidgetAt<CInterfaceOutLine>(0.0f, -200.0f);
    m_pTimeGage = MakeWidgetAt<CTimeGage>(0.0f, -200.0f);
    m_pMoveGage = MakeWidgetAt<CMoveGage>(kGaugeX, kGaugeY);
    m_pFoot = MakeWidgetAt<CMoveGageFoot>(kGaugeX, kGaugeY);
    m_pWind = MakeWidgetAt<CWind>(-350.0f, -220.0f);
    m_pMiniMap = new CMiniMapOutLine();
    m_pMiniMap->Init();
    m_pFruitPanel = new CFruitSelectPanel();
    m_pFruitPanel->Create();
    m_pWorldTimer = MakeWidgetAt<CWorldTimer>(340.0f, 250.0f);
    return true;
}

void CInterface::Destroy()
{
    if (m_pAimPanel)
    {
        m_pAimPanel->Destroy();
        delete m_pAimPanel;
        m_pAimPanel = nullptr;
    }
    ReleaseWidget(m_pFrame);
    ReleaseWidget(m_pTimeGage);
    ReleaseWidget(m_pMoveGage);
    ReleaseWidget(m_pFoot);
    ReleaseWidget(m_pWind);
    ReleaseWidget(m_pMiniMap);
    if (m_pFruitPanel)
    {
        m_pFruitPanel->Destroy();
        delete m_pFruitPanel;
        m_pFruitPanel = nullptr;
    }
    ReleaseWidget(m_pWorldTimer);
}

bool CInterface::Update()
{
    ForEachSimpleWidget([](CBaseRender *widget) { widget->Update(); });
    // The aim panel is updated every step, even while Render hides it.
    if (m_pAimPanel)
    {
        m_pAimPanel->Update();
    }
    if (m_pFruitPanel)
    {
        m_pFruitPanel->Update();
    }
    if (m_pWorldTimer)
    {
        m_pWorldTimer->Update();
    }
    return true;
}

void CInterface::Render()
{
    // Simple widgets draw in ForEachSimpleWidget's order, from the foot to the frame. The aim
    // panel comes last so it lies over the rest.
    ForEachSimpleWidget([](CBaseRender *widget) { widget->Render(); });
    if (m_pFruitPanel)
    {
        m_pFruitPanel->Render();
    }
    if (m_pWorldTimer)
    {
        m_pWorldTimer->Render();
    }
    if (m_bOwnTurn && m_iMatchState == kAimState && m_pAimPanel)
    {
        m_pAimPanel->Render();
    }
}

void CInterface::SetTurnTime(GeReal turnTime)
{
    if (m_pTimeGage)
    {
        m_pTimeGage->SetPosition((1.0f - turnTime / kTurnTime) * 495.0f - 280.0f, -280.0f, kInterfaceDepth);
    }
}

void CInterface::SetMovePoint(GeReal allowance)
{
    // A full allowance gives angle 0, half gives -80, and none gives -160.
    const GeReal angle = -(kGaugeSweep - allowance / kTurnStepAllowance * kGaugeSweep);
    if (m_pMoveGage)
    {
        m_pMoveGage->SetRoll(angle);
    }
    if (m_pFoot)
    {
        // The foot moves on a circle of radius 60 around (200, -260). At angle 0 the tip is 90
        // degrees, which places the foot at (140, -260). At -160 it is about (256.4, -239.5).
        const GeReal tip = DegreesToRadians(90.0f - angle);
        m_pFoot->SetPosition(kFootPivotX - std::sin(tip) * kFootRadius, kGaugeY - std::cos(tip) * kFootRadius,
                             kInterfaceDepth);
    }
}

void CInterface::SetWind(GeReal direction, GeReal power, GeReal sideYaw)
{
    if (m_pWind)
    {
        // The roll is relative to the side's yaw, and the size grows with power: power 10 gives
        // scale 3.
        m_pWind->SetRoll(sideYaw - direction);
        m_pWind->SetScale(power * 0.3f);
    }
}

void CInterface::SetMiniMapYaw(GeReal sideYaw)
{
    if (m_pMiniMap)
    {
        m_pMiniMap->SetYaw(sideYaw);
    }
}

void CInterface::SetSelectedSlot(GeInt32 slot)
{
    if (m_pFruitPanel)
    {
        m_pFruitPanel->SetSelectedSlot(slot);
    }
}

CFruitIcon *CInterface::GetSlotIcon(GeInt32 slot) const
{
    return m_pFruitPanel ? m_pFruitPanel->GetSlotIcon(slot) : nullptr;
}

CFruitIcon *CInterface::GetSelectedIcon() const
{
    return m_pFruitPanel ? m_pFruitPanel->GetSelectedIcon() : nullptr;
}

void CInterface::SetWorldTime(GeReal worldTime)
{
    if (m_pWorldTimer)
    {
        m_pWorldTimer->SetTime(worldTime);
    }
}

void CInterface::SetAim(GeReal power, GeReal yaw, GeReal elevation)
{
    if (m_pAimPanel)
    {
        m_pAimPanel->SetAim(power, yaw, elevation);
    }
}

void CInterface::ForEachSimpleWidget(void (*action)(CBaseRender *))
{
    // Null widgets are skipped, so Update and Render are safe to call before Create or after
    // Destroy.
    CBaseRender *widgets[] = {m_pFoot, m_pMiniMap, m_pWind, m_pTimeGage, m_pMoveGage, m_pFrame};
    for (CBaseRender *widget : widgets)
    {
        if (widget)
        {
            action(widget);
        }
    }
}
