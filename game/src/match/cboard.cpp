// cboard.cpp - the board's tiles and its winner rules.
#include "match/cboard.h"

#include "match/ctile.h"

CBoard::CBoard() : kTile{}, iSize(0), kResult{}
{
}

bool CBoard::Init()
{
    // Every record, whether or not its player plays, is zeroed.
    for (PlayerResult &result : kResult)
    {
        result = PlayerResult{0, 0};
    }
    return true;
}

bool CBoard::Load(const char *path)
{
    // Releases the previous board's tiles and zeroes the size first, so a refused file leaves the
    // board empty.
    Destroy();
    MapData map;
    if (!ReadMapFile(path, &map))
    {
        return false;
    }
    iSize = map.iSize;
    if (CGameInfo *info = CSingleton<CGameInfo>::GetInstance())
    {
        info->SetBoardSize(iSize);
    }
    // For N = 5, h = 2, so tile (0, 0) stands at (-240, 0, -240) and tile (2, 2) at the origin.
    const GeReal h = (GeReal)(iSize - 1) / 2.0f;
    for (GeInt32 i = 0; i < iSize; ++i)
    {
        for (GeInt32 j = 0; j < iSize; ++j)
        {
            CTile *tile = new CTile();
            kTile[i][j] = tile;
            tile->Init();
            tile->SetPosition(((GeReal)i - h) * (GeReal)CELL, 0.0f, ((GeReal)j - h) * (GeReal)CELL);
            tile->SetType(map.iType[i][j]);
        }
    }
    return true;
}

bool CBoard::Update()
{
    for (GeInt32 i = 0; i < iSize; ++i)
    {
        for (GeInt32 j = 0; j < iSize; ++j)
        {
            kTile[i][j]->Update();
        }
    }
    return true;
}

void CBoard::Render()
{
    for (GeInt32 i = 0; i < iSize; ++i)
    {
        for (GeInt32 j = 0; j < iSize; ++j)
        {
            kTile[i][j]->Render();
        }
    }
}

void CBoard::Destroy()
{
    // Walks the whole array, not just N x N; each pointer is cleared, so a second call releases
    // nothing.
    for (auto &row : kTile)
    {
        for (CTile *&tile : row)
        {
            if (tile)
            {
                tile->Destroy();
                delete tile;
                tile = nullptr;
            }
        }
    }
    iSize = 0;
}

CTile *CBoard::GetTile(GeInt32 i, GeInt32 j) const
{
    if (i < 0 || j < 0 || i >= iSize || j >= iSize)
    {
        return nullptr;
    }
    return kTile[i][j];
}

GeInt32 CBoard::CountWinner()
{
    const GeInt32 players = PlayerCount();
    for (GeInt32 i = 0; i < iSize; ++i)
    {
        for (GeInt32 j = 0; j < iSize; ++j)
        {
            // Tiles whose owner is not a playing player's index are not counted.
            GeInt32 owner = kTile[i][j]->GetOwner();
            if (owner >= 0 && owner < players)
            {
                ++kResult[owner].iTileCount;
            }
        }
    }
    // The strict comparison keeps the first player with the top count: with counts 3, 5, 5 player
    // 1 is best, and player 2's equal count makes the answer -2. With no players the answer is -1.
    GeInt32 best = -1;
    GeInt32 bestCount = -1;
    for (GeInt32 p = 0; p < players; ++p)
    {
        if (kResult[p].iTileCount > bestCount)
        {
            best = p;
            bestCount = kResult[p].iTileCount;
        }
    }
    for (GeInt32 p = 0; p < players; ++p)
    {
        if (p != best && kResult[p].iTileCount == bestCount)
        {
            return -2;
        }
    }
    return best;
}

GeInt32 CBoard::CheckCentreLines()
{
    const GeInt32 players = PlayerCount();
    // For N = 8, m = 3, the first of the two central indices.
    const GeInt32 m = (iSize - 1) / 2;
    const GeInt32 last = iSize - 1;
    GeInt32 winner = -1;
    for (GeInt32 p = 0; p < players; ++p)
    {
        // The size check keeps an empty board from counting as owned, since OwnsLine over zero
        // tiles answers true. The lines are i = m, j = m, the main diagonal and the one from (N -
        // 1, 0). When several players qualify, the last checked wins and only it gets the flag.
        if (iSize > 0 && (OwnsLine(p, m, 0, 0, 1) || OwnsLine(p, 0, m, 1, 0) || OwnsLine(p, 0, 0, 1, 1) ||
                          OwnsLine(p, last, 0, -1, 1)))
        {
            winner = p;
        }
    }
    if (winner >= 0)
    {
        kResult[winner].bCentreLine = 1;
    }
    return winner;
}

void CBoard::StoreResults() const
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    if (info == nullptr)
    {
        return;
    }
    const GeInt32 players = PlayerCount();
    for (GeInt32 p = 0; p < players; ++p)
    {
        info->SetResult(kResult[p], p);
    }
}

PlayerResult CBoard::GetResult(GeInt32 player) const
{
    // An index out of range gets a zeroed record instead of reading past the array.
    if (player < 0 || player >= CGameInfo::MAX_PLAYERS)
    {
        return PlayerResult{0, 0};
    }
    return kResult[player];
}

GeInt32 CBoard::PlayerCount()
{
    CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
    GeInt32 count = info ? info->GetPlayerCount() : 0;
    if (count < 0)
    {
        return 0;
    }
    // A negative count gives 0, and a count above the record count is capped.
    return count < CGameInfo::MAX_PLAYERS ? count : CGameInfo::MAX_PLAYERS;
}

bool CBoard::OwnsLine(GeInt32 p, GeInt32 i0, GeInt32 j0, GeInt32 di, GeInt32 dj) const
{
    for (GeInt32 k = 0; k < iSize; ++k)
    {
        // Stops at the first tile not owned by p.
        if (kTile[i0 + k * di][j0 + k * dj]->GetOwner() != p)
        {
            return false;
        }
    }
    return true;
}
