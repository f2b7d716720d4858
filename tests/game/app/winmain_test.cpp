// winmain_test.cpp - whole runs of the program: WinMain on a test clock
// that moves 1/120 s at each counter read, with a scene registered for the
// logo id that scripts input, a stall and its own end; and starts that fail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/cenginesystem.h"
#include "app/cinputmanager.h"
#include "assetsets.h"
#include "base/cscene.h"
#include "gamefixture.h"
#include "gecamera.h"
#include "geengine.h"
#include "hud/cmousecursor.h"
#include "platform/testing.h"
#include "render/ccameramanager.h"
#include "tool/fsyst/gtfsmgr.h"
#include "win32/window.h"

namespace
{
const LONGLONG kStep = 8333333; // 1/120 s in counter ticks
const LONGLONG kStart = 5000000000LL;
const LONGLONG kStall = 1500000000LL;
const BYTE kKeyA = 0x1E;
const BYTE kKeyEsc = 0x01;

struct Script
{
    int stallAtUpdate = 8;
    int inputAtUpdate = 3;
    int quitAtUpdate = 0; // 0: Esc ends the run
};

struct RunLog
{
    int inits = 0;
    int releases = 0;
    int idDuringInit = -1;
    int idAfterInit = -1;
    std::string passes; // 'U' per update, 'R' per render, in order
    std::vector<std::string> keys;
    std::vector<std::string> mice;
    POINT cursor = {-1, -1};
    HWND window = NULL;
    GeInt32 offsets[3] = {0, 0, 0};
    bool engineStartedAtRelease = false;
    bool inputAtRelease = false;
};

Script script;
RunLog *runLog = nullptr;

class ScriptedScene : public CScene
{
public:
    bool Init() override
    {
        ++runLog->inits;
        runLog->idDuringInit = GetId();
        runLog->window = CSingleton<CSystem>::GetInstance()->GetWindow();
        runLog->offsets[0] = GeEngineGetPluginOffset(0x11E);
        runLog->offsets[1] = GeEngineGetPluginOffset(0x1B7);
        runLog->offsets[2] = GeEngineGetPluginOffset(0x10C);
        return true;
    }
    void Release() override
    {
        ++runLog->releases;
        runLog->engineStartedAtRelease = GESRCGLOBAL(engineStatus) == geENGINESTATUSSTARTED;
        runLog->inputAtRelease = CSingleton<CInputManager>::GetInstance() != nullptr;
    }
    void Update() override
    {
        runLog->passes += 'U';
        runLog->idAfterInit = GetId();
        ++updates;
        if (updates == script.inputAtUpdate)
        {
            Win32TestInjectKey(kKeyA, TRUE);
            Win32TestInjectMouseMove(runLog->window, 100, 50);
            Win32TestInjectMouseButton(0, TRUE);
            Win32TestInjectMouseWheel(120);
        }
        if (updates == script.inputAtUpdate + 2)
        {
            Win32TestInjectKey(kKeyA, FALSE);
            Win32TestInjectMouseButton(0, FALSE);
            Win32TestInjectMouseMove(runLog->window, 130, 70);
        }
        if (updates == script.inputAtUpdate + 5)
        {
            runLog->cursor = CSingleton<CMouseCursor>::GetInstance()->GetPosition();
        }
        if (updates == script.stallAtUpdate)
        {
            Win32TestAdvanceClock(kStall);
        }
        if (updates == 12 && script.quitAtUpdate == 0)
        {
            Win32TestInjectKey(kKeyEsc, TRUE);
        }
        if (updates == script.quitAtUpdate)
        {
            PostQuitMessage(0);
        }
    }
    void Render() override { runLog->passes += 'R'; }
    void OnKey(int state, int key) override
    {
        runLog->keys.push_back(std::to_string(state) + ":" + std::to_string(key));
        if (state == KEY_PRESSED && key == kKeyEsc)
        {
            PostQuitMessage(0);
        }
    }
    void OnMouse(int dx, int dy, int dz, DWORD buttons) override
    {
        if (dx || dy || dz || buttons)
        {
            char text[64];
            snprintf(text, sizeof(text), "%d,%d,%d,%08X", dx, dy, dz, (unsigned)buttons);
            runLog->mice.push_back(text);
        }
    }

private:
    int updates = 0;
};

CScene *CreateScriptedScene()
{
    return new ScriptedScene();
}

// The passes the limiter gives in single precision: per pass its update
// and render marks, until the pass of the given update; the pass after the
// stall's update measures the stall and does nothing.
std::string ExpectedPasses(int lastUpdate, int stallAtUpdate)
{
    std::string passes;
    float accumulator = 0.0f;
    int updates = 0;
    bool stalled = false;
    while (updates < lastUpdate)
    {
        if (stalled)
        {
            stalled = false;
            continue;
        }
        accumulator += (float)((double)kStep / 1e9);
        if (accumulator >= 0.0f)
        {
            accumulator -= 1.0f / 60.0f;
            passes += 'U';
            stalled = ++updates == stallAtUpdate;
        }
        if (accumulator < 0.0f)
        {
            passes += 'R';
        }
    }
    return passes;
}

class WinMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatformHooks();
        // A folder with the game's (empty) data folders: the program starts
        // only among its data, and finds none of its files.
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
        for (const char *data : {"Data", "Image", "Sound"})
            ASSERT_EQ(mkdir((folder + data).c_str(), 0755), 0);
        working = std::make_unique<WorkingFolder>(folder);
        ASSERT_TRUE(working->Changed());
        script = Script();
        runLog = &log;
        previousCreator = RegisterSceneCreator(SCENE_LOGO, CreateScriptedScene);
        Win32TestSetClock(kStart);
        Win32TestSetClockStep(kStep);
    }
    void TearDown() override
    {
        RegisterSceneCreator(SCENE_LOGO, previousCreator);
        GtFSManagerClose(); // the engine system leaves it open
        CloseWindowAndDrain(log.window);
        runLog = nullptr;
        ResetPlatformHooks();
        working.reset();
        RemoveTempFolder(folder);
    }
    int Run()
    {
        return WinMain(GetModuleHandleA(NULL), NULL, (LPSTR) "", SW_SHOWDEFAULT);
    }

    RunLog log;
    SceneCreator previousCreator = nullptr;
    std::string folder;
    std::unique_ptr<WorkingFolder> working;
};
class WinMainModeTest : public WinMainTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(WinMainModeTest, RunsTheLogoSceneOnFixedStepsUntilEscAndShutsDownInOrder)
{
    setenv("PILOTUMBO_FULLSCREEN", GetParam(), 1);
    ASSERT_EQ(Run(), 0);

