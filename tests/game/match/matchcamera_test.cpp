// matchcamera_test.cpp - the match camera of each mode on the started
// engine: where the camera settles and what it looks at, played step by
// step with the camera's own easing as the match plays it.
#include <gtest/gtest.h>

#include <cmath>

#include "common/ge/cgecamera.h"
#include "gamefixture.h"
#include "match/cmatchcamera.h"

namespace
{
// Tests PlaceMatchCamera for each camera mode on the started engine, using a second camera,
// `reference`, only to work out the expected angles. Settle places and eases the camera, as the
// match does, until it reports that it has arrived. ExpectLooksAt then checks the angles against
// the reference camera turned from the same spot. Follow cases are parameterised by character,
// side yaw and orbit drag; separate tests cover top, overview, fruit, hold, game over and an
// unrecognised mode.
const GeReal kPi = 3.14f;

class MatchCameraTest : public GameEngineTest
{
protected:
    void SetUp() override
    {
        GameEngineTest::SetUp();
        ASSERT_EQ(camera.create(800, 600, 1, 1.0f, 3000.0f), 0);
        ASSERT_EQ(reference.create(800, 600, 0, 1.0f, 3000.0f), 0);
    }
    void TearDown() override
    {
        reference.destroy();
        camera.destroy();
        GameEngineTest::TearDown();
    }

    // Places and eases step by step, as the match does, until the camera
    // has arrived; returns where it stands.
    GeV3d Settle(const MatchCameraView &view)
    {
        GeReal time = 0.0f;
        // At most 3000 steps. The `step > 0` guard means the camera has been placed and eased at
        // least once before `isArrived` is trusted, so a camera left arrived by earlier state
        // cannot stop the loop at once.
        for (int step = 0; step < 3000 && !(step > 0 && camera.isArrived()); ++step)
        {
            PlaceMatchCamera(camera, view, time);
            camera.update();
        }
        // The last `update` eased the camera after its last placement, so the camera is placed
        // once more before its position is returned and its angles are checked.
        PlaceMatchCamera(camera, view, time);
        return camera.getPosition();
    }

    // The camera's angles are those of a camera at its position turned
    // towards the point.
    void ExpectLooksAt(GeReal x, GeReal y, GeReal z)
    {
        const GeV3d &p = camera.getPosition();
        // The reference camera stands where the tested camera stands; `lookAt` gives the angles a
        // camera there would have when facing the point. Each of the three angles must then agree
        // within 1e-3.
        reference.setPosition(p.x, p.y, p.z);
        reference.lookAt(x, y, z);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(camera.getAngles()[i], reference.getAngles()[i], 1e-3f) << "angle " << i;
        }
    }

    // The view starts zeroed, so fields a test does not set (orbiting, drag points, fruit pointer,
    // characterYaw) are zero or null.
    static MatchCameraView Player(GeInt32 mode, GeV3d at, GeReal sideYaw)
    {
        MatchCameraView view = {};
        view.mode = mode;
        view.character = at;
        view.sideYaw = sideYaw;
        return view;
    }

    CGECamera camera;
    CGECamera reference;
};

void ExpectAt(const GeV3d &p, GeReal x, GeReal y, GeReal z)
{
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
    EXPECT_NEAR(p.z, z, 1e-3f);
}

struct FollowCase
{
    const char *name;
    GeV3d character;
    GeReal sideYaw;
    bool orbiting;
    POINT drag; // cursor minus the drag origin
    GeV3d target;
    GeV3d look;
};

// S and C take degrees and convert them with kPi, so expected positions use the same conversion in
// every case.
GeReal S(GeReal degrees)
{
    return std::sin(degrees * kPi / 180.0f);
}
GeReal C(GeReal degrees)
{
    return std::cos(degrees * kPi / 180.0f);
}

class MatchCameraFollowTest : public MatchCameraTest, public ::testing::WithParamInterface<FollowCase>
{
};

