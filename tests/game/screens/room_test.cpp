// room_test.cpp - the room stepped by hand: what Init builds and where, the
// map preview's grid and its refusals, single play's slots, map buttons and
// Start, the floating exit button, Esc, a fresh start on every visit, the
// starting value from the time pinned for tests, and network play with the server's messages
// injected into the received queue (welcome, joins, map, start, bad and
// unknown messages, a lost connection) and the host's messages read at a
// loopback server end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "app/screens.h"
#include "base/netnotice.h"
#include "hud/cinterfacewidget.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"
#include "netinject.h"
#include "platform/testing.h"
#include "roomfixture.h"
#include "screens/cmappreview.h"
#include "screens/croombutton.h"
#include "screens/croomhelp.h"
#include "screens/croomscene.h"
#include "support/loopbackpeer.h"
#include "world/bamateri.h"

namespace
{
const GeReal kSlot2X = 260.0f;
const GeReal kSlot2Y = -150.0f;
const GeReal kSlot3X = 90.0f;
const GeReal kSlot3Y = -150.0f;
const GeReal kNextMapX = -360.0f;
const GeReal kMapButtonsY = -90.0f;
const GeReal kPrevMapX = -70.0f;
const GeReal kStartX = -240.0f;
const GeReal kStartY = 210.0f;
// Away from every button.
const GeReal kAwayX = 0.0f;
const GeReal kAwayY = 200.0f;
// The test clock moves by an update step's length with each step.
const LONGLONG kStepNanoseconds = 16666667;
// The wait for the welcome in steps of that clock.
const int kWelcomeWaitSteps = CRoomScene::kWelcomeWaitMs * 60 / 1000;

std::vector<int> ColourOf(const CBaseRender *object)
{
    GeRGBA c;
    object->GetColor(&c);
    return std::vector<int>{c.red, c.green, c.blue, c.alpha};
}
const std::vector<int> kGrey = {100, 100, 100, 255};
const std::vector<int> kGreen = {100, 255, 100, 255};
const std::vector<int> kWhite = {255, 255, 255, 255};

int FirstDraw(unsigned int seed)
{
    srand(seed);
    return rand();
}

class RoomSceneTest : public RoomTest
{
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        info->SetPlayMode(1);
        info->SetOwnIndex(0);
    }
    void TearDown() override
    {
        Leave();
        RoomTest::TearDown();
    }
    void Enter()
    {
        ASSERT_TRUE(room.Init());
        entered = true;
    }
    void Leave()
    {
        if (entered)
        {
            room.Release();
            entered = false;
        }
    }
    // Update steps, each after a step's length of the clock.
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
        {
            Win32TestAdvanceClock(kStepNanoseconds);
            static_cast<CScene &>(room).Update();
        }
    }
    // Steps with the pointer at (x, y), the left button held in the steps
    // listed (1 = the first step after the call) and let go after the last.
    void StepsClicking(GeReal x, GeReal y, int steps, const std::vector<int> &held)
    {
        for (int step = 1; step <= steps; ++step)
        {
            bool down = false;
            for (int h : held)
            {
                down = down || h == step;
            }
            Pointer(x, y, down);
            Step();
        }
        Pointer(x, y, false);
    }

    CRoomScene room;
    bool entered = false;
};
} // namespace

TEST_F(RoomSceneTest, InitBuildsEveryPictureInItsLayerAndPlace)
{
    Enter();
    const struct
    {
        const char *what;
        const CBaseRender *object;
        GeInt32 layer;
        GeReal x;
        GeReal y;
    } cases[] = {
        {"background", &room, 5, 0.0f, 0.0f},
        {"up-layer", room.GetUpLayer(), 8, -244.0f, -255.0f},
        {"previous map", room.GetButton(0), 6, -70.0f, -90.0f},
        {"next map", room.GetButton(1), 6, -360.0f, -90.0f},
        {"start", room.GetButton(2), 6, -240.0f, 210.0f},
        {"slot 0", room.GetSlot(0), 7, 260.0f, 50.0f},
        {"slot 1", room.GetSlot(1), 7, 90.0f, 50.0f},
        {"slot 2", room.GetSlot(2), 7, 260.0f, -150.0f},
        {"slot 3", room.GetSlot(3), 7, 90.0f, -150.0f},
        {"exit", room.GetExit(), 6, -230.0f, -200.0f},
        {"no-map notice", room.GetPreview()->GetNotice(), 9, -215.0f, -80.0f},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(c.object->GetRenderKind(), RENDER_INTERFACE) << c.what;
        EXPECT_EQ(c.object->GetLayer(), c.layer) << c.what;
        const GeV3d at = PositionOf(c.object);
        EXPECT_EQ(at.x, c.x) << c.what;
        EXPECT_EQ(at.y, c.y) << c.what;
        EXPECT_EQ(at.z, 400.0f) << c.what;
    }
    EXPECT_EQ(room.GetExit()->GetHelp()->GetLayer(), 8);
    EXPECT_EQ(room.GetExit()->GetRadius(), 66.0f);
    EXPECT_EQ(room.GetButton(0)->GetRadius(), 50.0f);
    EXPECT_EQ(room.GetSlot(3)->GetRadius(), 50.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(room.GetSlot(i)->IsTaken(), i == 0) << i;
    }
    EXPECT_EQ(room.GetPreview()->GetMap(), 1);
    EXPECT_EQ(room.GetPreview()->GetSize(), 5);
}

