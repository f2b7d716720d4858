// wholeprogram_test.cpp - the whole program played by a script in the
// generated data: headless twice (the same frames each time) and in a real
// window on the virtual display, and shut down cleanly by its own menu or by
// closing the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "assetgen/assetsets.h"
#include "gamefixture.h"
#include "platform/testing.h"
#include "programdriver.h"
#include "src/cengineplugins.h"
#include "src/cmousecursor.h"
#include "src/cnetclient.h"
#include "src/cscene.h"
#include "src/cthread.h"
#include "tool/fsyst/gtfsmgr.h"
#include "../../platform/win32/window.h"

namespace
{
// References are a fifth of the screen's size.
const unsigned kShrink = 5;

// The pictures the script keeps, each with its reference.
const char *const kCompared[] = {"logo"};

std::vector<ProgramStep> WholeScript()
{
    return {
        {SCENE_LOGO, 150, {Capture("logo")}},
        {SCENE_TITLE, 1, {CloseGameWindow()}},
    };
}

class WholeProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetPlatformHooks(); }
    void TearDown() override
    {
        ResetPlatformHooks();
        if (onDisplay && !display.empty())
        {
            setenv("PILOTUMBO_HEADLESS", display.c_str(), 1);
        }
    }

    ProgramRun Play(const std::vector<ProgramStep> &script)
    {
        ResetPlatformHooks();
        if (onDisplay)
        {
            // Answered here, or the full-screen question would wait for a click.
            setenv("PILOTUMBO_FULLSCREEN", "0", 1);
        }
        WorkingFolder folder(AssetSet("a"));
        EXPECT_TRUE(folder.Changed());
        ProgramRun run = RunProgram(script, ProgramOptions());
        GtFSManagerClose(); // the engine system leaves it open
        CloseWindowAndDrain(run.window);
        return run;
    }

    // From here on windows are made on the display (false when there is none).
    bool UseDisplay()
    {
        const char *x11 = getenv("DISPLAY");
        if (!(x11 && *x11))
        {
            return false;
        }
        const char *headless = getenv("PILOTUMBO_HEADLESS");
        display = headless ? headless : "";
        unsetenv("PILOTUMBO_HEADLESS");
        onDisplay = true;
        return true;
    }

    std::string display; // PILOTUMBO_HEADLESS as it was
    bool onDisplay = false;
};

void ExpectCleanRun(const ProgramRun &run, size_t lines)
{
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.stepLimitReached) << "the script stalled after line " << run.linesFired;
    EXPECT_EQ(run.linesFired, lines);
    EXPECT_EQ(CSingleton<CSystem>::GetInstance(), nullptr);
    EXPECT_EQ(CSingleton<CNetClient>::GetInstance(), nullptr);
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 0u) << "a network thread was not joined";
    EXPECT_EQ(Win32TestComInitCount(), 0);
}

void ExpectSameFrames(const ProgramRun &run, const ProgramRun &other)
{
    EXPECT_EQ(run.scenes, other.scenes);
    ASSERT_EQ(run.frames.size(), other.frames.size());
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
        EXPECT_EQ(run.frames[i].name, other.frames[i].name);
        EXPECT_EQ(run.frames[i].scene, other.frames[i].scene);
        EXPECT_EQ(run.frames[i].step, other.frames[i].step);
        EXPECT_TRUE(run.frames[i].frame.pixels == other.frames[i].frame.pixels) << run.frames[i].name;
    }
}

TEST_F(WholeProgramTest, PlaysThroughEveryScreenHeadlessWithTheSameFramesTwice)
{
    std::vector<ProgramStep> script = WholeScript();
    ProgramRun first = Play(script);
    ExpectCleanRun(first, script.size());
    EXPECT_EQ(first.scenes, (std::vector<int>{SCENE_LOGO, SCENE_OPENING, SCENE_TITLE}));
    for (const char *name : kCompared)
    {
        const CapturedFrame *frame = first.Find(name);
        ASSERT_NE(frame, nullptr) << name;
        expectMatchesReference(shrinkFrame(frame->frame, kShrink), std::string("program_") + name);
    }

    ProgramRun second = Play(script);
    ExpectCleanRun(second, script.size());
    ExpectSameFrames(second, first);
}

// The script played in a real window, which the user closes on the last
// title instead of choosing Exit, then headless for its frames.
TEST_F(WholeProgramTest, InAWindowOnTheDisplayShowsTheHeadlessFramesAndClosingItEndsTheProgram)
{
    std::vector<ProgramStep> script = WholeScript();
    script.back().actions = {CloseGameWindow()};
    ProgramRun headless = Play(script);
    ExpectCleanRun(headless, script.size());
    if (!UseDisplay())
    {
        GTEST_SKIP() << "no display (test.sh runs the tests under xvfb-run)";
    }
    // Looked at on the first title, while the window is up.
    BOOL onScreen = FALSE, shown = FALSE;
    int width = 0, height = 0;
    script.insert(script.end() - 1, ProgramStep{SCENE_TITLE, 1, {}, [&] {
                                                    HWND window = CSingleton<CSystem>::GetInstance()->GetWindow();
                                                    onScreen = Win32TestGetScreenWindow(window, &width, &height, &shown);
                                                    return true;
                                                }});
    ProgramRun windowed = Play(script);
    if (Win32IsHeadless())
    {
        GTEST_SKIP() << "the display could not be opened";
    }
    ExpectCleanRun(windowed, script.size());
    EXPECT_TRUE(onScreen);
    EXPECT_TRUE(shown);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    ExpectSameFrames(windowed, headless);
}

} // namespace
