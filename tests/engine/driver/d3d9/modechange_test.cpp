// Display options and changes of a running device: the requested
// multisampling levels, the refresh-rate limit, the dialog-box mode, and mode
// and multisampling changes that reset the device, falling back to the old
// parameters (and drawing on) when a reset fails.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9frame.h"

namespace
{
// An adapter with 2 and 4 maskable samples and 2 non-maskable qualities.
class MultisamplingTest : public D3D9EngineTest
{
  protected:
    // The test below expects these types to give 4 as the maximum maskable level and 3 as the
    // maximum non-maskable level: two maskable sample types with one quality each, and a
    // non-maskable type with two qualities.
    void ConfigureDevice() override
    {
        D3D9TestSetMultiSample(D3DMULTISAMPLE_2_SAMPLES, 1);
        D3D9TestSetMultiSample(D3DMULTISAMPLE_4_SAMPLES, 1);
        D3D9TestSetMultiSample(D3DMULTISAMPLE_NONMASKABLE, 2);
    }
    void TearDown() override
    {
        // Puts the request back to 1 before the fixture's own teardown, so the next test does not
        // start with the levels this one left behind.
        GeD3D9EngineSetMultiSamplingLevels(1);
        D3D9EngineTest::TearDown();
    }
};

TEST_F(MultisamplingTest, RequestsAreLimitedToWhatTheModeOffers)
{
    // The cases below rely on these two maxima. Without them, the clamped rows would expect other
    // numbers.
    ASSERT_EQ(GeD3D9EngineGetMaxMultiSamplingLevels(), 4u);
    ASSERT_EQ(_geD3D9Driver.maxNonMaskableLevels, 3u);
    struct Case
    {
        GeUInt32 levels;
        GeUInt32 maskable;
        GeUInt32 nonMaskable;
    };
    // Reading across a row: a request of 3 finds no 3-sample type and drops to 2 maskable samples,
    // while its non-maskable level comes out at 2. Requests of 0 and 1 both give 1, and 16 is
    // capped at the maxima 4 and 3.
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 4, 3}, {16, 4, 3}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.levels);
        GeD3D9EngineSetMultiSamplingLevels(c.levels);
        EXPECT_EQ(_geD3D9Driver.requestedMultisampleLevels, c.maskable);
        EXPECT_EQ(_geD3D9Driver.requestedNonMaskableLevels, c.nonMaskable);
    }
}

TEST_F(MultisamplingTest, AStartedDeviceChangesItsLevelsWithAReset)
{
    ASSERT_TRUE(GeD3D9ChangeMultiSamplingLevels(4));
    // A running device takes the new levels through exactly one Reset, and the present parameters
    // follow.
    EXPECT_EQ(LogCount("Reset("), 1);
    EXPECT_EQ(_geD3D9Driver.present.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(_geD3D9Driver.requestedMultisampleLevels, 4u);
    LogClear();
    // Asking for the levels already in use returns TRUE without resetting the device again.
    ASSERT_TRUE(GeD3D9ChangeMultiSamplingLevels(4)) << "the same levels again";
    EXPECT_EQ(LogCount("Reset("), 0);
    // The scene is closed on the device directly, so the driver's insideScene flag is cleared by
    // hand to keep it consistent for the next call and for teardown.
    EXPECT_TRUE(_geD3D9BeginScene());
    _GeD3DDevice->EndScene();
    _geD3D9Driver.insideScene = FALSE;
}

TEST_F(MultisamplingTest, AFailedChangeSwitchesBackAndKeepsDrawing)
{
    struct Case
    {
        const char *what;
        const char *method;
        int times;
        BOOL result;
    };
    // Only the last row fails both the change and the reset back, and only there does the call
    // return FALSE. In the first two rows the driver gets back to 1 level, and the call still
    // succeeds.
    const Case cases[] = {
        {"the reset fails", "Reset", 1, TRUE},
        {"the restore fails", "CreateVertexBuffer", 1, TRUE},
        {"the reset back fails too", "Reset", 2, FALSE},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The present parameters are copied first so the test can check that the multisample type
        // ends where it started.
        const D3DPRESENT_PARAMETERS before = _geD3D9Driver.present;
        reports.Clear();
        D3D9TestFailCall(c.method, D3DERR_OUTOFVIDEOMEMORY, 0, c.times);
        EXPECT_EQ(GeD3D9ChangeMultiSamplingLevels(2), c.result);
        // Each row gets the same report, whichever step failed, and leaves both requested levels
        // at 1.
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9ChangeMultiSamplingLevels",
                                "2 multisampling levels not supported. Switching back to 1 multisampling levels"));
        EXPECT_EQ(_geD3D9Driver.requestedMultisampleLevels, 1u);
        EXPECT_EQ(_geD3D9Driver.requestedNonMaskableLevels, 1u);
        EXPECT_EQ(_geD3D9Driver.present.MultiSampleType, before.MultiSampleType);
        if (!c.result)
        {
            // The device stays released until the next scene resets it.
            ASSERT_EQ(_GeD3DDevice->Reset(&_geD3D9Driver.present), D3D_OK);
            // Reset alone does not bring back what lives in video memory, so it is restored before
            // the scene below tries to draw.
            D3D9DeviceRestoreVideoMemory();
        }
        EXPECT_TRUE(_geD3D9BeginScene());
        _GeD3DDevice->EndScene();
        _geD3D9Driver.insideScene = FALSE;
    }
}