// The background, the up-layer, the exit button (its caption only while
// hovered), the preview's grid, the three buttons and the four slots.
TEST_F(RoomSceneTest, RenderQueuesThePicturesInOrder)
{
    Enter();
    Pointer(kAwayX, kAwayY, false);
    Step();
    room.Render();
    std::vector<const CBaseRender *> expected = {&room, room.GetUpLayer(), room.GetExit()};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            expected.push_back(room.GetPreview()->GetTile(i, j));
    for (int i = 0; i < 3; ++i)
        expected.push_back(room.GetButton(i));
    for (int i = 0; i < 4; ++i)
        expected.push_back(room.GetSlot(i));
    ASSERT_EQ(queue->GetCount(), (GeInt32)expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
    {
        EXPECT_EQ(queue->GetAt((GeInt32)n), expected[n]) << n;
    }
    queue->Clear();

    const GeV3d exit = PositionOf(room.GetExit());
    Pointer(exit.x, exit.y, false);
    Step();
    room.Render();
    ASSERT_EQ(queue->GetCount(), (GeInt32)expected.size() + 1);
    EXPECT_EQ(queue->GetAt(3), room.GetExit()->GetHelp());
    queue->Clear();
}

// Tile (i, j) at ((i - h) x 20 - 215, (j - h) x 20 - 80) with h = (N - 1) / 2,
// in layer 7; only the N x N tiles in use are updated and drawn.
TEST_F(RoomSceneTest, ThePreviewLaysOutTheBoardSizeAroundItsCentre)
{
    CMapPreview preview;
    preview.Init();
    for (GeInt32 map : {1, 2})
    {
        preview.Load(map);
        const GeInt32 n = map == 1 ? 5 : 7;
        ASSERT_EQ(preview.GetSize(), n);
        EXPECT_EQ(preview.GetMap(), map);
        const GeReal h = (GeReal)(n - 1) / 2.0f;
        for (GeInt32 i = 0; i < n; ++i)
        {
            for (GeInt32 j = 0; j < n; ++j)
            {
                const GeV3d at = PositionOf(preview.GetTile(i, j));
                EXPECT_EQ(at.x, ((GeReal)i - h) * 20.0f - 215.0f) << map << " " << i << "," << j;
                EXPECT_EQ(at.y, ((GeReal)j - h) * 20.0f - 80.0f) << map << " " << i << "," << j;
                EXPECT_EQ(at.z, 400.0f);
                EXPECT_EQ(preview.GetTile(i, j)->GetLayer(), 7);
            }
        }
        preview.Update();
        GeRGBA colour;
        preview.GetTile(0, 0)->GetColor(&colour);
        EXPECT_EQ(colour.alpha, 200);
        preview.Render();
        EXPECT_EQ(queue->GetCount(), n * n);
        queue->Clear();
    }
    EXPECT_EQ(PositionOf(preview.GetTile(0, 0)).x, -275.0f);
    EXPECT_EQ(PositionOf(preview.GetTile(6, 6)).y, -20.0f);
    preview.Destroy();
}

// The preview reads a map file as the match does: it shows the grid of a
// file the match plays, and its notice in place of a grid, with one line,
// for a file the match refuses (or that cannot be opened).
TEST_F(RoomSceneTest, ThePreviewShowsWhatTheMatchPlays)
{
    const std::string zeros3 = " 0 0 0 0 0 0 0 0 0";
    const std::string zeros5 = zeros3 + zeros3 + " 0 0 0 0 0 0 0";
    const std::string long3 = "0000000000000000003" + zeros3;
    const std::string glued5 = "5x" + zeros5;
    const std::string short5 = "5" + zeros3;
    const std::string plus1 = "+1\n6";
    const struct
    {
        const char *text; // NULL: no file
        GeInt32 size;
    } cases[] = {
        {"3 1 2 3 4 5 6 0 1 2", 3}, {plus1.c_str(), 1}, {long3.c_str(), 3},
        {glued5.c_str(), 0},       {short5.c_str(), 0}, {"3", 0},
        {"  7 x y z", 0},          {nullptr, 0},        {"", 0},
        {"4\n0 0 0 0", 0},         {"9", 0},            {"0", 0},
        {"-1", 0},                 {"x 5", 0},          {"99999999999999999999999", 0},
        {"2147483653", 0},
    };
    CMapPreview preview;
    preview.Init();
    for (const auto &c : cases)
    {
        const std::string what = c.text ? c.text : "(no file)";
        std::remove("Data/Map02.Dat");
        if (c.text)
        {
            WriteText("Data/Map02.Dat", c.text);
        }
        testing::internal::CaptureStderr();
        preview.Load(2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(preview.GetSize(), c.size) << what;
        EXPECT_EQ(preview.GetMap(), 2) << what;
        const size_t lines = std::count(said.begin(), said.end(), '\n');
        EXPECT_EQ(lines, c.size == 0 ? 1u : 0u) << what << ": " << said;
        if (c.size == 0)
        {
            EXPECT_NE(said.find("Map02.Dat"), std::string::npos) << said;
        }
        preview.Update();
        preview.Render();
        if (c.size == 0)
        {
            ASSERT_EQ(queue->GetCount(), 1) << what;
            EXPECT_EQ(queue->GetAt(0), preview.GetNotice()) << what;
        }
        else
        {
            EXPECT_EQ(queue->GetCount(), c.size * c.size) << what;
        }
        queue->Clear();
    }
    preview.Destroy();
}

// A click is latched at the 41st test at the earliest and then at least 41
// tests apart; the player count follows the taken slots.
TEST_F(RoomSceneTest, SlotClicksTakeAndFreeASlotAtMostOnceEveryFortyOneSteps)
{
    const struct
    {
        int steps;
        std::vector<int> held;
        bool taken;
    } cases[] = {
        {40, {1, 10, 40}, false},
        {41, {41}, true},
        {60, {50}, true},
        {70, {41, 70}, true},
        {82, {41, 82}, false},
        {82, {41, 81}, true},
    };
    for (const auto &c : cases)
    {
        Enter();
        StopSounds();
        StepsClicking(kSlot2X, kSlot2Y, c.steps, c.held);
        EXPECT_EQ(room.GetSlot(2)->IsTaken(), c.taken) << c.steps << " steps, first held " << c.held.front();
        Step();
        EXPECT_EQ(info->GetPlayerCount(), c.taken ? 2 : 1) << c.steps;
        Leave();
    }
}

TEST_F(RoomSceneTest, AHeldButtonTogglesTheSlotEveryFortyOneStepsWithSound15)
{
    Enter();
    StopSounds();
    std::vector<int> toggles;
    bool taken = false;
    for (int step = 1; step <= 130; ++step)
    {
        Pointer(kSlot2X, kSlot2Y, true);
        Step();
        if (room.GetSlot(2)->IsTaken() != taken)
        {
            taken = !taken;
            toggles.push_back(step);
            EXPECT_TRUE(Playing(15)) << step;
            StopSounds();
        }
    }
    EXPECT_EQ(toggles, (std::vector<int>{41, 82, 123}));
    EXPECT_FALSE(Playing(15));
}

// Which slots are taken does not matter, only how many; slot 0 stays taken
// even when clicked (the click still sounds).
TEST_F(RoomSceneTest, ThePlayerCountIsTheNumberOfTakenSlots)
{
    Enter();
    StepsClicking(kSlot3X, kSlot3Y, 41, {41});
    Step();
    EXPECT_TRUE(room.GetSlot(3)->IsTaken());
    EXPECT_EQ(info->GetPlayerCount(), 2);

    StopSounds();
    StepsClicking(260.0f, 50.0f, 41, {41});
    EXPECT_TRUE(Playing(15));
    EXPECT_TRUE(room.GetSlot(0)->IsTaken());
    Step();
    EXPECT_EQ(info->GetPlayerCount(), 2);
}

// Free slots grey, a hovered free slot green, a taken slot white.
TEST_F(RoomSceneTest, SlotColoursShowFreeHoveredAndTaken)
{
    Enter();
    const auto colourOf = [](const CBaseRender *object) {
        GeRGBA c;
        object->GetColor(&c);
        return std::vector<int>{c.red, c.green, c.blue, c.alpha};
    };
    Pointer(kSlot2X, kSlot2Y, false);
    Step();
    EXPECT_EQ(colourOf(room.GetSlot(0)), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(colourOf(room.GetSlot(1)), (std::vector<int>{100, 100, 100, 255}));
    EXPECT_EQ(colourOf(room.GetSlot(2)), (std::vector<int>{100, 255, 100, 255}));
    Pointer(kStartX, kStartY, false);
    Step();
    EXPECT_EQ(colourOf(room.GetSlot(2)), (std::vector<int>{100, 100, 100, 255}));
    EXPECT_EQ(colourOf(room.GetButton(2)), (std::vector<int>{100, 255, 100, 255}));
    EXPECT_EQ(colourOf(room.GetButton(1)), (std::vector<int>{255, 255, 255, 255}));
}

// The preview's guard passes 2.0 at its 20th update: a held map button
// changes the map once every 20 steps; the settings take the map in the
// next step.
TEST_F(RoomSceneTest, AHeldMapButtonFlipsTheMapEveryTwentySteps)
{
    for (GeReal x : {kNextMapX, kPrevMapX})
    {
        Enter();
        const struct
        {
            int step;
            GeInt32 map;
        } cases[] = {{19, 1}, {20, 2}, {39, 2}, {40, 1}, {59, 1}, {60, 2}};
        int step = 0;
        for (const auto &c : cases)
        {
            while (step < c.step)
            {
                Pointer(x, kMapButtonsY, true);
                Step();
                step++;
            }
            EXPECT_EQ(room.GetPreview()->GetMap(), c.map) << x << " step " << c.step;
            EXPECT_EQ(room.GetPreview()->GetSize(), c.map == 1 ? 5 : 7) << x << " step " << c.step;
        }
        Pointer(kAwayX, kAwayY, false);
        Step();
        EXPECT_EQ(info->GetMap(), 2);
        EXPECT_TRUE(Posted().empty());
        Leave();
    }
}

TEST_F(RoomSceneTest, StartLeadsToTheLoadingScreenInSinglePlay)
{
    Enter();
    Pointer(kStartX, kStartY, false);
    Step();
    EXPECT_TRUE(Posted().empty());
    StopSounds();
    Pointer(kStartX, kStartY, true);
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_LOADING});
    EXPECT_TRUE(Playing(16));
}

// A map file the match would refuse (cut short, of a size the game does
// not take, missing): the room says so over the empty preview, the terminal
// once, and Start shows grey and starts nothing; the other map plays.
TEST_F(RoomSceneTest, AMapTheMatchWouldRefuseIsToldInTheRoomAndNotStarted)
{
    const char *const refused[] = {"5\n0 1 2 3 4\n1 0", "4\n0 0 0 0", nullptr};
    for (const char *text : refused)
    {
        SCOPED_TRACE(text ? text : "(no file)");
        std::remove("Data/Map01.Dat");
        if (text)
        {
            WriteText("Data/Map01.Dat", text);
        }
        testing::internal::CaptureStderr();
        Enter();
        for (int step = 0; step < 45; ++step)
        {
            Pointer(kStartX, kStartY, true);
            Step();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("Map01.Dat"), std::string::npos) << said;
        EXPECT_TRUE(Posted().empty()) << "a match began on a map it refuses";
        EXPECT_EQ(ColourOf(room.GetButton(CRoomScene::BUTTON_START)), kGrey);
        Pointer(kAwayX, kAwayY, false);
        Step();
        room.Render();
        bool told = false;
        for (GeInt32 n = 0; n < queue->GetCount(); ++n)
        {
            told = told || queue->GetAt(n) == room.GetPreview()->GetNotice();
        }
        queue->Clear();
        EXPECT_TRUE(told) << "the room did not say the map cannot be read";

        // The map guard has long passed: the first held step flips the map.
        for (int step = 0; step < 10; ++step)
        {
            Pointer(kNextMapX, kMapButtonsY, true);
            Step();
        }
        Pointer(kAwayX, kAwayY, false);
        Step();
        ASSERT_EQ(room.GetPreview()->GetSize(), 7);
        room.Render();
        for (GeInt32 n = 0; n < queue->GetCount(); ++n)
        {
            EXPECT_NE(queue->GetAt(n), room.GetPreview()->GetNotice()) << "told over a map that plays";
        }
        queue->Clear();
        EXPECT_EQ(ColourOf(room.GetButton(CRoomScene::BUTTON_START)), kWhite);
        Pointer(kStartX, kStartY, true);
        Step();
        EXPECT_EQ(Posted(), std::vector<int>{SCENE_LOADING});
        Leave();
        WriteText("Data/Map01.Dat", kRoomMap1);
    }
}

// The exit button hits strictly within 66; it never latches, so it never
// plays sound 15, however long it is held.
TEST_F(RoomSceneTest, TheExitButtonHitsWithinItsRadiusAndNeverLatches)
{
    CRoomExitButton exit;
    exit.Init();
    exit.CreateInterfaceSprite("Fruit/Normal.png");
    exit.SetPosition(-230.0f, -200.0f, 400.0f);
    const struct
    {
        GeReal dx;
        GeReal dy;
        bool hit;
    } cases[] = {{0, 0, true}, {65, 0, true}, {0, -65, true}, {66, 0, false}, {0, 66, false}, {40, 53, false},
                 {39, 53, true}};
    for (const auto &c : cases)
    {
        Pointer(-230.0f + c.dx, -200.0f + c.dy, true);
        EXPECT_EQ(exit.IsClicked(), c.hit) << c.dx << "," << c.dy;
        EXPECT_EQ(exit.IsHovered(), c.hit);
    }
    StopSounds();
    Pointer(-230.0f, -200.0f, true);
    for (int test = 0; test < 200; ++test)
    {
        EXPECT_TRUE(exit.IsClicked());
    }
    EXPECT_FALSE(Playing(15));
    exit.Destroy();
}

// The bob adds 9.5 down to -10 and then 10 (back where it started after 41
// steps); the sway adds 1.5 cos(sway), the sway growing by 3 degrees a step
// and turned to radians with 3.14. The caption rides 80 above; the picture
// shows the hover fruit while hovered.
TEST_F(RoomSceneTest, TheExitButtonFloatsAndShowsItsHoverPicture)
{
    CRoomExitButton exit;
    exit.Init();
    exit.CreateInterfaceSprite("Fruit/Normal.png");
    exit.SetPosition(-230.0f, -200.0f, 400.0f);
    GeReal x = -230.0f;
    GeReal y = -200.0f;
    GeReal bob = 10.0f;
    GeReal sway = 0.0f;
    for (int step = 1; step <= 82; ++step)
    {
        exit.Update();
        const GeV3d help = PositionOf(exit.GetHelp());
        EXPECT_EQ(help.x, x) << step;
        EXPECT_EQ(help.y, y + 80.0f) << step;
        bob -= 0.5f;
        if (bob < -10.0f)
        {
            bob = 10.0f;
        }
        y += bob;
        sway += 3.0f;
        x = (GeReal)(x + 1.5 * std::cos(sway * 3.14 / 180.0));
        const GeV3d at = PositionOf(&exit);
        ASSERT_EQ(at.y, y) << step;
        ASSERT_EQ(at.x, x) << step;
        if (step == 41 || step == 82)
        {
            EXPECT_EQ(at.y, -200.0f) << step;
        }
    }
    GpMaterial *material = GpGeometryGetMaterial(exit.GetGeometry(), 0);
    EXPECT_EQ(GpMaterialGetTexture(material), textures->FindOrLoad("Fruit/Normal.png", nullptr));
    const GeV3d at = PositionOf(&exit);
    Pointer(at.x, at.y, false);
    EXPECT_FALSE(exit.IsClicked());
    exit.Update();
    EXPECT_EQ(GpMaterialGetTexture(material), textures->FindOrLoad("Fruit/Terminate.png", nullptr));
    exit.Destroy();
}

TEST_F(RoomSceneTest, TheExitButtonReturnsToTheTitle)
{
    Enter();
    StopSounds();
    for (int step = 0; step < 60; ++step)
    {
        const GeV3d at = PositionOf(room.GetExit());
        Pointer(at.x, at.y, true);
        Step();
        ASSERT_EQ(Posted(), std::vector<int>{SCENE_TITLE}) << step;
    }
    EXPECT_TRUE(Playing(16));
    EXPECT_FALSE(Playing(15));
}

TEST_F(RoomSceneTest, EscapeQuitsTheProgram)
{
    Enter();
    room.OnKey(KEY_RELEASED, 1);
    room.OnKey(KEY_PRESSED, 0x39);
    EXPECT_FALSE(QuitPosted());
    room.OnKey(KEY_PRESSED, 1);
    EXPECT_TRUE(QuitPosted());
    room.OnMouse(0, 0, 0, 0x80);
    Step();
    EXPECT_TRUE(Posted().empty());
}

// A second visit starts from map 1 with slot 0 alone, and its first 40
// steps latch no click.
TEST_F(RoomSceneTest, EveryVisitStartsAfresh)
{
    Enter();
    StepsClicking(kSlot3X, kSlot3Y, 41, {41});
    StepsClicking(kNextMapX, kMapButtonsY, 20, {20});
    ASSERT_TRUE(room.GetSlot(3)->IsTaken());
    ASSERT_EQ(room.GetPreview()->GetMap(), 2);
    Leave();

    Enter();
    EXPECT_EQ(room.GetPreview()->GetMap(), 1);
    EXPECT_EQ(room.GetPreview()->GetSize(), 5);
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_FALSE(room.GetSlot(i)->IsTaken()) << i;
    }
    StepsClicking(kSlot3X, kSlot3Y, 40, {40});
    EXPECT_FALSE(room.GetSlot(3)->IsTaken());
    Step();
    EXPECT_EQ(info->GetPlayerCount(), 1);
    EXPECT_EQ(info->GetMap(), 1);
}

