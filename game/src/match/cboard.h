// cboard.h - the board of a match: the N x N tiles read from a map file,
// the tile at a grid position, and the two ways a match is won: a player who
// owns a whole middle line, or the player with the most tiles.
#ifndef GAME_SRC_CBOARD_H
#define GAME_SRC_CBOARD_H

#include "base/cgameinfo.h"
#include "base/mapfile.h"
#include "common/csingleton.h"

class CTile;

class CBoard : public CSingleton<CBoard>
{
public:
    enum
    {
        CELL = 120 // world units per cell
    };

    CBoard();
    ~CBoard() override = default;

    // Clears every player's result.
    bool Init();
    // Tile (i, j) at ((i - h) 120, 0, (j - h) 120) with h = (N - 1) / 2.
    // A map file that is refused leaves the board empty and the play
    // settings untouched, and answers false.
    bool Load(const char *path);
    bool Update();
    void Render();
    void Destroy();

    GeInt32 GetSize() const { return iSize; }
    // NULL off the board.
    CTile *GetTile(GeInt32 i, GeInt32 j) const;
    // The player with the most tiles, or -2 when the most is shared; the
    // tile counts are added to the results.
    GeInt32 CountWinner();
    // The player who owns a whole middle row, middle column or diagonal
    // (and gets the line flag), or -1.
    GeInt32 CheckCentreLines();
    void StoreResults() const;
    PlayerResult GetResult(GeInt32 player) const;

private:
    // The play settings' player count, within the four records.
    static GeInt32 PlayerCount();
    // Whether player p owns all N tiles from (i0, j0) in steps of (di, dj).
    bool OwnsLine(GeInt32 p, GeInt32 i0, GeInt32 j0, GeInt32 di, GeInt32 dj) const;

    CTile *kTile[MAP_MAX_SIZE][MAP_MAX_SIZE];
    GeInt32 iSize;
    PlayerResult kResult[CGameInfo::MAX_PLAYERS];
};

#endif
