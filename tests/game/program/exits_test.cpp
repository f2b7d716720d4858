// exits_test.cpp - every way out of every screen, played through the whole
// program: closing the window ends the program from any screen; Esc ends it
// from the title, the room and the credits and leads from the match and the
// score back to the title. Each run ends cleanly (exit 0, managers and
// network threads gone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assetsets.h"
#include "base/cscene.h"
#include "cleanrun.h"
#include "gamefixture.h"
#include "platform/testing.h"
#include "program/programdriver.h"
#include "tool/fsyst/gtfsmgr.h"

namespace
{
const int kEsc = 0x01;
// The starting value the room gives the game's generator in place of the time.
const unsigned kRoomSeed = 20061;

ProgramAction At(int x, int y) // over interface point (x, y)
{
    return MouseTo(400 - x, 300 - y);
}

// The script's way from the logo into `scene`.
std::vector<ProgramStep> WayTo(int scene)
{
    if (scene == SCENE_LOGO || scene == SCENE_OPENING)
    {
        return {}; // the logo passes to the opening by itself
    }
    // A held button passes the logo and the opening at once.
    std::vector<ProgramStep> way = {{SCENE_LOGO, 1, {MouseButton(0, true)}}, {SCENE_TITLE, 1, {MouseButton(0, false)}}};
    if (scene == SCENE_TITLE)
    {
        return way;
    }
    if (scene == SCENE_CREDIT)
    {
        way.push_back({SCENE_TITLE, 300, {At(-170, 180)}}); // Credit at rest
        way.push_back({SCENE_TITLE, 302, {MouseButton(0, true)}});
        way.push_back({SCENE_CREDIT, 1, {MouseButton(0, false), At(0, 0)}});
        return way;
    }
    way.push_back({SCENE_TITLE, 300, {At(220, -30)}}); // Single at rest
    way.push_back({SCENE_TITLE, 302, {MouseButton(0, true)}});
    way.push_back({SCENE_ROOM, 1, {MouseButton(0, false)}});
    if (scene == SCENE_ROOM)
    {
        return way;
    }
    way.push_back({SCENE_ROOM, 10, {At(-240, 210)}}); // Start
    way.push_back({SCENE_ROOM, 12, {MouseButton(0, true)}});
    way.push_back({SCENE_LOADING, 1, {MouseButton(0, false)}});
    return way; // the loading screen, then the match, which its clock ends
}

struct Exit
{
    const char *name;
    int scene;      // where the script acts
    int step;       // at which step of it
    bool close;     // closes the window, else presses Esc
    int quitScene;  // Esc leads to this scene, where the window is closed (0: Esc quits)
    std::vector<int> scenes;
};

const Exit kExits[] = {
    {"logo closed", SCENE_LOGO, 20, true, 0, {SCENE_LOGO}},
    {"opening closed", SCENE_OPENING, 20, true, 0, {SCENE_LOGO, SCENE_OPENING}},
    {"title closed", SCENE_TITLE, 20, true, 0, {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE}},
    {"title Esc", SCENE_TITLE, 20, false, 0, {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE}},
    {"credit closed", SCENE_CREDIT, 20, true, 0, {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_CREDIT}},
    {"credit Esc", SCENE_CREDIT, 20, false, 0, {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_CREDIT}},
    {"room closed", SCENE_ROOM, 20, true, 0, {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM}},
    {"room Esc", SCENE_ROOM, 20, false, 0, {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM}},
    {"loading closed",
     SCENE_LOADING,
     3,
     true,
     0,
     {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM, SCENE_LOADING}},
    {"match closed",
     SCENE_MATCH,
     20,
     true,
     0,
     {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM, SCENE_LOADING, SCENE_MATCH}},
    {"match Esc",
     SCENE_MATCH,
     20,
     false,
     SCENE_TITLE,
     {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM, SCENE_LOADING, SCENE_MATCH, SCENE_TITLE}},
    {"score closed",
     SCENE_SCORE,
     20,
     true,
     0,
     {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM, SCENE_LOADING, SCENE_MATCH, SCENE_SCORE}},
    {"score Esc",
     SCENE_SCORE,
     20,
     false,
     SCENE_TITLE,
     {SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM, SCENE_LOADING, SCENE_MATCH, SCENE_SCORE, SCENE_TITLE}},
};

TEST(ProgramExits, EveryScreenEndsByItsWindowAndByEscAsItShould)
{
    for (const Exit &exit : kExits)
    {
        SCOPED_TRACE(exit.name);
        std::vector<ProgramStep> script = WayTo(exit.scene);
        if (exit.close)
        {
            script.push_back({exit.scene, exit.step, {CloseGameWindow()}});
        }
        else
        {
            script.push_back({exit.scene, exit.step, {Key(kEsc, true)}});
            if (exit.quitScene)
            {
                script.push_back({exit.quitScene, 1, {Key(kEsc, false)}});
                script.push_back({exit.quitScene, 5, {CloseGameWindow()}});
            }
        }
        ResetPlatformHooks();
        ProgramRun run;
        {
            WorkingFolder folder(AssetSet("a"));
            ASSERT_TRUE(folder.Changed());
            ProgramOptions options;
            options.roomSeed = kRoomSeed;
            run = RunProgram(script, options);
        }
        GtFSManagerClose(); // the engine system leaves it open
        CloseWindowAndDrain(run.window);
        ResetPlatformHooks();
        ExpectCleanRun(run, script.size());
        EXPECT_EQ(run.scenes, exit.scenes);
    }
}

} // namespace