TEST_F(RoomSceneTest, TheGeneratorStartsFromThePlaySettingsSeedOrElseTheTime)
{
    info->SetRoomSeed(4321);
    Enter();
    const int pinned = rand();
    EXPECT_EQ(pinned, FirstDraw(4321));
    Leave();
    info->ClearRoomSeed();
    const unsigned int before = (unsigned int)std::time(nullptr);
    Enter();
    const int draw = rand();
    const unsigned int after = (unsigned int)std::time(nullptr);
    bool fromTime = false;
    for (unsigned int t = before; t <= after; ++t)
    {
        fromTime = fromTime || draw == FirstDraw(t);
    }
    EXPECT_TRUE(fromTime);
}

namespace
{
class RoomNetTest : public RoomSceneTest
{
protected:
    void SetUp() override
    {
        RoomSceneTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        info->SetPlayMode(0);
        ConnectClient(peer, &net);
    }
    void TearDown() override
    {
        Leave();
        if (net)
        {
            net->Shutdown();
            delete net;
        }
        WinsockTestReset();
        RoomSceneTest::TearDown();
    }
    // The messages enter the queue as one receive would put them.
    void Inject(const std::vector<std::vector<uint8_t>> &messages) { InjectReceived(net, messages); }
    std::vector<bool> Taken() const
    {
        std::vector<bool> taken;
        for (int i = 0; i < 4; ++i)
            taken.push_back(room.GetSlot(i)->IsTaken());
        return taken;
    }

