// matchfixture.h - what the match scene's tests share: a 5 x 5 map written
// as map 1 for two players, the mouse cursor the update step reads, the
// scene changes the match posts, and stepping as the application does.
#ifndef TESTS_GAME_MATCH_MATCHFIXTURE_H
#define TESTS_GAME_MATCH_MATCHFIXTURE_H

#include <vector>

#include "hud/cmousecursor.h"
#include "interfacefixture.h"
#include "platform/testing.h"
#include "scenechangelog.h"

inline const char kMap5[] = "5\n0 1 2 3 4\n1 0 5 0 1\n2 5 6 5 2\n1 0 5 0 1\n4 3 2 1 0\n";

class MatchSceneTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        WriteText("Data/Map01.Dat", kMap5);
        info->SetMap(1);
        info->SetPlayerCount(2);
        cursor = new CMouseCursor();
        system->Register(EVENT_SCENE_CHANGE, &recorder);
    }
    void TearDown() override
    {
        ReleaseScene();
        delete cursor;
        InterfaceTest::TearDown();
    }

    // Releases the match when a test started it.
    void ReleaseScene()
    {
        if (started)
        {
            scene->Release();
            started = false;
        }
    }
    // The cursor at the client position, as the update step reads it.
    void MoveCursor(LONG x, LONG y)
    {
        PumpMessages();
        Win32TestInjectMouseMove(system->GetWindow(), x, y);
        PumpMessages();
        cursor->Update(system->GetWindow());
    }
    static void PumpMessages()
    {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
        {
        }
    }
    void Step(int steps = 1)
    {
        // The camera eases before the scene's step, as in the application.
        for (int i = 0; i < steps; ++i)
        {
            cameras->Update();
            scene->Update();
        }
    }
    std::vector<int> Scenes()
    {
        system->Dispatch();
        return recorder.ids;
    }

    CMouseCursor *cursor = nullptr;
    SceneChangeLog recorder;
    bool started = false;
};

#endif
