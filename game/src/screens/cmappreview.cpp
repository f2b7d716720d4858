// cmappreview.cpp - the preview grid: markers 20 units apart around the
// interface point (-215, -80), sized by the map file as the match reads it;
// the notice there when it would refuse the file.
#include "screens/cmappreview.h"

#include <cstdio>
#include <initializer_list>

#include "base/destroyanddelete.h"
#include "base/mapfile.h"
#include "hud/cinterfacewidget.h"

namespace
{
const GeReal kSpacing = 20.0f;
const GeReal kCentreX = -215.0f;
const GeReal kCentreY = -80.0f;
const GeReal kDepth = 400.0f;
// Layer 7 is at or above the queue's interface layer 5, so the markers draw in the interface pass
// without depth test.
const GeInt32 kTileLayer = 7;
// A change needs the guard past 2.0: the 20th update step after the last.
const GeReal kChangeGuard = 2.0f;
} // namespace

// The guard starts at 0, so a map change right after construction is refused until the guard
// passes 2.0.
CMapPreview::CMapPreview()
    : iMap(1), iSize(0), kTile{}, kNotice(nullptr), kGuestNotice(nullptr), bGuest(false), fGuard(0.0f)
{
}

void CMapPreview::Init()
{
    // The whole GRID x GRID set of markers is made once; Load only places the first iSize x iSize
    // of them and the rest are never updated or drawn.
    for (GeInt32 i = 0; i < GRID; ++i)
    {
        for (GeInt32 j = 0; j < GRID; ++j)
        {
            kTile[i][j] = new CMiniMap();
            kTile[i][j]->Init();
            kTile[i][j]->SetLayer(kTileLayer);
        }
    }
    kNotice = new CMapNotice();
    kGuestNotice = new CMapNotice(true);
    // Both notices sit at the grid's centre; which of the two is updated and drawn is left to
    // GetNotice.
    for (CMapNotice *notice : {kNotice, kGuestNotice})
    {
        notice->Init();
        notice->SetPosition(kCentreX, kCentreY, kDepth);
    }
}

void CMapPreview::Load(GeInt32 map)
{
    iMap = map;
    char path[32];
    // Map 1 gives ".\Data\Map01.Dat", map 2 ".\Data\Map02.Dat".
    std::snprintf(path, sizeof path, ".\\Data\\Map0%d.Dat", (int)map);
    MapData data;
    // A file the reader refuses gives size 0: no markers are drawn and Render shows the notice
    // instead.
    iSize = ReadMapFile(path, &data) ? data.iSize : 0;
    // h centres the grid: for size 5, h is 2, so i from 0 to 4 puts x at -255, -235, -215, -195
    // and -175.
    const GeReal h = (GeReal)(iSize - 1) / 2.0f;
    for (GeInt32 i = 0; i < iSize; ++i)
    {
        for (GeInt32 j = 0; j < iSize; ++j)
        {
            if (kTile[i][j])
            {
                kTile[i][j]->SetPosition(((GeReal)i - h) * kSpacing + kCentreX, ((GeReal)j - h) * kSpacing + kCentreY,
                                         kDepth);
            }
        }
    }
}

void CMapPreview::PrevMap()
{
    // Wraps around: before map 1 comes MAP_COUNT, and NextMap after MAP_COUNT goes back to 1.
    ChangeMap(iMap - 1 < 1 ? MAP_COUNT : iMap - 1);
}

void CMapPreview::NextMap()
{
    ChangeMap(iMap + 1 > MAP_COUNT ? 1 : iMap + 1);
}

void CMapPreview::Update()
{
    // The guard grows by 0.1 in every update step, whether or not a change was asked for.
    fGuard += 0.1f;
    if (CMapNotice *notice = GetNotice())
    {
        notice->Update();
    }
    for (GeInt32 i = 0; i < iSize; ++i)
    {
        for (GeInt32 j = 0; j < iSize; ++j)
        {
            if (kTile[i][j])
            {
                kTile[i][j]->Update();
            }
        }
    }
}

void CMapPreview::Render()
{
    CMapNotice *notice = GetNotice();
    // The notice is drawn only when the last Load gave no board; a board that was read hides it.
    if (iSize == 0 && notice)
    {
        notice->Render();
    }
    for (GeInt32 i = 0; i < iSize; ++i)
    {
        for (GeInt32 j = 0; j < iSize; ++j)
        {
            if (kTile[i][j])
            {
                kTile[i][j]->Render();
            }
        }
    }
}

void CMapPreview::Destroy()
{
    for (GeInt32 i = 0; i < GRID; ++i)
    {
        for (GeInt32 j = 0; j < GRID; ++j)
        {
            DestroyAndDelete(kTile[i][j]);
        }
    }
    DestroyAndDelete(kNotice);
    DestroyAndDelete(kGuestNotice);
    // Size 0 keeps Update and Render from looping over the markers once they are gone.
    iSize = 0;
}

void CMapPreview::ChangeMap(GeInt32 map)
{
    // Written as a negated comparison so that a guard of exactly 2.0, or one that is not a number,
    // refuses the change too.
    if (!(fGuard > kChangeGuard))
    {
        return;
    }
    // The guard restarts before the load, so a map that cannot be read still waits out the full
    // guard before the next change.
    fGuard = 0.0f;
    Load(map);
}