    CNetClient *net = nullptr;
    LoopbackPeer peer;
};
} // namespace

// 101 sets the map, the own index, the slots up to it and the starting value; the
// player count follows in the next step, since messages come after the
// buttons.
TEST_F(RoomNetTest, TheWelcomeSetsTheSlotsTheMapTheIndexAndTheSeed)
{
    Enter();
    Inject({Frame(SC_WELCOME, Fields({2, 2, 777}))});
    Step();
    EXPECT_EQ(Taken(), (std::vector<bool>{true, true, true, false}));
    const int draw = rand();
    EXPECT_EQ(draw, FirstDraw(777));
    EXPECT_EQ(info->GetOwnIndex(), 2);
    EXPECT_EQ(info->GetMap(), 2);
    EXPECT_EQ(room.GetPreview()->GetSize(), 7);
    EXPECT_EQ(info->GetPlayerCount(), 1);
    Step();
    EXPECT_EQ(info->GetPlayerCount(), 3);
    Inject({Frame(SC_JOINED, Fields({3}))});
    Step(2);
    EXPECT_EQ(Taken(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(info->GetPlayerCount(), 4);
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
}

// A player other than the host follows the host's map and has no buttons:
// they show grey, as the screen shows what cannot be used, and a held Start
// sends nothing; the player's own place shows green; the server's start
// leads to the loading screen.
TEST_F(RoomNetTest, APlayerOtherThanTheHostFollowsTheServer)
{
    Enter();
    Inject({Frame(SC_WELCOME, Fields({1, 1, 5}))});
    Step();
    Step();
    for (int i = 0; i < CRoomScene::BUTTON_COUNT; ++i)
    {
        EXPECT_EQ(ColourOf(room.GetButton(i)), kGrey) << "button " << i;
    }
    EXPECT_EQ(ColourOf(room.GetSlot(0)), kWhite);
    EXPECT_EQ(ColourOf(room.GetSlot(1)), kGreen) << "the player's own place";
    EXPECT_EQ(ColourOf(room.GetSlot(2)), kGrey);
    Inject({Frame(SC_MAP, Fields({2}))});
    Step();
    EXPECT_EQ(room.GetPreview()->GetMap(), 2);
    EXPECT_EQ(room.GetPreview()->GetSize(), 7);
    EXPECT_EQ(info->GetMap(), 2);
    for (GeReal x : {kStartX, kNextMapX})
    {
        for (int step = 0; step < 45; ++step)
        {
            Pointer(x, x == kStartX ? kStartY : kMapButtonsY, true);
            Step();
        }
    }
    EXPECT_TRUE(peer.Quiet(100));
    EXPECT_EQ(room.GetPreview()->GetMap(), 2);
    EXPECT_TRUE(Posted().empty());
    Inject({Frame(SC_START)});
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_LOADING});
}