// With the engine stopped, both change functions still return TRUE. Each raises one assertion
// report and changes neither the levels nor the mode index.
TEST_F(MultisamplingTest, ChangesNeedAStartedDeviceOutsideAScene)
{
    ASSERT_TRUE(GeEngineStop());
    reports.Clear();
    EXPECT_TRUE(GeD3D9ChangeMultiSamplingLevels(4));
    EXPECT_TRUE(GeD3D9ChangeVideoMode(1));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT),
              std::vector<std::string>({"SystemStarted != FALSE", "SystemStarted != FALSE"}));
    EXPECT_EQ(_geD3D9Driver.requestedMultisampleLevels, 1u);
    EXPECT_EQ(_geD3D9Driver.currentModeIndex, 0);
    // Restarted so the fixture's teardown finds a running engine.
    ASSERT_TRUE(GeEngineStart());
}

// Dialog-box mode is set while the engine is stopped. It drops every maximum and request to 1,
// even though 4 levels were requested just before.
TEST_F(MultisamplingTest, TheDialogBoxModeRulesOutMultisampling)
{
    ASSERT_TRUE(GeEngineStop());
    GeD3D9EngineSetMultiSamplingLevels(4);
    GeD3D9EngineSetFullScreenDialogBoxMode(TRUE);
    EXPECT_EQ(GeD3D9EngineGetMaxMultiSamplingLevels(), 1u);
    EXPECT_EQ(_geD3D9Driver.requestedMultisampleLevels, 1u);
    EXPECT_EQ(_geD3D9Driver.maxNonMaskableLevels, 1u);
    EXPECT_EQ(_geD3D9Driver.requestedNonMaskableLevels, 1u);
    ASSERT_TRUE(GeEngineStart());
    // On start the device gets no multisampling and a lockable back buffer.
    EXPECT_EQ(_geD3D9Driver.present.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(_geD3D9Driver.present.Flags, (DWORD)D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);

    // The log is enabled only now, so the counts below see just the two mode changes.
    D3D9TestLogEnable(TRUE);
    LogClear();
    GeD3D9EngineSetFullScreenDialogBoxMode(TRUE);
    EXPECT_EQ(LogCount("SetDialogBoxMode("), 0) << "no change, no call";
    // Turning the mode off on a started device reaches the device at once, while repeating the
    // current value makes no call.
    GeD3D9EngineSetFullScreenDialogBoxMode(FALSE);
    EXPECT_EQ(LogCount("SetDialogBoxMode(0)"), 1) << "a started device follows at once";
    EXPECT_FALSE(_geD3D9Driver.fullScreenDialogBoxMode);
}

typedef D3D9EngineTest RefreshRateTest;

TEST_F(RefreshRateTest, ARateNoModeOffersFallsToTheNearestLowerOne)
{
    // The adapter's modes run at 60 and 75 Hz.
    struct Case
    {
        GeUInt32 rate;
        GeUInt32 limit;
        const char *message;
    };
    // A rate no mode offers falls to the highest offered rate below it. One below every mode falls
    // to 0, the card's default. An offered rate and 0 are taken silently, with no report at all.
    const Case cases[] = {
        {100, 75, "A refresh rate of 100Hz is not supported, using 75Hz instead."},
        {70, 60, "A refresh rate of 70Hz is not supported, using 60Hz instead."},
        {75, 75, NULL},
        {50, 0, "A refresh rate of 50Hz is not supported, using the video card default refresh rate."},
        {0, 0, NULL},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.rate);
        reports.Clear();
        GeD3D9EngineSetRefreshRate(c.rate);
        EXPECT_EQ(_geD3D9Driver.maxRefreshRate, c.limit);
        if (c.message != NULL)
        {
            EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9EngineSetRefreshRate", c.message));
        }
        else
        {
            EXPECT_TRUE(reports.All().empty());
        }
    }
    // The test ends on the all-ones rate that VideoModeChangeTest's teardown also sets, rather
    // than on the last row's 0.
    GeD3D9EngineSetRefreshRate(0xFFFFFFFFu);
}

