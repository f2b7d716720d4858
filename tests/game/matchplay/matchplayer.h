// matchplayer.h - a scripted player of one match seat that acts only through
// injected input. Before each pass it looks at the match (state, turn, its
// character's fruit slots, the wind, the creature) and presses, moves and
// releases as a person would: on its turn it plants the free tile of the
// middle line in front of it that lies farthest from it, with a throw it
// plans by integrating the fruit's flight itself, and waits with the press
// until the creature will be clear of that flight. When the selected fruit
// is not a Normal one it selects another slot's Normal fruit with its key,
// or, with none, drops the fruit at its feet. Once it has planted its share
// it lets its turns time out.
#ifndef TESTS_GAME_MATCHPLAY_MATCHPLAYER_H
#define TESTS_GAME_MATCHPLAY_MATCHPLAYER_H

#include <vector>

#include "platform/win32.h"
#include "plcore/getypes.h"
#include "plcore/gevector.h"

class CGameScene;

// A throw as the aim step takes it: the drag from the press in pixels and
// the number of aim steps before the release (1.5 degrees each).
struct PlannedThrow
{
    bool found = false;
    LONG dx = 0, dy = 0;
    int aimSteps = 0;
    // The flight: the fruit's position after each of its steps.
    std::vector<GeV3d> path;
};

class ScriptedPlayer
{
public:
    // seat: 0 or 1, whose middle line runs along z in front of them.
    // plants: how many tiles of that line the seat plants before it only
    // lets its turns time out (0: it never acts).
    ScriptedPlayer(GeInt32 seat, int plants, HWND window);

    // Injects the input for the coming pass, from what the match shows after
    // the pass before; step is that pass's number.
    void BeforePass(const CGameScene &match, long step);

    // Fruits dropped at its feet, and turns for which no throw reached the
    // target (their fruit is thrown without a drag).
    int Dropped() const { return dropped; }
    int Unplanned() const { return unplanned; }

private:
    enum Phase
    {
        WAITING,   // not its turn, or nothing decided yet
        SELECTING, // a slot key is held for one step
        READY,     // the throw is planned; waiting for the creature
        PRESSED,   // the button went down: aiming has begun
        AIMING,    // the drag is made; counting the aim steps
        DONE       // until the turn is over
    };

    // The middle line's tile the seat aims at next, -1 when it is done.
    GeInt32 TargetRow(const CGameScene &match) const;
    // The tiles of its middle line the seat owns.
    int Planted(const CGameScene &match) const;
    void StartTurn(const CGameScene &match, long step);
    void Plan(const CGameScene &match, GeInt32 row);
    bool CreatureClear(const CGameScene &match, long step) const;

    GeInt32 seat;
    int plants;
    HWND window;
    Phase phase = WAITING;
    PlannedThrow plan;
    bool drop = false;
    int aimStep = 0;
    BYTE heldKey = 0;
    int dropped = 0;
    int unplanned = 0;
};

#endif