// The host sends its map in every step the button is held (the map changes
// once every 20 steps) and 120 for Start; only the server's 121 starts.
TEST_F(RoomNetTest, TheHostSendsItsMapAndAsksToStart)
{
    Enter();
    Inject({Frame(SC_WELCOME, Fields({0, 1, 5}))});
    Step();
    for (int step = 1; step <= 20; ++step)
    {
        Pointer(kNextMapX, kMapButtonsY, true);
        Step();
    }
    std::vector<uint8_t> expected;
    for (int step = 1; step <= 20; ++step)
    {
        const auto frame = Frame(CS_MAP, Fields({step < 19 ? 1 : 2}));
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(peer.Read(expected.size()), expected);
    EXPECT_EQ(info->GetMap(), 2);
    Pointer(kStartX, kStartY, true);
    Step(2);
    EXPECT_EQ(peer.Read(8), (std::vector<uint8_t>{4, 0, 120, 0, 4, 0, 120, 0}));
    EXPECT_TRUE(Posted().empty());
    Inject({Frame(SC_START)});
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_LOADING});
}

// A start that comes before this visit's welcome belongs to no match of
// this room.
TEST_F(RoomNetTest, AStartBeforeTheWelcomeOfThisVisitIsIgnored)
{
    Enter();
    Inject({Frame(SC_START)});
    Step();
    EXPECT_TRUE(Posted().empty());
    Inject({Frame(SC_WELCOME, Fields({0, 1, 5})), Frame(SC_START)});
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_LOADING});
    Leave();
    Enter();
    Inject({Frame(SC_START)});
    Step();
    EXPECT_TRUE(Posted().empty());
}