TEST_P(MatchCameraFollowTest, SettlesBehindTheCharacterAndLooksAhead)
{
    const FollowCase &c = GetParam();
    MatchCameraView view = Player(CAMERA_FOLLOW, c.character, c.sideYaw);
    view.orbiting = c.orbiting;
    // Only the cursor's offset from the drag origin carries the case's drag: OrbitRight puts the
    // cursor at (400, 200) against an origin of (300, 200).
    view.dragOrigin = POINT{300, 200};
    view.cursor = POINT{300 + c.drag.x, 200 + c.drag.y};
    ExpectAt(Settle(view), c.target.x, c.target.y, c.target.z);
    ExpectLooksAt(c.look.x, c.look.y, c.look.z);
}

// Each case is named after its `name` field. For PlayerOne the character is at z -360 with yaw 0:
// the camera settles at z -440 (80 behind) and y 150, and looks at z -270 (90 ahead) at height 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchCameraFollowTest,
    ::testing::Values(
        // Player 1 on the 5 x 5 board: 80 behind, 150 above, 90 ahead.
        FollowCase{"PlayerOne", {0.0f, 0.0f, -360.0f}, 0.0f, false, {0, 0}, {0.0f, 150.0f, -440.0f},
                   {0.0f, 50.0f, -270.0f}},
        // Player 0 faces yaw 180: behind it lies further out on +z.
        FollowCase{"PlayerZero", {0.0f, 0.0f, 360.0f}, 180.0f, false, {0, 0}, {-S(180) * 80, 150.0f, 360 - C(180) * 80},
                   {S(180) * 90, 50.0f, 360 + C(180) * 90}},
        // Held without moving: 100 behind and 50 lower than without a drag.
        FollowCase{"OrbitStill", {0.0f, 0.0f, -360.0f}, 0.0f, true, {0, 0}, {0.0f, 100.0f, -460.0f},
                   {0.0f, 50.0f, -270.0f}},
        // 100 pixels to the right turn it by 80 degrees round the character.
        FollowCase{"OrbitRight", {0.0f, 0.0f, -360.0f}, 0.0f, true, {100, 0},
                   {-S(80) * 100, 100.0f, -360 - C(80) * 100}, {S(80) * 90, 50.0f, -360 + C(80) * 90}},
        // 200 down: the height clamps at 100, the camera 50 above.
        FollowCase{"OrbitDownClamped", {0.0f, 0.0f, -360.0f}, 0.0f, true, {0, 200}, {0.0f, 50.0f, -460.0f},
                   {0.0f, 50.0f, -270.0f}},
        // 200 up: it clamps at -30, the camera 180 above.
        FollowCase{"OrbitUpClamped", {0.0f, 0.0f, -360.0f}, 0.0f, true, {0, -200}, {0.0f, 180.0f, -460.0f},
                   {0.0f, 50.0f, -270.0f}}),
    [](const ::testing::TestParamInfo<FollowCase> &info) { return std::string(info.param.name); });

TEST_F(MatchCameraTest, TopLooksStraightDownTurnedWithTheCharacterModel)
{
    MatchCameraView view = Player(CAMERA_TOP, {0.0f, 0.0f, -360.0f}, 0.0f);
    view.characterYaw = 90.0f;
    GeReal time = 0.0f;
    PlaceMatchCamera(camera, view, time);
    ExpectAt(camera.getPosition(), 0.0f, 750.0f, -50.0f);
    // Compared exactly: a pitch of 90 looks straight down, and the yaw of 90 is the view's
    // characterYaw.
    EXPECT_EQ(camera.getAngles()[0], 90.0f);
    EXPECT_EQ(camera.getAngles()[1], 90.0f);
    EXPECT_EQ(camera.getAngles()[2], 0.0f);
}