class VideoModeChangeTest : public D3D9EngineTest
{
  protected:
    void SetUp() override
    {
        D3D9EngineTest::SetUp();
        // The tests use mode indices 1 and 2, so at least three modes must be listed. The log is
        // cleared so counts see only the test's own calls.
        ASSERT_GE(GeEngineGetNumVideoModes(), 3);
        LogClear();
    }
    void TearDown() override
    {
        // A test that leaves another mode is switched back to mode 0 here, which must also
        // succeed.
        if (_geD3D9Driver.currentModeIndex != 0)
        {
            EXPECT_TRUE(GeD3D9ChangeVideoMode(0));
        }
        GeD3D9EngineSetRefreshRate(0xFFFFFFFFu);
        D3D9EngineTest::TearDown();
    }
};

TEST_F(VideoModeChangeTest, FullScreenAndBackToTheWindow)
{
    // Set before the change so that mode 1's full-screen refresh rate comes out at the 60 Hz
    // limit.
    GeD3D9EngineSetRefreshRate(60);
    GeVideoMode mode = {};
    ASSERT_NE(GeEngineGetVideoModeInfo(&mode, 1), (GeVideoMode *)NULL);
    ASSERT_TRUE(GeD3D9ChangeVideoMode(1));
    EXPECT_EQ(LogCount("Reset("), 1);
    EXPECT_EQ(_geD3D9Driver.currentModeIndex, 1);
    EXPECT_FALSE(_geD3D9Driver.present.Windowed);
    EXPECT_EQ(_geD3D9Driver.present.BackBufferWidth, (UINT)mode.width);
    EXPECT_EQ(_geD3D9Driver.present.FullScreen_RefreshRateInHz, 60u) << "limited by the refresh-rate option";
    EXPECT_EQ(_geD3D9Driver.currentMode.width, (GeUInt32)mode.width);
    EXPECT_EQ(_geD3D9Driver.currentMode.depth, (GeUInt32)mode.depth);
    // In full screen the window's outer rectangle matches the mode exactly.
    RECT outer = {};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, mode.width);
    EXPECT_EQ(outer.bottom - outer.top, mode.height);

    // Back in mode 0 the window gets its overlapped style again. The driver's current size is then
    // taken from the window's client area, not from a listed mode.
    ASSERT_TRUE(GeD3D9ChangeVideoMode(0));
    EXPECT_TRUE(_geD3D9Driver.present.Windowed);
    EXPECT_EQ(_geD3D9Driver.currentModeIndex, 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), (LONG)(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(_geD3D9Driver.currentMode.width, (GeUInt32)client.right);
    EXPECT_EQ(_geD3D9Driver.currentMode.height, (GeUInt32)client.bottom);
    EXPECT_TRUE(_geD3D9BeginScene());
    _GeD3DDevice->EndScene();
    _geD3D9Driver.insideScene = FALSE;
}

TEST_F(VideoModeChangeTest, TheSameModeOrOneOutsideTheListChangesNothing)
{
    // Index 0 is the current mode, while -1 and the mode count lie outside the list. Each returns
    // TRUE without a Reset.
    for (GeInt32 index : {0, -1, GeEngineGetNumVideoModes()})
    {
        EXPECT_TRUE(GeD3D9ChangeVideoMode(index));
    }
    EXPECT_EQ(LogCount("Reset("), 0);
    EXPECT_EQ(_geD3D9Driver.currentModeIndex, 0);
}

TEST_F(VideoModeChangeTest, AFailedResetKeepsTheModeAndDrawing)
{
    GeVideoMode mode = {};
    ASSERT_NE(GeEngineGetVideoModeInfo(&mode, 2), (GeVideoMode *)NULL);
    const GeD3D9VideoMode before = _geD3D9Driver.currentMode;
    // Only the first Reset fails, so the switch back to the old parameters succeeds and the call
    // returns TRUE.
    D3D9TestFailCall("Reset", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    EXPECT_TRUE(GeD3D9ChangeVideoMode(2));
    char message[128];
    // The report gives the requested size as signed mode fields and the old size as the driver's
    // unsigned ones.
    std::snprintf(message, sizeof(message), "Not enough memory to resize video mode to %dx%d. Switching back to %ux%u",
                  mode.width, mode.height, before.width, before.height);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9ChangeVideoMode", message));
    EXPECT_EQ(_geD3D9Driver.currentModeIndex, 0);
    EXPECT_EQ(_geD3D9Driver.currentMode.width, before.width);
    EXPECT_TRUE(_geD3D9Driver.present.Windowed);
    EXPECT_TRUE(_geD3D9BeginScene());
    _GeD3DDevice->EndScene();
    _geD3D9Driver.insideScene = FALSE;
}
} // namespace
