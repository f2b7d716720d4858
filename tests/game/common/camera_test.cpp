// camera_test.cpp - the game camera on the started engine: its rasters,
// position easing, zoom easing and look-at angles.
#include <gtest/gtest.h>

#include <cmath>

#include "common/ge/cgecamera.h"
#include "gamefixture.h"
#include "geframe.h"
#include "geraster.h"
#include "render/ccameramanager.h"

namespace
{
// Each test gets an 800 by 600 camera made on the engine that GameEngineTest starts, and loses it
// in TearDown before the engine's own teardown.
class CameraTest : public GameEngineTest
{
protected:
    void SetUp() override
    {
        GameEngineTest::SetUp();
        ASSERT_EQ(camera.create(800, 600, 1, 1.0f, 3000.0f), 0);
    }
    void TearDown() override
    {
        // The camera is released first, while the engine it was made on is still up.
        camera.destroy();
        GameEngineTest::TearDown();
    }

    // Updates until isArrived holds and returns how many updates that took, counting from 1, or -1
    // after limit updates without arrival; a camera already arrived still costs one update.
    int StepsToArrive(int limit)
    {
        for (int step = 1; step <= limit; ++step)
        {
            camera.update();
            if (camera.isArrived())
            {
                return step;
            }
        }
        return -1;
    }

    CGECamera camera;
};

TEST_F(CameraTest, HasAn800By600RasterAndZRasterAndAFourThreeViewWindow)
{
    GeCamera *engineCamera = camera.getCamera();
    ASSERT_NE(engineCamera, nullptr);
    EXPECT_EQ(GeRasterGetWidth(GeCameraGetRaster(engineCamera)), 800);
    EXPECT_EQ(GeRasterGetHeight(GeCameraGetRaster(engineCamera)), 600);
    EXPECT_NE(GeCameraGetZRaster(engineCamera), nullptr);
    EXPECT_EQ(camera.getViewWindow().x, 1.0f);
    // 0.75 is 600 / 800: at zoom 1 the view window keeps the raster's aspect.
    EXPECT_EQ(camera.getViewWindow().y, 0.75f);
}

struct GlideCase
{
    GeReal distance;
    // Total updates to arrival, counting the one the test body makes before StepsToArrive.
    int steps;
};

class CameraGlideTest : public CameraTest, public ::testing::WithParamInterface<GlideCase>
{
};

TEST_P(CameraGlideTest, ArrivesExactlyOnTheTargetAfterTheSteps)
{
    camera.moveTo(GetParam().distance, 0.0f, 0.0f);
    camera.update();
    // The first step covers 3% of the distance, capped at 20. So 100 gives 3, while 3% of 667 is
    // already past 20 (20.01), so 2000 gives 20.
    EXPECT_EQ(camera.getPosition().x, GetParam().distance >= 667.0f ? 20.0f : GetParam().distance * 0.03f);
    EXPECT_EQ(StepsToArrive(1000) + 1, GetParam().steps);
    EXPECT_EQ(camera.getPosition().x, GetParam().distance);
}

INSTANTIATE_TEST_SUITE_P(Distances, CameraGlideTest, ::testing::Values(GlideCase{100.0f, 70}, GlideCase{2000.0f, 199}));

TEST_F(CameraTest, AfterArrivalSetPositionTeleportsAndMoveToGlides)
{
    camera.moveTo(5.0f, 0.0f, 0.0f);
    // Gliding 5 first leaves the camera settled before setPosition.
    StepsToArrive(100);
    camera.setPosition(50.0f, 0.0f, 0.0f);
    EXPECT_EQ(camera.getPosition().x, 50.0f);
    camera.moveTo(150.0f, 0.0f, 0.0f);
    camera.update();
    // 53 is 50 plus 3% of the 100 still to go, so moveTo glides from the teleported position, not
    // from 5.
    EXPECT_EQ(camera.getPosition().x, 53.0f);
}

TEST_F(CameraTest, SetZoomActsAtOnceAndZoomToEasesUntilWithinTolerance)
{
    camera.setZoom(2.0f);
    EXPECT_EQ(camera.getViewWindow().x, 2.0f);
    EXPECT_EQ(camera.getViewWindow().y, 1.5f);
    camera.setZoom(1.0f);
    camera.zoomTo(2.0f);
    camera.update();
    // One eased step from zoom 1 toward 2 gives 1.007, and y stays 0.75 times x.
    EXPECT_FLOAT_EQ(camera.getViewWindow().x, 1.007f);
    EXPECT_FLOAT_EQ(camera.getViewWindow().y, 0.75f * 1.007f);
    for (int i = 0; i < 200; ++i)
    {
        camera.update();
    }
    EXPECT_LT(std::fabs(camera.getViewWindow().x - 2.0f), 0.02f);
    // Unlike position, zoom stops easing once within tolerance, so here it does not land exactly
    // on 2.
    EXPECT_GT(std::fabs(camera.getViewWindow().x - 2.0f), 0.0f);
}

TEST_F(CameraTest, LookAtAlongZTurnsHalfWayRoundForTheNegativeSide)
{
    camera.setPosition(0.0f, 0.0f, 0.0f);
    camera.lookAt(0.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(camera.getAngles()[0], 0.0f);
    EXPECT_FLOAT_EQ(camera.getAngles()[1], 0.0f);
    EXPECT_FLOAT_EQ(camera.getAngles()[2], 0.0f);
    camera.lookAt(0.0f, 0.0f, -10.0f);
    // Angle 0 comes out of floating arithmetic only near zero, so it is checked with a tolerance,
    // while angle 1 is exactly half a turn.
    EXPECT_NEAR(camera.getAngles()[0], 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.getAngles()[1], 180.0f);
}

TEST_F(CameraTest, TheFrameShowsThePositionBeforeTheStepsEasing)
{
    camera.setPosition(1.0f, 2.0f, 3.0f);
    camera.moveTo(101.0f, 2.0f, 3.0f);
    camera.update();
    // The frame still holds x = 1 while getPosition already reads 1 + 3% of 100 = 4.
    const GeMatrix *ltm = GeFrameGetLTM(GeCameraGetFrame(camera.getCamera()));
    EXPECT_FLOAT_EQ(ltm->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(camera.getPosition().x, 4.0f);
}

TEST_F(GameEngineTest, TheCameraManagerMakesTheScreenSizedCameraAndDestroysIt)
{
    CCameraManager manager;
    ASSERT_TRUE(manager.Init(engine->GetWidth(), engine->GetHeight()));
    ASSERT_NE(manager.GetCamera(), nullptr);
    // The manager's camera takes the engine's size, 800 wide here, and Destroy leaves GetCamera
    // null.
    EXPECT_EQ(GeRasterGetWidth(GeCameraGetRaster(manager.GetCamera()->getCamera())), 800);
    manager.Update();
    manager.Destroy();
    EXPECT_EQ(manager.GetCamera(), nullptr);
}
} // namespace
