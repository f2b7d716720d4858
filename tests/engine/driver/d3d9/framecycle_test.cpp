// The frame cycle: a camera clears, begins and ends its update and shows its
// raster in the window; the presented frame holds the cleared colour, also
// after the device was lost and reset, after the window changed size, and in a
// real window on a display.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9cache.h"
#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9raster.h"
#include "gecamera.h"
#include "geframe.h"
#include "gedriver.h"
#include "geraster.h"
#include "plcore/gebbox.h"
#include "plcore/geshape.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
// Adds to the camera fixture a camera raster and a Z raster sized to the window's client area,
// attached in SetUp and detached before being destroyed in TearDown.
class FrameCycleTest : public D3D9CameraTest
{
protected:
    void SetUp() override
    {
        D3D9CameraTest::SetUp();
        // If the base setup failed or skipped the test, the window and camera cannot be relied on,
        // so no rasters are made.
        if (HasFatalFailure() || IsSkipped())
        {
            return;
        }
        // GetClientRect puts the origin at 0,0, so right and bottom are the client width and
        // height.
        RECT client = {};
        GetClientRect(window, &client);
        cameraRaster = GeRasterCreate(client.right, client.bottom, 0, geRASTERTYPECAMERA);
        zRaster = GeRasterCreate(client.right, client.bottom, 0, geRASTERTYPEZBUFFER);
        ASSERT_NE(cameraRaster, (GeRaster *)NULL);
        ASSERT_NE(zRaster, (GeRaster *)NULL);
        GeCameraSetRaster(camera, cameraRaster);
        GeCameraSetZRaster(camera, zRaster);
    }

    void TearDown() override
    {
        // The rasters are detached from the camera before they are destroyed; the null checks
        // cover a SetUp that returned early.
        if (camera != NULL)
        {
            GeCameraSetRaster(camera, NULL);
            GeCameraSetZRaster(camera, NULL);
        }
        if (cameraRaster != NULL)
        {
            GeRasterDestroy(cameraRaster);
        }
        if (zRaster != NULL)
        {
            GeRasterDestroy(zRaster);
        }
        D3D9CameraTest::TearDown();
    }

    // One frame as the game draws it; FALSE when the update did not begin.
    BOOL DrawFrame(GeRGBA colour)
    {
        // Image and Z are cleared before the update begins; the raster is shown even when the
        // update did not begin, which is how the frame after a device loss still gets presented.
        EXPECT_NE(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE | geCAMERACLEARZ), (GeCamera *)NULL);
        const BOOL began = GeCameraBeginUpdate(camera) != NULL;
        if (began)
        {
            GeCameraEndUpdate(camera);
        }
        GeRasterShowRaster(cameraRaster, window, 0);
        return began;
    }

    // Every pixel of the last frame presented to the window.
    std::vector<DWORD> PresentedFrame(UINT *width, UINT *height)
    {
        // 1024 × 1024 pixels is the capacity handed to D3D9TestGetLastFrame; on failure the vector
        // comes back empty, otherwise it is trimmed to width × height.
        std::vector<DWORD> pixels(1024 * 1024);
        if (!D3D9TestGetLastFrame(window, width, height, pixels.data(), (UINT)pixels.size()))
        {
            pixels.clear();
            return pixels;
        }
        pixels.resize((size_t)*width * *height);
        return pixels;
    }

    void ExpectPresented(DWORD argb)
    {
        UINT width = 0;
        UINT height = 0;
        const std::vector<DWORD> pixels = PresentedFrame(&width, &height);
        // An ASSERT here leaves only this helper, not the calling test.
        ASSERT_FALSE(pixels.empty()) << "nothing was presented";
        RECT client = {};
        GetClientRect(window, &client);
        EXPECT_EQ(width, (UINT)client.right);
        EXPECT_EQ(height, (UINT)client.bottom);
        // Only the low 24 bits are compared, so alpha in the presented frame is ignored; the
        // number of mismatches and the first pixel go into the failure message.
        size_t wrong = 0;
        for (DWORD pixel : pixels)
        {
            wrong += (pixel & 0x00FFFFFF) != (argb & 0x00FFFFFF);
        }
        EXPECT_EQ(wrong, 0u) << std::hex << "first pixel 0x" << pixels[0] << ", expected 0x" << argb;
    }

    GeRaster *cameraRaster = NULL;
    GeRaster *zRaster = NULL;
};

