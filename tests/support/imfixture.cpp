// imfixture.cpp - the camera, frames and read-back of the immediate-mode tests.
#include "support/imfixture.h"

// The rasters are made only once the base setup has neither failed nor skipped; otherwise both
// stay null and TearDown's null checks let it run anyway.
void ImCameraTest::SetUp()
{
    D3D9CameraTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    cameraRaster = GeRasterCreate(WindowWidth(), WindowHeight(), 0, geRASTERTYPECAMERA);
    zRaster = GeRasterCreate(WindowWidth(), WindowHeight(), 0, geRASTERTYPEZBUFFER);
    // An ASSERT returns from SetUp at once, so when either raster is missing the camera is given
    // neither, and TearDown destroys whichever one was made.
    ASSERT_NE(cameraRaster, nullptr);
    ASSERT_NE(zRaster, nullptr);
    GeCameraSetRaster(camera, cameraRaster);
    GeCameraSetZRaster(camera, zRaster);
}

void ImCameraTest::TearDown()
{
    // The rasters are taken off the camera before they are destroyed, so the camera never points
    // at freed rasters when the base TearDown runs.
    if (camera)
    {
        GeCameraSetRaster(camera, NULL);
        GeCameraSetZRaster(camera, NULL);
    }
    if (cameraRaster)
        GeRasterDestroy(cameraRaster);
    if (zRaster)
        GeRasterDestroy(zRaster);
    D3D9CameraTest::TearDown();
}

void ImCameraTest::Begin(GeRGBA colour)
{
    // An ASSERT inside this void helper returns only from Begin; the calling test carries on
    // unless it checks for a fatal failure itself.
    ASSERT_NE(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE | geCAMERACLEARZ), nullptr);
    ASSERT_NE(GeCameraBeginUpdate(camera), nullptr);
}

void ImCameraTest::Show()
{
    GeCameraEndUpdate(camera);
    GeRasterShowRaster(cameraRaster, window, 0);
}

Frame ImCameraTest::Presented()
{
    Frame frame;
    // The buffer holds the whole window, 160 x 120 = 19200 DWORDs; the width and height the driver
    // reports decide how much of it is kept.
    std::vector<DWORD> pixels(WindowWidth() * WindowHeight());
    UINT width = 0, height = 0;
    // When no frame can be read back, the result is a default-constructed Frame.
    if (!D3D9TestGetLastFrame(window, &width, &height, pixels.data(), (UINT)pixels.size()))
        return frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(pixels.begin(), pixels.begin() + (size_t)width * height);
    return frame;
}

std::vector<std::string> ImCameraTest::Calls(const std::string &prefix)
{
    std::vector<std::string> found;
    // compare(0, prefix.size(), prefix) == 0 is a prefix test: a line shorter than the prefix
    // never matches, and an empty prefix matches every line.
    for (const std::string &line : LogLines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}
