// cscorescene.h - the score screen after a match: for each of the four
// player slots a bar of up to 25 segments in the player's colour, as long
// as the share of the board the player owned at the end, and a first-place
// marker with a sparkle at the end of the winner's row. Esc returns to the
// title; leaving the screen clears the stored results.
#ifndef GAME_SRC_CSCORESCENE_H
#define GAME_SRC_CSCORESCENE_H

#include "render/baserender.h"
#include "screens/cpicturescene.h"
#include "screens/cscorepictures.h"

class CScoreScene : public CSceneStep, public CBaseRender
{
public:
    enum
    {
        ROWS = 4,
        SEGMENTS = 25
    };

    CScoreScene();

    bool Init() override;
    void Release() override;
    void Render() override;
    void OnKey(int state, int key) override;

    // The segments a tile count fills on an N x N board: its share of the
    // board times 25, truncated, kept within 0..25; none without a board.
    static int Segments(GeInt32 tileCount, GeInt32 boardSize);

protected:
    void Step() override;

private:
    // A winner of 0 to 3 has the marker; a draw (-2) or no result has none.
    bool HasWinner() const;

    CScoreFirst *kFirst;
    // [row][segment]; row i shows player 3 - i, segment 0 at the left end.
    CScoreBar *kBar[ROWS][SEGMENTS];
    GeInt32 iWinner;
};

#endif