TEST_F(FrameCycleTest, TheClearedColourIsPresented)
{
    // Exactly one present must follow one frame.
    const UINT presented = D3D9TestPresentCount();
    ASSERT_TRUE(DrawFrame({10, 200, 30, 255}));
    EXPECT_EQ(D3D9TestPresentCount(), presented + 1);
    // {10, 200, 30, 255} packs as A 0xFF, R 0x0A, G 0xC8, B 0x1E, giving 0xFF0AC81E.
    ExpectPresented(0xFF0AC81E);
    // Showing the raster also clears the current camera.
    EXPECT_FALSE(_geD3D9Driver.insideScene) << "showing the raster closes the scene";
    EXPECT_EQ(_geD3D9Driver.currentCamera, (GeCamera *)NULL);
}

TEST_F(FrameCycleTest, AfterADeviceLossTheNextFrameShowsTheNewColour)
{
    ASSERT_TRUE(DrawFrame({255, 0, 0, 255}));
    ExpectPresented(0xFFFF0000);

    D3D9TestLoseDevice(_GeD3DDevice);
    // While the device is lost BeginUpdate returns NULL, though DrawFrame still shows the raster.
    EXPECT_FALSE(DrawFrame({0, 255, 0, 255})) << "a lost device begins no update";
    D3D9TestRestoreDevice(_GeD3DDevice);
    // Reports are emptied here so the checks below see only what the recovery produced.
    reports.Clear();
    // The clear comes before the begin update that resets the device, so the
    // frame that recovers shows a fresh back buffer; the next one is drawn.
    ASSERT_TRUE(DrawFrame({0, 255, 0, 255}));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9TestState", "DEVICE LOST"));
    ASSERT_TRUE(DrawFrame({0, 0, 255, 255}));
    ExpectPresented(0xFF0000FF);
    // The recovery releases video memory and later restores it, each step with its own message.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9DeviceReleaseVideoMemory", "Releasing video memory"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9DeviceRestoreVideoMemory", "Restoring video memory"));
    EXPECT_EQ(GED3D9RASTEREXT(zRaster)->texture, (void *)_geD3D9Driver.depthStencil)
        << "the window-sized Z buffer follows the device's new surface";
}

TEST_F(FrameCycleTest, ALossReportedByPresentIsResetAtThePresent)
{
    ASSERT_TRUE(DrawFrame({1, 2, 3, 255}));
    // Loss and restore happen with no frame in between, so the present is the call that meets the
    // loss; it still returns the raster and reports DEVICE LOST, and the frame after draws
    // normally.
    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    EXPECT_EQ(GeRasterShowRaster(cameraRaster, window, 0), cameraRaster);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9RasterShowRaster", "DEVICE LOST"));
    ASSERT_TRUE(DrawFrame({4, 5, 6, 255}));
    ExpectPresented(0xFF040506);
}

TEST_F(FrameCycleTest, ClearingZAlsoClearsTheStencilOfTheDepthFormat)
{
    // With a stencil clear value of 3 and only geCAMERACLEARZ asked, one Clear goes out with flags
    // 6, which is D3DCLEAR_ZBUFFER (2) plus D3DCLEAR_STENCIL (4); the stencil value stays as set.
    GeD3D9SetStencilClear(3);
    GeRGBA colour = {0, 0, 0, 255};
    LogClear();
    ASSERT_NE(GeCameraClear(camera, &colour, geCAMERACLEARZ), (GeCamera *)NULL);
    EXPECT_EQ(LogCount("Clear(0, NULL, 6, "), 1) << LogLines().back();
    EXPECT_EQ(GeD3D9GetStencilClear(), 3u);
}

