// d3d9fixture.cpp - engine start-up on the Direct3D 9 driver around each test.
#include "support/d3d9fixture.h"

#include "gedriver.h"
#include "support/enginefixture.h"

namespace
{
// 2u << 20 is 2,097,152 bytes, the arena size handed to GeEngineInit below.
const GeUInt32 testArenaSize = 2u << 20;
const char *const windowClassName = "D3D9DriverTest";

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterTestClass()
{
    // The class is registered once per process and stays registered across tests; the flag turns
    // true only when RegisterClassExA succeeds, so a failed registration is tried again by the
    // next SetUp.
    static bool registered = false;
    if (registered)
    {
        return;
    }
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = windowClassName;
    registered = RegisterClassExA(&windowClass) != 0;
}
} // namespace

void D3D9EngineTest::SetUp()
{
    // The test hooks are reset before ConfigureDevice runs, so a device profile chosen by a
    // subclass is not wiped out before the engine opens.
    D3D9TestReset();
    Win32TestReset();
    ConfigureDevice();
    RegisterTestClass();
    window = CreateWindowExA(0, windowClassName, "d3d9 driver test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             WindowWidth(), WindowHeight(), NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_NE(window, (HWND)NULL);
    ShowWindow(window, SW_SHOW);

    // The driver that was installed before is kept so that TearDown can put it back once the
    // engine is down.
    previousDriver = _geDriverInstall(&geD3D9DriverEntry);
    ASSERT_TRUE(GeEngineInit(nullptr, 0, testArenaSize));
    RegisterPlugins();
    GeEngineOpenParams params = {window};
    ASSERT_TRUE(GeEngineOpen(&params));
    ASSERT_TRUE(GeEngineStart());
    // The start-up reports are copied before the capture is cleared, so the test body sees only
    // its own reports while StartReported can still search the start-up ones.
    startReports = reports.All();
    reports.Clear();
    // Logging is switched on only after the engine has started and is then cleared, so LogLines
    // holds only the device calls made by the test body.
    D3D9TestLogEnable(TRUE);
    LogClear();
}

void D3D9CameraTest::SetUp()
{
    D3D9EngineTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this check keeps the
    // camera from being made on an engine that never started.
    if (HasFatalFailure() || IsSkipped())
    {
        return;
    }
    camera = GeCameraCreate();
    frame = GeFrameCreate();
    ASSERT_NE(camera, (GeCamera *)NULL);
    ASSERT_NE(frame, (GeFrame *)NULL);
    GeCameraSetFrame(camera, frame);
}

void D3D9CameraTest::TearDown()
{
    // The camera lets go of its rasters and its frame before it is destroyed, and the frame goes
    // after it; the base TearDown comes last because these calls need the engine still running.
    if (camera != NULL)
    {
        GeCameraSetRaster(camera, NULL);
        GeCameraSetZRaster(camera, NULL);
        GeCameraSetFrame(camera, NULL);
        GeCameraDestroy(camera);
        camera = NULL;
    }
    if (frame != NULL)
    {
        GeFrameDestroy(frame);
        frame = NULL;
    }
    D3D9EngineTest::TearDown();
}

void D3D9EngineTest::TearDown()
{
    D3D9TestLogEnable(FALSE);
    if (geEngineInstance == NULL)
    {
        return;
    }
    // The engine is stopped, closed and termed while the Direct3D 9 driver is still installed, and
    // only then is the previous driver restored.
    EngineTestShutDown();
    _geDriverInstall(previousDriver);
    if (window != NULL)
    {
        DestroyWindow(window);
    }
    D3D9TestReset();
}

bool D3D9EngineTest::StartReported(GeDebugMessageType type, const std::string &function,
                                   const std::string &message) const
{
    for (const CapturedReport &report : startReports)
    {
        // A report matches only when its type, function and message are all exactly equal.
        if (report.type == type && report.function == function && report.message == message)
        {
            return true;
        }
    }
    return false;
}

void D3D9EngineTest::LogClear()
{
    D3D9TestLogClear();
}

std::vector<std::string> D3D9EngineTest::LogLines()
{
    std::vector<std::string> lines;
    for (UINT n = 0; n < D3D9TestLogCount(); n++)
    {
        lines.push_back(D3D9TestLogLine(n));
    }
    return lines;
}

int D3D9EngineTest::LogCount(const std::string &prefix)
{
    int count = 0;
    for (const std::string &line : LogLines())
    {
        // This counts lines that begin with the prefix; a line shorter than the prefix never
        // matches, and an empty prefix counts every line.
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            count++;
        }
    }
    return count;
}
