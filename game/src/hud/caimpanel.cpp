// caimpanel.cpp - the aim panel's pictures and their placement from the
// power, direction and elevation of the aim.
#include "hud/caimpanel.h"

#include <cmath>

#include "common/gameangles.h"

namespace
{
// Segment i sits kChainSpacing × i from this point along the yaw direction.
const GeReal kChainStart = 50.0f;  // the first segment's y
const GeReal kChainSpacing = 20.0f;
} // namespace

CAimPanel::CAimPanel()
    : m_pSegment{}, m_pDirectionScale(nullptr), m_pElevationScale(nullptr), m_pElevationMarker(nullptr),
      m_fPower(0.0f), m_fYaw(0.0f), m_fElevation(0.0f)
{
}

void CAimPanel::Create()
{
    m_pDirectionScale = MakeWidgetAt<CAngleY>(0.0f, 100.0f);
    m_pElevationScale = MakeWidgetAt<CAngleX>(-120.0f, 100.0f);
    m_pElevationMarker = MakeWidgetAt<CSelectAngleX>(-120.0f, 50.0f);
    // The segments are created with new and Init rather than MakeWidgetAt, so each starts at its
    // default position until Render places it.
    for (CPowerOne *&segment : m_pSegment)
    {
        segment = new CPowerOne();
        segment->Init();
    }
}

void CAimPanel::Destroy()
{
    ReleaseWidget(m_pDirectionScale);
    ReleaseWidget(m_pElevationScale);
    ReleaseWidget(m_pElevationMarker);
    for (CPowerOne *&segment : m_pSegment)
    {
        ReleaseWidget(segment);
    }
}

void CAimPanel::Update()
{
    CBaseRender *widgets[] = {m_pElevationScale, m_pElevationMarker, m_pDirectionScale};
    for (CBaseRender *widget : widgets)
    {
        if (widget)
        {
            widget->Update();
        }
    }
    for (CPowerOne *segment : m_pSegment)
    {
        if (segment)
        {
            segment->Update();
        }
    }
}

void CAimPanel::Render()
{
    // Power is truncated to one segment per 10 and capped at 14, so the 15th segment is never
    // drawn. For example, power 57 gives 5 segments.
    GeInt32 count = (GeInt32)(m_fPower * 0.1f);
    if (count > SEGMENTS - 1)
    {
        count = SEGMENTS - 1;
    }
    const GeReal radians = DegreesToRadians(m_fYaw);
    const GeReal s = std::sin(radians);
    const GeReal c = std::cos(radians);
    for (GeInt32 i = 0; i < count; ++i)
    {
        CPowerOne *segment = m_pSegment[i];
        if (segment == nullptr)
        {
            continue;
        }
        // The scale grows along the chain: the first segment is 0.7 and the 14th is 3.3.
        segment->SetScale((GeReal)(i + 1) * 0.2f + 0.5f);
        // At yaw 0 the chain runs straight down from y 50: the first segment is at y 50 and the
        // second at y 30.
        segment->SetPosition(s * kChainSpacing * (GeReal)i, -c * kChainSpacing * (GeReal)i + kChainStart, kInterfaceDepth);
        segment->Render();
    }
    if (m_pDirectionScale)
    {
        m_pDirectionScale->Render();
    }
    if (m_pElevationScale)
    {
        m_pElevationScale->Render();
    }
    if (m_pElevationMarker)
    {
        // An elevation of 0 puts the marker at y 50 and 90 puts it at y 150; the value is not
        // clamped.
        m_pElevationMarker->SetPosition(-160.0f, m_fElevation / 90.0f * 100.0f + 50.0f, kInterfaceDepth);
        m_pElevationMarker->Render();
    }
}

void CAimPanel::SetAim(GeReal power, GeReal yaw, GeReal elevation)
{
    m_fPower = power;
    m_fYaw = yaw;
    m_fElevation = elevation;
}