TEST_F(MatchCameraTest, OverviewStandsAtOneCornerLookingAtTheCentre)
{
    MatchCameraView view = Player(CAMERA_OVERVIEW, {0.0f, 0.0f, 360.0f}, 180.0f);
    GeReal time = 0.0f;
    PlaceMatchCamera(camera, view, time);
    ExpectAt(camera.getPosition(), -500.0f, 450.0f, -500.0f);
    ExpectLooksAt(0.0f, 0.0f, 0.0f);
}

TEST_F(MatchCameraTest, TheFruitCameraWaitsNinetyNineStepsThenBacksOffAndAlwaysWatchesTheFruit)
{
    // The camera starts where the follow camera settles for player one. For 99 steps it must not
    // move while the fruit advances 5 per step, ending at z 195. From the 100th step it moves off
    // towards (-200, 400, -200).
    camera.setPosition(0.0f, 150.0f, -440.0f);
    GeV3d fruit = {0.0f, 110.0f, -300.0f};
    MatchCameraView view = Player(CAMERA_FRUIT, {0.0f, 0.0f, -360.0f}, 0.0f);
    view.fruit = &fruit;
    GeReal time = 0.0f;
    for (int step = 1; step <= 99; ++step)
    {
        fruit.z += 5.0f;
        PlaceMatchCamera(camera, view, time);
        camera.update();
        ExpectAt(camera.getPosition(), 0.0f, 150.0f, -440.0f);
    }
    ExpectLooksAt(fruit.x, fruit.y, fruit.z);
    PlaceMatchCamera(camera, view, time);
    camera.update();
    EXPECT_LT(camera.getPosition().x, 0.0f);
    ExpectAt(Settle(view), -200.0f, 400.0f, -200.0f);
    ExpectLooksAt(fruit.x, fruit.y, fruit.z);
}

TEST_F(MatchCameraTest, HoldStopsTheCameraWhereItIs)
{
    // `moveTo` followed by one `update` leaves the camera partway along an eased move; hold must
    // freeze it there for ten steps.
    camera.setPosition(10.0f, 20.0f, 30.0f);
    camera.moveTo(500.0f, 20.0f, 30.0f);
    camera.update();
    const GeV3d before = camera.getPosition();
    MatchCameraView view = Player(CAMERA_HOLD, {0.0f, 0.0f, -360.0f}, 0.0f);
    GeReal time = 0.0f;
    for (int step = 0; step < 10; ++step)
    {
        PlaceMatchCamera(camera, view, time);
        camera.update();
    }
    ExpectAt(camera.getPosition(), before.x, before.y, before.z);
}

TEST_F(MatchCameraTest, GameOverSettlesInFrontOfTheCharacterLookingAtIt)
{
    MatchCameraView view = Player(CAMERA_GAME_OVER, {30.0f, 0.0f, 360.0f}, 180.0f);
    // With yaw 180 the camera settles 90 along the character's facing at height 50, and looks at a
    // point 40 along the facing at height 55.
    ExpectAt(Settle(view), 30.0f + S(180) * 90, 50.0f, 360.0f + C(180) * 90);
    ExpectLooksAt(30.0f + S(180) * 40, 55.0f, 360.0f + C(180) * 40);
}

TEST_F(MatchCameraTest, AnUnknownModeLeavesTheCameraAlone)
{
    camera.setPosition(1.0f, 2.0f, 3.0f);
    camera.getAngles()[1] = 33.0f;
    // 6 is used here as a mode value the placement does not handle.
    MatchCameraView view = Player(6, {0.0f, 0.0f, -360.0f}, 0.0f);
    GeReal time = 0.0f;
    PlaceMatchCamera(camera, view, time);
    ExpectAt(camera.getPosition(), 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(camera.getAngles()[1], 33.0f);
    // `time` is passed as a variable, and an unhandled mode must leave it at 0, as it leaves the
    // position and yaw.
    EXPECT_EQ(time, 0.0f);
}
} // namespace