TEST_F(FrameCycleTest, BeginUpdateSetsTheViewAndProjection)
{
    // View window 1 by 1, near 1, far 11: perspective gives _33 = 11 / (11 − 1) = 1.1 and _43 = −1
    // × 11 / 10 = −1.1; parallel gives _33 = 1 / 10 = 0.1 and _43 = −1 / 10 = −0.1, while _34 and
    // _44 swap between 1 and 0.
    GeV2d viewWindow = {1.0f, 1.0f};
    GeCameraSetViewWindow(camera, &viewWindow);
    GeCameraSetNearClipPlane(camera, 1.0f);
    GeCameraSetFarClipPlane(camera, 11.0f);
    const struct
    {
        GeCameraProjection projection;
        GeReal m33, m34, m43, m44;
    } cases[] = {{geCAMERAPROJPERSPECTIVE, 1.1f, 1.0f, -1.1f, 0.0f}, {geCAMERAPROJPARALLEL, 0.1f, 0.0f, -0.1f, 1.0f}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.projection);
        GeCameraSetProjection(camera, c.projection);
        ASSERT_NE(GeCameraBeginUpdate(camera), (GeCamera *)NULL);
        D3DMATRIX projection;
        GeD3D9GetTransform(D3DTS_PROJECTION, &projection);
        EXPECT_NEAR(projection._33, c.m33, 1e-5f);
        EXPECT_EQ(projection._34, c.m34);
        EXPECT_NEAR(projection._43, c.m43, 1e-5f);
        EXPECT_EQ(projection._44, c.m44);
        EXPECT_EQ(projection._11, 1.0f);
        D3DMATRIX view;
        GeD3D9GetTransform(D3DTS_VIEW, &view);
        EXPECT_EQ(view._11, -1.0f) << "the view mirrors x";
        EXPECT_EQ(view._22, 1.0f);
        EXPECT_EQ(view._33, 1.0f);
        EXPECT_EQ(view._44, 1.0f);
        // Each pass ends the update and shows the raster, so the next BeginUpdate does not start
        // inside an open scene.
        GeCameraEndUpdate(camera);
        GeRasterShowRaster(cameraRaster, window, 0);
    }
}

TEST_F(FrameCycleTest, VerticalSyncChangesResetTheDeviceOnce)
{
    ASSERT_TRUE(DrawFrame({0, 0, 0, 255}));
    LogClear();
    // The second call with the same sync value must not reset again; going back to 0 afterwards is
    // a second change and a second Reset.
    GeRasterShowRaster(cameraRaster, window, 1);
    GeRasterShowRaster(cameraRaster, window, 1);
    EXPECT_EQ(LogCount("Reset("), 1);
    EXPECT_EQ(_geD3D9Driver.present.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_ONE);
    GeRasterShowRaster(cameraRaster, window, 0);
    EXPECT_EQ(LogCount("Reset("), 2);
}

TEST_F(FrameCycleTest, AMinimisedWindowIsNotDrawnInto)
{
    // With the window minimised, both clear and begin return NULL and no Clear or BeginScene
    // reaches the device; the window is restored at the end.
    ShowWindow(window, SW_MINIMIZE);
    GeRGBA colour = {0, 0, 0, 255};
    LogClear();
    EXPECT_EQ(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE), (GeCamera *)NULL);
    EXPECT_EQ(GeCameraBeginUpdate(camera), (GeCamera *)NULL);
    EXPECT_EQ(LogCount("Clear("), 0);
    EXPECT_EQ(LogCount("BeginScene"), 0);
    ShowWindow(window, SW_RESTORE);
}

TEST_F(FrameCycleTest, ACameraWithoutAFrameBeginsNoUpdate)
{
    // Without a frame the camera fails the orthonormal-frame assertion in CameraBeginUpdate, sets
    // no transforms and opens no scene; the fixture's frame is put back afterwards.
    GeCameraSetFrame(camera, NULL);
    reports.Clear();
    LogClear();
    EXPECT_EQ(GeCameraBeginUpdate(camera), (GeCamera *)NULL);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "CameraBeginUpdate", "TRUE == CameraFrameIsOrthonormal"));
    EXPECT_EQ(LogCount("SetTransform"), 0);
    EXPECT_EQ(LogCount("BeginScene"), 0);
    EXPECT_FALSE(_geD3D9Driver.insideScene);
    GeCameraSetFrame(camera, frame);
}

