// cgameaim.cpp - the aim state: the elevation swings while the left button
// is held, the drag since the press gives power and direction, the release
// fixes the throw, and the character's throw animation runs until the
// fruit leaves its hand for the launcher.
#include "match/cgamescene.h"

#include <cmath>

#include "audio/csoundmanager.h"
#include "common/gameangles.h"
#include "hud/cinterface.h"
#include "hud/cmousecursor.h"
#include "match/cfruitlauncher.h"
#include "match/cmatchcamera.h"
#include "match/ctreefolk.h"

namespace
{
// Time units counted 0.1 per step: the fruit shows in the hand after about 50 steps of aiming.
const GeReal kHoldFruitAfter = 5.0f;
// The hand's offset from the character's position, up and to the side; the throw starts there.
const GeReal kHandHeight = 110.0f;
const GeReal kHandSide = 15.0f;
const GeReal kMaxPower = 100.0f;
const GeReal kMaxElevation = 90.0f;
// Below either the throw is the low one (the boundary is 60 degrees).
const GeReal kLowPower = 30.0f;
const GeReal kLowElevation = 60.0f;
// The fruit leaves the hand after about 25 steps for the low throw and 165 for the high one, at
// 0.1 per step.
const GeReal kLowRelease = 2.5f;
const GeReal kHighRelease = 16.5f;
} // namespace

void CGameScene::Aim()
{
    CTreeFolk *character = kCharacter[iTurn];
    iCameraMode = CAMERA_FOLLOW;
    fAimTime += 0.1f;
    if (fAimTime > kHoldFruitAfter)
    {
        character->SetHoldFruit(1);
    }
    // Once released, each step only plays the throw until the fruit leaves the hand; the turn
    // clock no longer runs.
    if (bThrow)
    {
        ThrowAnimation(character);
        return;
    }
    character->SetMoveState(CTreeFolk::MOVE_AIM);
    fTurnTime -= 0.1f;
    // Elevation bounces between 0 and 90 degrees; at BeginAiming's step of 1.5 each sweep takes 60
    // steps.
    fElevation += fElevationStep;
    if (fElevation > kMaxElevation)
    {
        fElevationStep = -fElevationStep;
        fElevation = kMaxElevation;
    }
    if (fElevation < 0.0f)
    {
        fElevationStep = -fElevationStep;
        fElevation = 0.0f;
    }
    // On another player's network turn the drag and release come as messages.
    if (IsNetworkPlay() && iTurn != iMyIndex)
    {
        return;
    }
    CMouseCursor *cursor = CSingleton<CMouseCursor>::GetInstance();
    const POINT at = cursor ? cursor->GetPosition() : ptAim;
    const GeReal dx = (GeReal)at.x - (GeReal)ptAim.x;
    const GeReal dy = (GeReal)at.y - (GeReal)ptAim.y;
    // Power is half the cursor's distance from the press point, capped at 100; a drag of (10, 10)
    // gives about 7.07.
    GeReal power = std::sqrt(dx * dx + dy * dy) * 0.5f;
    if (power >= kMaxPower)
    {
        power = kMaxPower;
    }
    GeReal yaw;
    // A downward drag gives yaw -atan(dx/dy), so (10, 10) gives -45 degrees; an upward drag lands
    // in 90..270 and is clamped to -90 or 90, and no drag at all gives 180 and so -90.
    if (dy != 0.0f)
    {
        GeReal r = -std::atan(dx / dy);
        if (ptAim.y > at.y)
        {
            r += kGamePi;
        }
        yaw = RadiansToDegrees(r);
    }
    else
    {
        yaw = at.y > ptAim.y ? 0.0f : 180.0f;
    }
    if (yaw >= 180.0f)
    {
        yaw = -90.0f;
    }
    if (yaw > 90.0f)
    {
        yaw = 90.0f;
    }
    kInterface->SetAim(power, yaw, fElevation);
    // Releasing the button fixes power, yaw and elevation, and sends them so the other clients
    // replay the same throw.
    if (!bLeftButton)
    {
        ReleaseThrow(character->GetSelectedFruit(), power, yaw);
        SendThrow();
    }
}

void CGameScene::ReleaseThrow(GeInt32 fruitKind, GeReal power, GeReal yaw)
{
    fPower = power;
    fAimYaw = yaw;
    bThrow = 1;
    fThrowTime = 0.0f;
    iFruitKind = fruitKind;
    if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
    {
        sounds->Play(fElevation < kLowElevation ? SOUND_TREEFOLK_SWING_UNDER45 : SOUND_TREEFOLK_SWING_OVER45);
    }
}

void CGameScene::ThrowAnimation(CTreeFolk *character)
{
    GeV3d start;
    character->GetPosition(&start);
    start.y += kHandHeight;
    // The hand sits kHandSide units to the character's side, 90 degrees off its base yaw.
    const GeReal side = DegreesToRadians(character->GetBaseYaw() - 90.0f);
    start.x += std::sin(side) * kHandSide;
    start.z += std::cos(side) * kHandSide;
    character->SetHoldFruit(1);
    fThrowTime += 0.1f;
    GeReal release = kHighRelease;
    if (fPower < kLowPower || fElevation < kLowElevation)
    {
        character->SetMoveState(CTreeFolk::MOVE_THROW_LOW);
        release = kLowRelease;
    }
    else
    {
        character->SetMoveState(CTreeFolk::MOVE_THROW_HIGH);
    }
    // The switch to the flight state stops Aim, so this throw is made only once.
    if (fThrowTime > release)
    {
        character->SetHoldFruit(0);
        iMatchState = MATCH_FLIGHT;
        fCameraTime = 0.0f;
        character->RollFruit();
        // The elevation goes negated, as the launcher takes negative as upwards; the aim yaw is
        // taken relative to the character's facing.
        kFruitLauncher->Throw(iFruitKind, start.x, start.y, start.z, fPower, -fElevation,
                              character->GetBaseYaw() - fAimYaw, iTurn, fWindDir, fWindPower);
    }
}
