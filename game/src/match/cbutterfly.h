// cbutterfly.h - one of the five butterflies around a tree-folk character: a
// sprite in the player's colour that bobs up and down and flaps between two
// wing pictures. The character places it every step.
#ifndef GAME_SRC_CBUTTERFLY_H
#define GAME_SRC_CBUTTERFLY_H

#include "render/baserender.h"

class CButterFly : public CBaseRender
{
public:
    CButterFly();
    ~CButterFly() override = default;

    // Draws three random numbers: the bob's phase, the flap timer, the speed.
    bool Init() override;
    void Destroy() override { CBaseRender::Destroy(); }
    // Alpha 180, the bob added to the height the character gave, the flap.
    bool Update() override;
    void Render() override { CBaseRender::Render(); }

    GeReal GetAngle() const { return fAngle; }
    void SetAngle(GeReal angle) { fAngle = angle; }
    GeReal GetSpeed() const { return fSpeed; }
    void SetSpeed(GeReal speed) { fSpeed = speed; }
    GeReal GetFlapTimer() const { return fFlapTimer; }
    GeInt32 GetFrame() const { return iFrame; }

private:
    GeReal fAngle;
    GeTexture *kTexture[2];
    GeInt32 iFrame;
    GeReal fFlapTimer;
    GeReal fSpeed;
};

#endif
