// cinterfacewidget.cpp - the interface pictures' creation, the mini-map
// tile's transparency and the match-clock dial with its needle.
#include "hud/cinterfacewidget.h"

namespace
{
// Each step this alpha replaces the marker's own, after the outline has given the marker its
// tile's colour, so the tiles show a little transparent.
const GeUInt8 kMiniMapAlpha = 200;
const GeReal kMatchTime = 3600.0f;
} // namespace

// Base setup first, then the picture from the file named at construction, then the layer that
// orders it among the interface pictures.
bool CInterfaceWidget::Init()
{
    CBaseRender::Init();
    CreateInterfaceSprite(m_szPicture);
    SetLayer(m_iWidgetLayer);
    return true;
}

bool CMiniMap::Update()
{
    CBaseRender::Update();
    GeRGBA colour;
    GetColor(&colour);
    colour.alpha = kMiniMapAlpha;
    SetColor(colour);
    return true;
}

bool CWorldTimer::Init()
{
    CInterfaceWidget::Init();
    m_pNeedle = new CWorldTimerNeedle();
    m_pNeedle->Init();
    return true;
}

void CWorldTimer::Destroy()
{
    CBaseRender::Destroy();
    if (m_pNeedle)
    {
        m_pNeedle->Destroy();
        delete m_pNeedle;
        m_pNeedle = nullptr;
    }
}

bool CWorldTimer::Update()
{
    CBaseRender::Update();
    if (m_pNeedle)
    {
        m_pNeedle->Update();
        GeV3d at;
        GetPosition(&at);
        m_pNeedle->SetPosition(at.x, at.y, at.z);
    }
    return true;
}

void CWorldTimer::Render()
{
    CBaseRender::Render();
    if (m_pNeedle)
    {
        m_pNeedle->Render();
    }
}

// A worldTime of 900 turns the needle 900 / 3600 x 360 = 90 degrees; without a needle the time is
// dropped.
void CWorldTimer::SetTime(GeReal worldTime)
{
    if (m_pNeedle)
    {
        m_pNeedle->SetRoll(worldTime / kMatchTime * 360.0f);
    }
}