    EXPECT_EQ(log.inits, 1);
    EXPECT_EQ(log.releases, 1);
    EXPECT_EQ(log.idDuringInit, 0);
    EXPECT_EQ(log.idAfterInit, SCENE_LOGO);
    // Hierarchical animation and the animation toolkit are attached, the
    // random numbers are not (mask 0x7F).
    EXPECT_GE(log.offsets[0], 0);
    EXPECT_GE(log.offsets[1], 0);
    EXPECT_EQ(log.offsets[2], -1);

    // Esc pressed at update 12 is read at update 13, which ends the run.
    std::string expected = ExpectedPasses(13, script.stallAtUpdate);
    EXPECT_EQ(log.passes, expected);
    EXPECT_EQ(log.passes.find("UU"), std::string::npos) << "a pass without drawing: no catch-up expected";
    EXPECT_EQ(D3D9TestPresentCount(), (UINT)std::count(log.passes.begin(), log.passes.end(), 'R'));

    EXPECT_EQ(log.keys, (std::vector<std::string>{"1:30", "2:30", "1:1"}));
    // Motion and wheel are summed between polls; the held button shows in
    // every poll until it is let go.
    EXPECT_EQ(log.mice, (std::vector<std::string>{"100,50,120,00000080", "0,0,0,00000080", "30,20,0,00000000"}));
    EXPECT_EQ(log.cursor.x, 130);
    EXPECT_EQ(log.cursor.y, 70);

    UINT width = 0, height = 0;
    std::vector<DWORD> pixels(800 * 600, 0x12345678);
    ASSERT_TRUE(D3D9TestGetLastFrame(log.window, &width, &height, pixels.data(), (UINT)pixels.size()));
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    for (DWORD pixel : pixels)
    {
        ASSERT_EQ(pixel & 0xFFFFFF, 0u);
    }

    EXPECT_TRUE(log.engineStartedAtRelease);
    EXPECT_TRUE(log.inputAtRelease);
    EXPECT_EQ(DInputTestLiveObjects(), 0);
    EXPECT_EQ(Win32TestComInitCount(), 0);
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSIDLE);
    EXPECT_EQ(CSingleton<CSystem>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CEngineSystem>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CInputManager>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CCameraManager>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CMouseCursor>::GetInstance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WindowedAndFullScreen, WinMainModeTest, ::testing::Values("0", "1"));

