// cminimapoutline.cpp - the mini-map's markers: placed 10 units apart about
// the map's centre and coloured like the board tile each one shows. The
// widget reads the match's one board through the board's singleton, the
// one reach of the interface into the match.
#include "hud/cminimapoutline.h"

#include "match/cboard.h"
#include "match/ctile.h"

namespace
{
const GeReal kCentreX = -330.0f;
const GeReal kCentreY = 240.0f;
const GeReal kSpacing = 10.0f;
const GeReal kDepth = 400.0f;
} // namespace

CMiniMapOutLine::CMiniMapOutLine()
    : CInterfaceWidget("InterFace/MiniMap_OutLine.png", 5), m_pMarker{}, m_fYaw(0.0f)
{
}

// Makes a marker for every cell of the array, whatever the board's size; Update and Render use
// only the first N x N of them.
bool CMiniMapOutLine::Init()
{
    m_fYaw = 0.0f;
    for (auto &column : m_pMarker)
    {
        for (CMiniMap *&marker : column)
        {
            marker = new CMiniMap();
            marker->Init();
        }
    }
    CInterfaceWidget::Init();
    SetPosition(kCentreX, kCentreY, kDepth);
    return true;
}

void CMiniMapOutLine::Destroy()
{
    // The frame goes before the markers; each marker pointer is cleared, so a second call finds
    // nothing to release.
    CBaseRender::Destroy();
    for (auto &column : m_pMarker)
    {
        for (CMiniMap *&marker : column)
        {
            if (marker)
            {
                marker->Destroy();
                delete marker;
                marker = nullptr;
            }
        }
    }
}

bool CMiniMapOutLine::Update()
{
    CBaseRender::Update();
    CBoard *board = CSingleton<CBoard>::GetInstance();
    const GeInt32 n = BoardSize();
    // c is the grid's middle: for n = 5, c = 2, so marker (0, 4) sits at (-350, 260) and marker
    // (2, 2) at the centre (-330, 240).
    const GeReal c = (GeReal)(n - 1) / 2.0f;
    for (GeInt32 i = 0; i < n; ++i)
    {
        for (GeInt32 j = 0; j < n; ++j)
        {
            CMiniMap *marker = m_pMarker[i][j];
            if (marker == nullptr)
            {
                continue;
            }
            marker->SetPosition(((GeReal)i - c) * kSpacing + kCentreX, ((GeReal)j - c) * kSpacing + kCentreY, kDepth);
            GeInt32 ti = 0, tj = 0;
            ShownTile(n, m_fYaw, i, j, &ti, &tj);
            // A shown tile off the board leaves the marker's last colour; the marker's own Update
            // then resets its alpha.
            if (CTile *tile = board->GetTile(ti, tj))
            {
                GeRGBA colour;
                marker->SetColor(*tile->GetColor(&colour));
            }
            marker->Update();
        }
    }
    return true;
}

void CMiniMapOutLine::Render()
{
    CBaseRender::Render();
    const GeInt32 n = BoardSize();
    for (GeInt32 i = 0; i < n; ++i)
    {
        for (GeInt32 j = 0; j < n; ++j)
        {
            if (m_pMarker[i][j])
            {
                m_pMarker[i][j]->Render();
            }
        }
    }
}

CMiniMap *CMiniMapOutLine::GetMarker(GeInt32 i, GeInt32 j) const
{
    // Bounds the array, not the board, so markers beyond the board's size are still returned.
    return i >= 0 && j >= 0 && i < MAP_MAX_SIZE && j < MAP_MAX_SIZE ? m_pMarker[i][j] : nullptr;
}

void CMiniMapOutLine::ShownTile(GeInt32 n, GeReal sideYaw, GeInt32 i, GeInt32 j, GeInt32 *tileI, GeInt32 *tileJ)
{
    // Only 0, 180 and 90 are matched exactly; every other yaw, 270 among them, takes the last
    // branch. For n = 5 and yaw 90, marker (0, 0) shows tile (0, 4).
    if (sideYaw == 0.0f)
    {
        *tileI = i;
        *tileJ = j;
    }
    else if (sideYaw == 180.0f)
    {
        *tileI = n - 1 - i;
        *tileJ = n - 1 - j;
    }
    else if (sideYaw == 90.0f)
    {
        *tileI = j;
        *tileJ = n - 1 - i;
    }
    else
    {
        *tileI = n - 1 - j;
        *tileJ = i;
    }
}

GeInt32 CMiniMapOutLine::BoardSize()
{
    CBoard *board = CSingleton<CBoard>::GetInstance();
    // No board gives 0, so Update and Render touch no markers.
    GeInt32 n = board ? board->GetSize() : 0;
    // The board refuses larger maps; the markers cover no more either way.
    return n < 0 ? 0 : n > MAP_MAX_SIZE ? MAP_MAX_SIZE : n;
}
