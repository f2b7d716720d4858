// framealloc_test.cpp - the frame pass allocates nothing: with an idle scene
// the application runs 600 passes (updates and drawn frames) without one
// allocation by the game, the engine or the platform on the game thread.
// Counted through the sanitizer's allocation hooks, so it runs in the
// sanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "base/cscene.h"
#include "gamefixture.h"
#include "platform/testing.h"
#include "tool/fsyst/gtfsmgr.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *))
    __attribute__((weak));

namespace
{
// Only the game thread's allocations count: the device's workers and the
// audio thread start and allocate on their own schedule.
thread_local bool counting = false;
std::atomic<long> allocations{0};

void CountAllocation(const volatile void *, size_t)
{
    if (counting)
    {
        ++allocations;
    }
}

void IgnoreFree(const volatile void *)
{
}

class IdleScene : public CScene
{
public:
    bool Init() override { return true; }
    void Release() override {}
    void Update() override { ++updates; }
    void Render() override { ++renders; }
    static int updates;
    static int renders;
};
int IdleScene::updates = 0;
int IdleScene::renders = 0;

TEST(FramePass, SixHundredIdlePassesAllocateNothing)
{
    if (!__sanitizer_install_malloc_and_free_hooks)
    {
        GTEST_SKIP() << "allocations are counted by the sanitizer build";
    }
    static bool hooked = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(hooked);
    ResetPlatformHooks();
    SceneCreator previous = RegisterSceneCreator(SCENE_LOGO, [] { return (CScene *)new IdleScene(); });
    Win32TestSetClock(10000000000LL);
    Win32TestSetClockStep(16666666); // a little under one step: each pass updates once and draws
    {
        CSystem system;
        ASSERT_TRUE(system.Init());
        system.Frame();
        system.Frame();
        int updates = IdleScene::updates;
        int renders = IdleScene::renders;
        allocations = 0;
        counting = true;
        for (int i = 0; i < 600; ++i)
        {
            system.Frame();
        }
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
        EXPECT_EQ(IdleScene::updates - updates, 600);
        EXPECT_EQ(IdleScene::renders - renders, 600);
        system.Shutdown();
        CloseWindowAndDrain(system.GetWindow());
    }
    GtFSManagerClose();
    RegisterSceneCreator(SCENE_LOGO, previous);
    ResetPlatformHooks();
}
} // namespace