// The match takes every player the room knows when it starts, also those
// whose welcome or join came in the start's own step.
TEST_F(RoomNetTest, TheStartCountsTheJoinsOfItsOwnStep)
{
    Enter();
    Inject({Frame(SC_WELCOME, Fields({1, 1, 5})), Frame(SC_JOINED, Fields({2})), Frame(SC_JOINED, Fields({3})),
            Frame(SC_START)});
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_LOADING});
    EXPECT_EQ(info->GetPlayerCount(), 4);
}

// Indices outside 0..3, maps other than 1 and 2 and short messages are
// dropped; other ids are given back unread.
TEST_F(RoomNetTest, BadAndUnknownMessagesChangeNothing)
{
    Enter();
    info->SetOwnIndex(0);
    Inject({Frame(SC_WELCOME, Fields({4, 1, 5})), Frame(SC_WELCOME, Fields({-1, 1, 5})),
            Frame(SC_WELCOME, Fields({1, 3, 5})), Frame(SC_WELCOME, Fields({1, 0, 5})),
            Frame(SC_WELCOME), Frame(SC_JOINED, Fields({4})), Frame(SC_JOINED, Fields({-7})),
            Frame(SC_MAP, Fields({0})), Frame(SC_MAP, Fields({-2})), Frame(SC_MAP),
            Frame(SC_NEXT_TURN, Fields({0, 0})), Frame(SC_MATCH_OVER), Frame(CS_START), Frame(999, Fields({2})),
            Frame(SC_START)});
    Step(2);
    EXPECT_EQ(Taken(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(info->GetOwnIndex(), 0);
    EXPECT_EQ(info->GetMap(), 1);
    EXPECT_EQ(info->GetPlayerCount(), 1);
    EXPECT_EQ(room.GetPreview()->GetSize(), 5);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
    // The queue was read through: a good message after them counts.
    Inject({Frame(SC_JOINED, Fields({3}))});
    Step();
    EXPECT_EQ(Taken(), (std::vector<bool>{true, false, false, true}));
}

TEST_F(RoomNetTest, SinglePlayDiscardsWhatTheServerSends)
{
    info->SetPlayMode(1);
    Enter();
    Inject({Frame(SC_WELCOME, Fields({2, 2, 5})), Frame(SC_START)});
    net->PushLost();
    Step();
    EXPECT_EQ(Taken(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(room.GetPreview()->GetMap(), 1);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(net->PopReceived(), nullptr);
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
    EXPECT_EQ(TakeNetNotice(), NET_NOTICE_NONE);
}

TEST_F(RoomNetTest, ALostConnectionIsReportedAndReturnsToTheTitle)
{
    Enter();
    Inject({Frame(SC_WELCOME, Fields({0, 1, 5}))});
    net->PushLost();
    testing::internal::CaptureStderr();
    Step();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "room: the connection to the server is lost; back to the title\n");
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    EXPECT_EQ(TakeNetNotice(), NET_NOTICE_LOST) << "for the title to show";
    EXPECT_FALSE(net->GetSocket()->IsConnected());
    EXPECT_EQ(net->GetFreeCount(), CNetClient::POOL_SIZE);
}

// The server's closes and this game's own close on a stream it cannot cut,
// before and after the welcome: the title is told what is known. A close
// before the welcome may be a full room, a match being played, a stopped
// server or a program that is no game server; the game cannot tell which,
// and claims none of them.
TEST_F(RoomNetTest, AClosedConnectionIsToldForWhatIsKnownOfIt)
{
    const std::string unreadable = "PiloTumbo: the server sent a message length of 37154; the connection is closed\n"
                                   "room: the server sent what this game cannot read; back to the title\n";
    const struct
    {
        bool welcomed;
        bool damaged; // a frame whose length no message has, or else a close
        NetNotice notice;
        std::string said;
    } cases[] = {
        {false, false, NET_NOTICE_CLOSED_EARLY,
         "room: the server closed the connection before letting this game in; back to the title\n"},
        {false, true, NET_NOTICE_UNREADABLE, unreadable},
        {true, true, NET_NOTICE_UNREADABLE, unreadable},
        {true, false, NET_NOTICE_LOST, "room: the connection to the server is lost; back to the title\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.said);
        if (!net->GetSocket()->IsConnected())
        {
            ASSERT_TRUE(net->GetSocket()->Connect("127.0.0.1", peer.Port()));
            ASSERT_TRUE(peer.Accept());
            ASSERT_EQ(peer.Read(4), Frame(CS_HELLO));
        }
        Enter();
        // The receive thread tells the damaged frame as soon as it comes.
        testing::internal::CaptureStderr();
        if (c.welcomed)
        {
            peer.Write(Frame(SC_WELCOME, Fields({1, 1, 5})));
        }
        if (c.damaged)
        {
            peer.Write({0x22, 0x91, 0x65, 0x00});
        }
        else
        {
            peer.CloseClient();
        }
        std::vector<int> posted;
        for (int i = 0; i < 300 && posted.empty(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Step();
            posted = Posted();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(posted, std::vector<int>{SCENE_TITLE});
        EXPECT_EQ(TakeNetNotice(), c.notice) << "for the title to show";
        EXPECT_FALSE(net->GetSocket()->IsConnected());
        Leave();
    }
}

// A server that takes the connection and the greeting but never answers
// (the peer here): once the wait for the welcome is over, the room leaves
// the server for the title, which says no server answered, and the terminal
// says why. Every visit waits afresh.
TEST_F(RoomNetTest, AServerThatNeverWelcomesSendsThePlayerBackToTheTitle)
{
    Enter();
    Step(kWelcomeWaitSteps - 1);
    Leave();
    Enter();
    Step(kWelcomeWaitSteps - 1);
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(net->GetSocket()->IsConnected());
    testing::internal::CaptureStderr();
    Step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "room: the server took the connection but sent no welcome within 5 seconds; back to the title\n");
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    EXPECT_EQ(TakeNetNotice(), NET_NOTICE_NO_SERVER) << "for the title to show";
    EXPECT_TRUE(peer.ClientClosed());
    Step(kWelcomeWaitSteps);
    EXPECT_TRUE(Posted().empty()) << "left once";
}

// The wait is five seconds of the clock, however many update steps a
// loaded machine fits into them.
TEST_F(RoomNetTest, TheWaitForTheWelcomeIsFiveSecondsOfTheClock)
{
    Enter();
    for (int step = 0; step < 2 * kWelcomeWaitSteps; ++step)
    {
        static_cast<CScene &>(room).Update();
    }
    EXPECT_TRUE(Posted().empty()) << "left while the clock stood";
    Win32TestAdvanceClock(4999000000LL);
    static_cast<CScene &>(room).Update();
    EXPECT_TRUE(Posted().empty()) << "left before the fifth second";
    Win32TestAdvanceClock(1000000LL);
    testing::internal::CaptureStderr();
    static_cast<CScene &>(room).Update();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "room: the server took the connection but sent no welcome within 5 seconds; back to the title\n");
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
}

// Until the welcome says who hosts, the room shows the wait as the other
// players see the room: the buttons greyed, no place green, and a held
// Start sends nothing. The welcome of the host lights them.
TEST_F(RoomNetTest, UntilTheWelcomeTheButtonsAreGreyAndNoPlaceIsOwn)
{
    Enter();
    for (int step = 0; step < 45; ++step)
    {
        Pointer(kStartX, kStartY, true);
        Step();
    }
    Pointer(kAwayX, kAwayY, false);
    Step();
    for (int i = 0; i < CRoomScene::BUTTON_COUNT; ++i)
    {
        EXPECT_EQ(ColourOf(room.GetButton(i)), kGrey) << "button " << i;
    }
    EXPECT_EQ(ColourOf(room.GetSlot(0)), kWhite);
    EXPECT_TRUE(peer.Quiet(100)) << "Start asked the server before the welcome";
    Inject({Frame(SC_WELCOME, Fields({0, 1, 5}))});
    Step(2);
    for (int i = 0; i < CRoomScene::BUTTON_COUNT; ++i)
    {
        EXPECT_EQ(ColourOf(room.GetButton(i)), kWhite) << "button " << i;
    }
    EXPECT_EQ(ColourOf(room.GetSlot(0)), kGreen) << "the host's own place";
}

// A map this game refuses in network play: the host's Start stays grey and
// asks nothing; another player, whom the server's start would put in a
// match it cannot play, leaves for the title, which says why.
TEST_F(RoomNetTest, AMapThisGameRefusesStartsNoMatchHere)
{
    WriteText("Data/Map02.Dat", "9");
    Enter();
    Inject({Frame(SC_WELCOME, Fields({0, 2, 5}))});
    for (int step = 0; step < 45; ++step)
    {
        Pointer(kStartX, kStartY, true);
        Step();
    }
    EXPECT_EQ(room.GetPreview()->GetSize(), 0);
    EXPECT_EQ(ColourOf(room.GetButton(CRoomScene::BUTTON_START)), kGrey);
    EXPECT_TRUE(peer.Quiet(100)) << "the host asked to start on a map it refuses";
    Leave();

    Enter();
    testing::internal::CaptureStderr();
    Inject({Frame(SC_WELCOME, Fields({1, 2, 5})), Frame(SC_MAP, Fields({2}))});
    Step();
    Inject({Frame(SC_MAP, Fields({2})), Frame(SC_MAP, Fields({2}))});
    Step();
    Inject({Frame(SC_START)});
    Step();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    EXPECT_EQ(TakeNetNotice(), NET_NOTICE_NO_MAP) << "for the title to show";
    EXPECT_TRUE(peer.ClientClosed());
    // The refusal once however often the host sends its map, and the leave.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("room: the match starts on map 2, which this game cannot read; back to the title\n"),
              std::string::npos)
        << said;
    WriteText("Data/Map02.Dat", kRoomMap2);
}

// A map this game cannot read is told over the preview as it concerns the
// player: the host cannot start on it, while a guest's host, whose own copy
// may read, can start the match without the guest. Before the welcome says
// who hosts, nobody is told that a match may start.
TEST_F(RoomNetTest, ARefusedMapIsToldAsItConcernsTheHostOrAGuest)
{
    WriteText("Data/Map01.Dat", "9");
    const struct
    {
        bool welcomed;
        GeInt32 own;
        const char *picture;
    } cases[] = {{false, 0, "Room/NoMap.png"},
                 {true, 0, "Room/NoMap.png"},
                 {true, 1, "Room/NoMapGuest.png"},
                 {true, 3, "Room/NoMapGuest.png"}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.own);
        testing::internal::CaptureStderr();
        Enter();
        if (c.welcomed)
        {
            Inject({Frame(SC_WELCOME, Fields({c.own, 1, 5}))});
        }
        Step();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(room.GetPreview()->GetSize(), 0);
        room.Render();
        std::vector<std::string> shown;
        for (GeInt32 n = 0; n < queue->GetCount(); ++n)
        {
            const std::string picture = ShownPicture(queue->GetAt(n));
            if (picture.rfind("Room/NoMap", 0) == 0)
                shown.push_back(picture);
        }
        queue->Clear();
        EXPECT_EQ(shown, std::vector<std::string>{c.picture});
        Leave();
    }
    WriteText("Data/Map01.Dat", kRoomMap1);
}

// A run whose clock is faster than its server sets a longer wait in the
// play settings; the terminal tells the wait in seconds.
TEST_F(RoomNetTest, ThePlaySettingsMaySetTheWait)
{
    info->SetWelcomeWaitMs(500);
    Enter();
    Step(29);
    EXPECT_TRUE(Posted().empty());
    testing::internal::CaptureStderr();
    Step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "room: the server took the connection but sent no welcome within 0.5 seconds; back to the title\n");
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
}

// A welcome that comes in time, even in the wait's last step, keeps the
// player in the room however long the host takes; single play waits for no
// server.
TEST_F(RoomNetTest, AWelcomeInTimeOrSinglePlayNeverEndsTheWait)
{
    struct Case
    {
        int playMode;
        int welcomeStep; // 0: none comes
    } cases[] = {{CGameInfo::PLAY_NETWORK, 1},
                 {CGameInfo::PLAY_NETWORK, kWelcomeWaitSteps},
                 {CGameInfo::PLAY_SINGLE, 0}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.welcomeStep);
        info->SetPlayMode(c.playMode);
        Enter();
        if (c.welcomeStep > 0)
        {
            Step(c.welcomeStep - 1);
            Inject({Frame(SC_WELCOME, Fields({0, 1, 5}))});
        }
        Step(2 * kWelcomeWaitSteps);
        EXPECT_TRUE(Posted().empty());
        EXPECT_EQ(TakeNetNotice(), NET_NOTICE_NONE);
        EXPECT_TRUE(net->GetSocket()->IsConnected());
        Leave();
    }
}

TEST_F(RoomNetTest, TheExitButtonLeavesTheServer)
{
    Enter();
    const GeV3d at = PositionOf(room.GetExit());
    Pointer(at.x, at.y, true);
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    EXPECT_TRUE(peer.ClientClosed());
    EXPECT_FALSE(net->GetSocket()->IsConnected());
}

// Network play whose connect failed: no message comes, Start sends into no
// connection and nothing happens; within the wait for the welcome only the
// exit button leads away.
TEST_F(RoomSceneTest, NetworkPlayWithoutAServerWaitsUntilTheExit)
{
    WinsockTestReset();
    CNetClient net;
    net.Init();
    info->SetPlayMode(0);
    Enter();
    for (int step = 0; step < 45; ++step)
    {
        Pointer(kStartX, kStartY, true);
        Step();
    }
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(info->GetPlayerCount(), 1);
    const GeV3d at = PositionOf(room.GetExit());
    Pointer(at.x, at.y, true);
    Step();
    EXPECT_EQ(Posted(), std::vector<int>{SCENE_TITLE});
    Leave();
    net.Shutdown();
    WinsockTestReset();
}