TEST_F(FrameCycleTest, TheDeviceFollowsANewWindowSize)
{
    ASSERT_TRUE(DrawFrame({0, 0, 0, 255}));
    // The call sets the outer size; the test then needs the client width to be exactly 200, while
    // the height checks below take whatever client.bottom turned out to be.
    SetWindowPos(window, NULL, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    RECT client = {};
    GetClientRect(window, &client);
    ASSERT_EQ(client.right, 200);
    // The camera raster keeps its size; its Z buffer, made for the window,
    // follows the window with the device.
    GeCameraSetRaster(camera, NULL);
    GeRasterDestroy(cameraRaster);
    // The replacement camera raster is 100 by 50 with geRASTERDONTALLOCATE, smaller than the
    // window, while zRaster stays window-sized.
    cameraRaster = GeRasterCreate(100, 50, 0, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    ASSERT_NE(cameraRaster, (GeRaster *)NULL);
    GeCameraSetRaster(camera, cameraRaster);
    LogClear();
    ASSERT_TRUE(DrawFrame({7, 8, 9, 255}));
    // The first frame after the resize resets the device once to the new client size, and the
    // window-sized Z raster is remade at width 200.
    EXPECT_EQ(LogCount("Reset("), 1);
    EXPECT_EQ(_geD3D9Driver.currentMode.width, 200u);
    EXPECT_EQ(_geD3D9Driver.currentMode.height, (GeUInt32)client.bottom);
    EXPECT_EQ(zRaster->width, 200);
    UINT width = 0;
    UINT height = 0;
    const std::vector<DWORD> pixels = PresentedFrame(&width, &height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(width, 200u);
    // The presented frame is 200 wide, and its first pixel carries 0x070809, the cleared colour
    // {7, 8, 9}.
    EXPECT_EQ(pixels[0] & 0x00FFFFFF, 0x070809u) << "the camera's corner was cleared";
}

TEST_F(FrameCycleTest, AResizeTheDeviceCannotFollowSnapsTheWindowBack)
{
    ASSERT_TRUE(DrawFrame({0, 0, 0, 255}));
    RECT before = {};
    GetClientRect(window, &before);
    SetWindowPos(window, NULL, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    // The next Reset fails with out of video memory, so the device cannot take on the new window
    // size.
    D3D9TestFailCall("Reset", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    reports.Clear();
    GeRGBA colour = {9, 9, 9, 255};
    // The clear still returns the camera; the driver reports both sizes, puts the window back to
    // its previous client size and keeps its mode width.
    EXPECT_NE(GeCameraClear(camera, &colour, geCAMERACLEARIMAGE), (GeCamera *)NULL);
    // The expected text is built with the previous client size and must match the report exactly.
    char expected[128];
    snprintf(expected, sizeof(expected), "Not enough memory to resize the window to 200x100.Switching back to %dx%d",
             (int)before.right, (int)before.bottom);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9CameraClear", expected));
    RECT after = {};
    GetClientRect(window, &after);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(_geD3D9Driver.currentMode.width, (GeUInt32)before.right);
    ASSERT_TRUE(DrawFrame({9, 9, 9, 255}));
    ExpectPresented(0xFF090909);
}

TEST_F(FrameCycleTest, ShapesFullyInsideTheFrustum)
{
    ASSERT_NE(GeCameraBeginUpdate(camera), (GeCamera *)NULL); // synchronises the frustum
    GeCameraEndUpdate(camera);
    // Only the first sphere and the first box lie wholly inside; the others stick out through
    // their radius, reach too deep, sit at negative z, or, for the last box, lie beside the view
    // at x 5 to 6.
    const struct
    {
        GeSphere sphere;
        BOOL inside;
    } spheres[] = {{{{0.0f, 0.0f, 5.0f}, 1.0f}, TRUE},
                   {{{0.0f, 0.0f, 5.0f}, 4.0f}, FALSE},
                   {{{0.0f, 0.0f, 9.8f}, 0.5f}, FALSE},
                   {{{0.0f, 0.0f, -2.0f}, 0.5f}, FALSE}};
    for (const auto &c : spheres)
    {
        EXPECT_EQ(GeD3D9CameraIsSphereFullyInsideFrustum(camera, &c.sphere), c.inside)
            << c.sphere.center.z << " radius " << c.sphere.radius;
    }
    const struct
    {
        GeBBox box;
        BOOL inside;
    } boxes[] = {{{{0.5f, 0.5f, 6.0f}, {-0.5f, -0.5f, 4.0f}}, TRUE},
                 {{{0.5f, 0.5f, 11.0f}, {-0.5f, -0.5f, 4.0f}}, FALSE},
                 {{{6.0f, 0.5f, 6.0f}, {5.0f, -0.5f, 4.0f}}, FALSE}};
    for (const auto &c : boxes)
    {
        // GeBBox lists sup before inf, so the second box reaches to z 11 and the third spans x
        // from 5 to 6.
        EXPECT_EQ(GeD3D9CameraIsBBoxFullyInsideFrustum(camera, &c.box), c.inside) << c.box.sup.z;
    }
}

// The same frames in a real window, when a display is there (the test run
// provides one through a virtual X server). The window system's libraries keep
// memory until the process ends, so the scenario runs in a child process that
// leaves with _exit and reports through its exit code.
bool DrawAndCheck(GeCamera *camera, GeRaster *cameraRaster, HWND window, GeRGBA colour)
{
    // Returns false before showing anything when either the clear or the begin fails.
    if (GeCameraClear(camera, &colour, geCAMERACLEARIMAGE | geCAMERACLEARZ) == NULL ||
        GeCameraBeginUpdate(camera) == NULL)
    {
        return false;
    }
    GeCameraEndUpdate(camera);
    GeRasterShowRaster(cameraRaster, window, 0);
    // Static, so its 1024 × 1024 DWORDs do not sit on the stack.
    static DWORD pixels[1024 * 1024];
    UINT width = 0;
    UINT height = 0;
    if (!D3D9TestGetLastFrame(window, &width, &height, pixels, 1024 * 1024))
    {
        return false;
    }
    // The colour packs as 0xRRGGBB; {200, 100, 50} gives 0xC86432.
    const DWORD expected = ((DWORD)colour.red << 16) | ((DWORD)colour.green << 8) | colour.blue;
    for (UINT n = 0; n < width * height; n++)
    {
        if ((pixels[n] & 0x00FFFFFF) != expected)
        {
            // Only the first mismatching pixel is printed before giving up.
            fprintf(stderr, "pixel %u is 0x%08x, expected 0x%06x\n", n, (unsigned)pixels[n], (unsigned)expected);
            return false;
        }
    }
    return true;
}

int RealWindowScenario()
{
    // The headless environment variable is removed for this child process before the engine
    // starts.
    unsetenv("PILOTUMBO_HEADLESS");
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "D3D9RealWindowTest";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "D3D9RealWindowTest", "frame cycle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  320, 240, NULL, NULL, NULL, NULL);
    int width = 0;
    int height = 0;
    BOOL shown = FALSE;
    // Exit code 2 means no window on the display, 3 an engine that would not start, 1 a failed
    // frame check, 0 success.
    if (window == NULL || !Win32TestGetScreenWindow(window, &width, &height, &shown))
    {
        fprintf(stderr, "no window on the display\n");
        return 2;
    }
    _geDriverInstall(&geD3D9DriverEntry);
    GeEngineOpenParams params = {window};
    if (!GeEngineInit(nullptr, 0, 2u << 20) || !GeEngineOpen(&params) || !GeEngineStart())
    {
        return 3;
    }
    RECT client = {};
    GetClientRect(window, &client);
    GeCamera *camera = GeCameraCreate();
    GeFrame *frame = GeFrameCreate();
    GeCameraSetFrame(camera, frame);
    GeRaster *cameraRaster = GeRasterCreate(client.right, client.bottom, 0, geRASTERTYPECAMERA);
    GeRaster *zRaster = GeRasterCreate(client.right, client.bottom, 0, geRASTERTYPEZBUFFER);
    GeCameraSetRaster(camera, cameraRaster);
    GeCameraSetZRaster(camera, zRaster);

    // The first check is kept in ok; the frame right after the loss and restore recovers the
    // device and is not checked.
    bool ok = DrawAndCheck(camera, cameraRaster, window, {200, 100, 50, 255});
    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    DrawAndCheck(camera, cameraRaster, window, {50, 100, 200, 255}); // recovers the device
    // The call sits before && ok, so the third frame is drawn and checked even when the first
    // already failed.
    ok = DrawAndCheck(camera, cameraRaster, window, {50, 100, 200, 255}) && ok;

    GeCameraSetRaster(camera, NULL);
    GeCameraSetZRaster(camera, NULL);
    GeCameraSetFrame(camera, NULL);
    GeCameraDestroy(camera);
    GeFrameDestroy(frame);
    GeRasterDestroy(cameraRaster);
    GeRasterDestroy(zRaster);
    // Stop, Close and Term run in that order and stop at the first that fails; a failure in any of
    // them makes the exit code 1.
    ok = GeEngineStop() && GeEngineClose() && GeEngineTerm() && ok;
    return ok ? 0 : 1;
}

TEST(RealWindowFrameTest, TheClearedColourIsPresentedOnScreen)
{
    // An unset or empty DISPLAY and WAYLAND_DISPLAY both count as no display.
    const char *x11 = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    if ((x11 == NULL || *x11 == '\0') && (wayland == NULL || *wayland == '\0'))
    {
        GTEST_SKIP() << "no display (the test run provides one under xvfb-run)";
    }
    // EXPECT_EXIT runs the scenario in a child process and expects exit code 0, whatever it writes
    // to stderr.
    EXPECT_EXIT(_exit(RealWindowScenario()), ::testing::ExitedWithCode(0), "");
}
} // namespace
