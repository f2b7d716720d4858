// gamefixture.cpp - the game tests' shared set-up and clean-up.
#include "gamefixture.h"

#include <cstdlib>

#include "platform/testing.h"
#include "tool/fsyst/gtfsmgr.h"

void ResetPlatformHooks()
{
    Win32TestReset();
    D3D9TestReset();
    DInputTestReset();
    unsetenv("PILOTUMBO_FULLSCREEN");
}

void CloseWindowAndDrain(HWND window)
{
    if (window && IsWindow(window))
    {
        DestroyWindow(window);
    }
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
    {
    }
}

void GameEngineTest::SetUp()
{
    ResetPlatformHooks();
    system = new CSystem();
    system->RegisterWindow();
    firstWindow = system->GetWindow();
    system->CreateMainWindow();
    ASSERT_NE(system->GetWindow(), (HWND)NULL);
    engine = new CEngineSystem();
    ConfigureEngine(*engine);
    engineStarted = engine->Init();
    ASSERT_TRUE(engineStarted);
}

void GameEngineTest::TearDown()
{
    if (engine)
    {
        engine->Destroy();
        delete engine;
    }
    // The engine system leaves the file-system manager open, as the game
    // (which starts once) does not mind.
    GtFSManagerClose();
    if (system)
    {
        CloseWindowAndDrain(system->GetWindow());
        CloseWindowAndDrain(firstWindow);
        delete system;
    }
    ResetPlatformHooks();
}
