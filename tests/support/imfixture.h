// imfixture.h - drawing tests on the Direct3D 9 driver: a camera with
// window-sized frame and Z rasters, frames begun and shown, the device call
// log, and the presented picture.
#ifndef TESTS_SUPPORT_IMFIXTURE_H
#define TESTS_SUPPORT_IMFIXTURE_H

#include <string>
#include <vector>

#include "gecamera.h"
#include "geraster.h"
#include "support/d3d9fixture.h"
#include "support/framecompare.h"

class ImCameraTest : public D3D9CameraTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    LONG WindowWidth() const override { return 160; }
    LONG WindowHeight() const override { return 120; }

    // Clears to the colour and begins the camera's update.
    void Begin(GeRGBA colour = {0, 0, 0, 255});
    // Ends the update and shows the camera raster.
    void Show();
    // The last presented frame.
    Frame Presented();
    // The logged calls that start with a prefix, in order.
    static std::vector<std::string> Calls(const std::string &prefix);

    GeRaster *cameraRaster = nullptr;
    GeRaster *zRaster = nullptr;
};

#endif
