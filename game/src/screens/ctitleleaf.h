// ctitleleaf.h - a leaf on a title button: it hangs still until the pointer
// first touches its button, then sways sideways, drops ever faster and
// fades out over 150 update steps, and stays invisible for the rest of the
// visit.
#ifndef GAME_SRC_CTITLELEAF_H
#define GAME_SRC_CTITLELEAF_H

#include "render/baserender.h"

class CTitleLeaf : public CBaseRender
{
public:
    CTitleLeaf() : bFall(0), fTime(0.0f), fSpeed(0.0f), fPhase(0.0f) {}
    ~CTitleLeaf() override = default;

    // Draws the fall speed (1.0 to 2.9) and the sway angle (-180 to 179
    // degrees) from the game's random numbers, in that order.
    bool Init() override;
    // Called after the button has put the leaf in its place on the button:
    // a falling leaf moves and fades from there.
    bool Update() override;

    // Once set, the leaf falls until the visit ends.
    void StartFall() { bFall = 1; }
    bool IsFalling() const { return bFall != 0; }
    float GetTime() const { return fTime; }
    float GetSpeed() const { return fSpeed; }
    float GetPhase() const { return fPhase; }

private:
    GeUInt8 bFall;
    float fTime;
    float fSpeed;
    float fPhase;
};

#endif
