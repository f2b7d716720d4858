// cgameinfo.h - the play settings and results that outlive the screens: play
// mode, player count, map, board size, own player index, each player's
// middle-line flag and tile count, the winner of the last match, the room's
// starting value for the random numbers when one is chosen, and the room's
// wait for the server's welcome when a run sets one.
#ifndef GAME_SRC_CGAMEINFO_H
#define GAME_SRC_CGAMEINFO_H

#include "common/csingleton.h"
#include "plcore/getypes.h"

// One player's outcome of a match, copied whole in and out.
struct PlayerResult
{
    GeUInt8 bCentreLine; // 1 when the player owns a whole middle line
    GeInt32 iTileCount;
};

class CGameInfo : public CSingleton<CGameInfo>
{
public:
    enum
    {
        MAX_PLAYERS = 4
    };
    // The play modes.
    enum
    {
        PLAY_NETWORK = 0,
        PLAY_SINGLE = 1
    };

    CGameInfo();
    ~CGameInfo() override = default;

    // None of the setters checks its value: the screens that write them do.
    void SetPlayMode(GeInt32 mode) { iPlayMode = mode; }
    GeInt32 GetPlayMode() const { return iPlayMode; }
    void SetPlayerCount(GeInt32 count) { iPlayerCount = count; }
    GeInt32 GetPlayerCount() const { return iPlayerCount; }
    void SetMap(GeInt32 map) { iMap = map; }
    GeInt32 GetMap() const { return iMap; }
    void SetBoardSize(GeInt32 size) { iBoardSize = size; }
    GeInt32 GetBoardSize() const { return iBoardSize; }
    void SetOwnIndex(GeInt32 index) { iMyIndex = index; }
    GeInt32 GetOwnIndex() const { return iMyIndex; }
    // An index outside 0..3 is ignored (read: a cleared record).
    void SetResult(PlayerResult result, GeInt32 index);
    PlayerResult GetResult(GeInt32 index) const;
    void SetWinner(GeInt32 winner) { iWinner = winner; }
    GeInt32 GetWinner() const { return iWinner; }
    // The value the room starts the C library's generator from on entry,
    // instead of the time, so that a scripted run draws the same numbers.
    void SetRoomSeed(GeUInt32 seed)
    {
        bRoomSeedSet = true;
        uRoomSeed = seed;
    }
    void ClearRoomSeed() { bRoomSeedSet = false; }
    bool HasRoomSeed() const { return bRoomSeedSet; }
    GeUInt32 GetRoomSeed() const { return uRoomSeed; }
    // How many milliseconds of the clock network play waits in the room for
    // the server's welcome; 0 leaves it to the room. A scripted run whose
    // clock runs far faster than real time waits longer, as its server
    // answers in real time.
    void SetWelcomeWaitMs(GeInt32 ms) { iWelcomeWaitMs = ms; }
    GeInt32 GetWelcomeWaitMs() const { return iWelcomeWaitMs; }

private:
    GeInt32 iPlayMode;
    GeInt32 iPlayerCount;
    GeInt32 iMap;
    GeInt32 iBoardSize;
    GeInt32 iMyIndex;
    PlayerResult kResult[MAX_PLAYERS];
    GeInt32 iWinner;
    bool bRoomSeedSet;
    GeUInt32 uRoomSeed;
    GeInt32 iWelcomeWaitMs;
};

#endif
