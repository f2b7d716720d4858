// d3d9fixture.h - a GoogleTest fixture that starts the engine on the Direct3D 9
// driver and the software device, on a window of its own (headless unless a
// test asks for a real one), with every report captured and the device's call
// log at hand.
#ifndef TESTS_SUPPORT_D3D9FIXTURE_H
#define TESTS_SUPPORT_D3D9FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/d3d9/d3d9device.h"
#include "gecamera.h"
#include "geframe.h"
#include "platform/testing.h"
#include "support/reportcapture.h"

class D3D9EngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs before the engine opens: the place to choose a device profile.
    virtual void ConfigureDevice() {}
    // Runs between the engine's init and open: the place to attach plugins.
    virtual void RegisterPlugins() {}
    // The window's client size.
    virtual LONG WindowWidth() const { return 320; }
    virtual LONG WindowHeight() const { return 240; }

    // The device calls logged since the last LogClear, and the number of lines
    // that start with a prefix.
    static void LogClear();
    static std::vector<std::string> LogLines();
    static int LogCount(const std::string &prefix);

    // Reports of the engine's init, open and start, kept before the capture is
    // cleared for the test body.
    std::vector<CapturedReport> startReports;
    bool StartReported(GeDebugMessageType type, const std::string &function, const std::string &message) const;

    HWND window = NULL;
    const GeDriverEntry *previousDriver = NULL;
    ReportCapture reports;
};

// The started engine with a camera on a frame of its own. At the end the
// camera lets go of its rasters (the test destroys those it made) and goes
// with its frame before the engine stops.
class D3D9CameraTest : public D3D9EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    GeCamera *camera = NULL;
    GeFrame *frame = NULL;
};

#endif
