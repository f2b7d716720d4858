// cgameinfo.cpp - the play settings' defaults and the result records.
#include "base/cgameinfo.h"

// Single play on map 1 with no players yet. The board size, own index and
// winner are written before anything reads them; until then they read as
// no board, player 0 and no winner (-1, which no match ends with). The room
// seeds from the time until a seed is set, and waits its own time for the
// server's welcome.
CGameInfo::CGameInfo()
    : iPlayMode(1), iPlayerCount(0), iMap(1), iBoardSize(0), iMyIndex(0), kResult{}, iWinner(-1), bRoomSeedSet(false),
      uRoomSeed(0), iWelcomeWaitMs(0)
{
}

void CGameInfo::SetResult(PlayerResult result, GeInt32 index)
{
    if (index >= 0 && index < MAX_PLAYERS)
    {
        kResult[index] = result;
    }
}

PlayerResult CGameInfo::GetResult(GeInt32 index) const
{
    if (index >= 0 && index < MAX_PLAYERS)
    {
        return kResult[index];
    }
    return PlayerResult{0, 0};
}
