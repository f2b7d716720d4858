// matchplay_camera_test.cpp - the camera modes a played match chooses, with
// the keys and the button injected: F1 and F2 while walking (F2 wins when
// both are held), back to following as soon as aiming begins, the fruit
// camera in flight, holding still in the decision, following again at the
// next turn; and a drag with the right button held from the flight on
// turns the camera from where the cursor was when the next turn began.
#include <gtest/gtest.h>

#include "match/cmatchcamera.h"
#include "matchplayfixture.h"
#include "platform/testing.h"
#include "render/ccameramanager.h"

namespace
{
GeV3d CameraAt()
{
    return CSingleton<CCameraManager>::GetInstance()->GetCamera()->getPosition();
}

TEST_F(MatchPlay, TheKeysAndTheStatesChooseTheCamera)
{
    ASSERT_TRUE(driver.Start(kMatchSeed, 2));
    OnePass();
    CGameScene *match = driver.Scene();
    EXPECT_EQ(match->GetCameraMode(), CAMERA_FOLLOW);

    Win32TestInjectKey(MATCH_KEY_F1, TRUE);
    OnePass();
    EXPECT_EQ(match->GetCameraMode(), CAMERA_TOP);
    EXPECT_EQ(CameraAt().y, 750.0f);
    Win32TestInjectKey(MATCH_KEY_F2, TRUE);
    OnePass();
    EXPECT_EQ(match->GetCameraMode(), CAMERA_OVERVIEW);
    EXPECT_EQ(CameraAt().x, -500.0f);
    EXPECT_EQ(CameraAt().y, 450.0f);
    Win32TestInjectKey(MATCH_KEY_F2, FALSE);
    OnePass();
    EXPECT_EQ(match->GetCameraMode(), CAMERA_TOP);

    // The press is seen in the walking step, which still takes F1; the
    // first aiming step follows the character although F1 is held.
    Win32TestInjectMouseButton(0, TRUE);
    OnePass();
    EXPECT_EQ(match->GetMatchState(), MATCH_AIM);
    EXPECT_EQ(match->GetCameraMode(), CAMERA_TOP);
    OnePass();
    EXPECT_EQ(match->GetCameraMode(), CAMERA_FOLLOW);
    Win32TestInjectMouseButton(0, FALSE);
    Win32TestInjectKey(MATCH_KEY_F1, FALSE);

    PlayUntil(MATCH_FLIGHT, 200);
    ASSERT_EQ(match->GetMatchState(), MATCH_FLIGHT);
    OnePass();
    EXPECT_EQ(match->GetCameraMode(), CAMERA_FRUIT);
    PlayUntil(MATCH_DECISION, 400);
    ASSERT_EQ(match->GetMatchState(), MATCH_DECISION);
    EXPECT_EQ(match->GetCameraMode(), CAMERA_HOLD);
    PlayUntil(MATCH_MOVE, 400);
    EXPECT_EQ(match->GetTurn(), 1);
    EXPECT_EQ(match->GetCameraMode(), CAMERA_FOLLOW);
}

TEST_F(MatchPlay, AnOrbitHeldFromTheFlightStartsWhereTheNextTurnFindsTheCursor)
{
    ASSERT_NO_FATAL_FAILURE(StartWithADropInFlight());
    // The right button goes down in flight and the cursor moves on.
    Win32TestInjectMouseButton(1, TRUE);
    OnePass();
    Win32TestInjectMouseMove(driver.Window(), 400, 200);
    PlayUntil(MATCH_MOVE, 400);
    ASSERT_EQ(driver.Scene()->GetTurn(), 1);
    // Held still since the turn began: the camera settles 100 behind
    // player 1 (at z -360, side yaw 0) and 100 above, not turned.
    CGECamera *camera = CSingleton<CCameraManager>::GetInstance()->GetCamera();
    for (int pass = 0; pass < 550 && !(pass > 0 && camera->isArrived()); ++pass)
    {
        OnePass();
    }
    ASSERT_EQ(driver.Scene()->GetMatchState(), MATCH_MOVE);
    EXPECT_NEAR(CameraAt().x, 0.0f, 1e-3f);
    EXPECT_NEAR(CameraAt().y, 100.0f, 1e-3f);
    EXPECT_NEAR(CameraAt().z, -460.0f, 1e-3f);
}
} // namespace
