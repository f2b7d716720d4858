// idleapplication.cpp - the idle scene and the application's start.
#include "idleapplication.h"

#include <cstdlib>

#include "base/cscene.h"
#include "platform/testing.h"

namespace
{
// A scene in which Init always succeeds and every other method does nothing.
class IdleScene : public CScene
{
public:
    bool Init() override { return true; }
    void Release() override {}
    void Update() override {}
    void Render() override {}
};
} // namespace

CSystem *StartIdleApplication(LONGLONG pass)
{
    // Headless mode is set in the environment before the system starts.
    setenv("PILOTUMBO_HEADLESS", "1", 1);
    RegisterSceneCreator(SCENE_LOGO, [] { return (CScene *)new IdleScene(); });
    // The clock starts at 10^10 nanoseconds and moves by pass at each reading.
    Win32TestSetClock(10000000000LL);
    Win32TestSetClockStep(pass);
    CSystem *started = new CSystem();
    // Returns null when Init fails.
    return started->Init() ? started : nullptr;
}