TEST_F(WinMainTest, AFailedDisplayChangeIsReportedAndTheGameRunsInTheFirstWindow)
{
    setenv("PILOTUMBO_FULLSCREEN", "1", 1);
    Win32TestFailCall(WIN32_TEST_CHANGE_DISPLAY_SETTINGS, 0, -1);
    script.quitAtUpdate = 6;
    ::testing::internal::CaptureStderr();
    int result = Run();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    // The first line; missing data files of the players' models follow it.
    EXPECT_EQ(errors.substr(0, errors.find('\n') + 1), "오류~: 풀스크린으로 변경하지 못했습니다.\n");
    // The first window (caption and system menu) is the game window; the
    // engine start-up's resize shows it at 800 x 600.
    EXPECT_EQ((DWORD)GetWindowLongA(log.window, GWL_STYLE) & (WS_VISIBLE | WS_CAPTION | WS_POPUP),
              (DWORD)(WS_VISIBLE | WS_CAPTION));
    RECT client = {};
    GetClientRect(log.window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(log.keys, (std::vector<std::string>{"1:30", "2:30"}));
    EXPECT_EQ(log.inits, 1);
}

TEST_F(WinMainTest, WithoutDirectInputTheGameRunsWithoutInput)
{
    DInputTestFailCreate(TRUE);
    script.quitAtUpdate = 6;
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(log.keys.empty());
    EXPECT_TRUE(log.mice.empty());
    EXPECT_EQ(log.inits, 1);
}

// On a real display (test.sh provides a virtual one) the game window is
// shown at 800 x 600.
TEST_F(WinMainTest, OnADisplayTheWindowIsShownAt800By600)
{
    const char *x11 = getenv("DISPLAY");
    if (!(x11 && *x11))
    {
        GTEST_SKIP() << "no display (test.sh runs the tests under xvfb-run)";
    }
    const char *headless = getenv("PILOTUMBO_HEADLESS");
    std::string saved = headless ? headless : "";
    unsetenv("PILOTUMBO_HEADLESS");
    // Answered here, or the question would wait for a click.
    setenv("PILOTUMBO_FULLSCREEN", "0", 1);
    script.quitAtUpdate = 6; // the display's focus need not follow the test
    int result = Run();
    int width = 0, height = 0;
    BOOL shown = FALSE;
    BOOL onScreen = Win32TestGetScreenWindow(log.window, &width, &height, &shown);
    bool headlessAfterAll = Win32IsHeadless() != FALSE;
    if (headless)
    {
        setenv("PILOTUMBO_HEADLESS", saved.c_str(), 1);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log.inits, 1);
    if (headlessAfterAll)
    {
        GTEST_SKIP() << "the display could not be opened";
    }
    ASSERT_TRUE(onScreen);
    EXPECT_TRUE(shown);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

struct FailedStart
{
    const char *name;
    void (*arm)();
    const char *message;
};

class WinMainFailureTest : public WinMainTest, public ::testing::WithParamInterface<FailedStart>
{
protected:
    void TearDown() override
    {
        CEngineSystem::SetMemoryFunctions(nullptr);
        GeCameraSetFreeListCreateParams(4, 1); // the engine's defaults
        WinMainTest::TearDown();
    }
};

// The engine's memory with every camera allocation refused: the camera
// list starts without a block, so the first camera asks for one.
void *RefuseCameraMemory(size_t size, GeUInt32 hint)
{
    const GeUInt32 cameraHint = geMEMHINTOBJECT | 0x05;
    return hint == cameraHint ? nullptr : HMalloc(size, hint);
}

const GeMemoryFunctions cameraRefusingMemory = {RefuseCameraMemory, free, HRealloc, HCalloc};

void RefuseCameras()
{
    GeCameraSetFreeListCreateParams(4, 0);
    CEngineSystem::SetMemoryFunctions(&cameraRefusingMemory);
}

TEST_P(WinMainFailureTest, EndsWithOneMessageAndShutsDownWhatExists)
{
    GetParam().arm();
    ::testing::internal::CaptureStderr();
    int result = Run();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(result, 0);
    // The test folder has no sound files (each told on a line of its own):
    // the start-up failure is the last line, and the only one of its kind.
    const std::string failure = std::string("PiloTumbo: start-up failed: ") + GetParam().message + "\n";
    ASSERT_GE(errors.size(), failure.size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - failure.size()), failure) << errors;
    EXPECT_EQ(errors.find("start-up failed"), errors.rfind("start-up failed")) << errors;
    EXPECT_EQ(log.inits, 0);
    EXPECT_EQ(Win32TestComInitCount(), 0);
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSIDLE);
    EXPECT_EQ(CSingleton<CSystem>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CEngineSystem>::GetInstance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WinMainFailureTest,
    ::testing::Values(FailedStart{"window", [] { Win32TestFailCall(WIN32_TEST_CREATE_WINDOW, 0, -1); },
                                  "the game window could not be created"},
                      FailedStart{"device",
                                  [] { D3D9TestFailCall("CreateDevice", (HRESULT)0x8876086Au, 0, -1); },
                                  "the 3D engine could not be started"},
                      FailedStart{"camera", RefuseCameras, "the camera could not be created"}),
    [](const ::testing::TestParamInfo<FailedStart> &info) { return std::string(info.param.name); });
} // namespace
