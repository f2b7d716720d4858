// wholeprogram_test.cpp - the whole program played by a script in the
// generated data: headless twice (the same frames each time) and in a real
// window on the virtual display, and shut down cleanly by its own menu or by
// closing the window.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/win32/window.h"
#include "app/csystem.h"
#include "assetsets.h"
#include "base/cgameinfo.h"
#include "base/cscene.h"
#include "base/cthread.h"
#include "cleanrun.h"
#include "gamefixture.h"
#include "match/cgamescene.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/cnetthreads.h"
#include "platform/testing.h"
#include "program/programdriver.h"
#include "tool/fsyst/gtfsmgr.h"

namespace
{
// References are a fifth of the screen's size.
const unsigned kShrink = 5;

// The pictures the script keeps, each with its reference.
// The title's first frame shows the game's name across the tree's trunk.
const char *const kCompared[] = {"logo", "title_start", "title", "room", "match", "score"};
// The starting value the room gives the game's generator in place of the time.
const unsigned kRoomSeed = 20061;
const int kEsc = 0x01;

// Client pixels over interface points: (x, y) lies under (400 - x, 300 - y).
struct Spot
{
    int x, y;
};
Spot Over(int x, int y)
{
    return {400 - x, 300 - y};
}
const Spot kSingle = Over(220, -30); // the title's buttons at rest
const Spot kNetPlay = Over(130, 110);
const Spot kCredit = Over(-170, 180);
const Spot kExit = Over(-220, 40);
const Spot kSlot3 = Over(90, -150); // the room's fourth slot
const Spot kStart = Over(-240, 210);
const Spot kCreditSpot = Over(-340, -230); // the credits' way back
const Spot kNothing = Over(0, -260);       // over no button of any screen
const Spot kAim = {400, 250};
const Spot kDrag = {400, 370}; // 120 pixels straight down: power 60, yaw 0

ProgramAction To(Spot spot)
{
    return MouseTo(spot.x, spot.y);
}
ProgramAction Press()
{
    return MouseButton(0, true);
}
ProgramAction Release()
{
    return MouseButton(0, false);
}

CGameScene *Match()
{
    return CSingleton<CGameScene>::GetInstance();
}

// A throw of the player whose turn it is: press, drag down, let go once the
// elevation has swung to 30 degrees (a low throw).
void AddThrow(std::vector<ProgramStep> *script, int turn)
{
    script->push_back({SCENE_MATCH, 1, {To(kAim), Press()}, [turn] {
                           return Match()->GetMatchState() == MATCH_MOVE && Match()->GetTurn() == turn;
                       }});
    script->push_back({SCENE_MATCH, 1, {To(kDrag)}, [] { return Match()->GetMatchState() == MATCH_AIM; }});
    script->push_back({SCENE_MATCH, 1, {Release()}, [] { return Match()->GetElevation() >= 30.0f; }});
}

// What the script notes on its way.
struct Watch
{
    size_t networkThreads = 0; // while the logo shows
    int players = 0;           // in the match
    int endedBy = -1;          // the shot result that ended the match
    float worldTime = 0.0f;
};

// Logo, opening, title, Single, the room with two players, loading, a match
// of three throws that the match clock ends, score, Esc, credits, title,
// Exit.
std::vector<ProgramStep> WholeScript(Watch *watch)
{
    std::vector<ProgramStep> script = {
        {SCENE_LOGO, 1, {}, [watch] {
             watch->networkThreads = CThreadManager::GetInstance()->GetCount();
             return true;
         }},
        {SCENE_LOGO, 150, {Capture("logo")}},
        {SCENE_TITLE, 1, {Capture("title_start")}},
        {SCENE_TITLE, 300, {Capture("title")}}, // the slide ends at step 300
        {SCENE_TITLE, 302, {To(kSingle)}},
        {SCENE_TITLE, 304, {Press()}},
        {SCENE_ROOM, 1, {Release(), To(kSlot3)}},
        {SCENE_ROOM, 45, {Press()}}, // past the slots' guard of 40 steps
        {SCENE_ROOM, 47, {Release(), To(kNothing)}},
        {SCENE_ROOM, 60, {Capture("room")}},
        {SCENE_ROOM, 62, {To(kStart)}},
        {SCENE_ROOM, 64, {Press()}},
        {SCENE_LOADING, 1, {Release()}},
        {SCENE_LOADING, 10, {Capture("match")}}, // loading ends at step 10
    };
    for (int turn : {0, 1, 0})
    {
        AddThrow(&script, turn);
    }
    std::vector<ProgramStep> rest = {
        {SCENE_MATCH, 1, {}, [watch] {
             watch->players = CSingleton<CGameInfo>::GetInstance()->GetPlayerCount();
             watch->endedBy = Match()->GetShotResult();
             watch->worldTime = Match()->GetWorldTime();
             return Match()->GetMatchState() == MATCH_GAME_OVER;
         }},
        {SCENE_SCORE, 30, {Capture("score")}},
        {SCENE_SCORE, 40, {Key(kEsc, true)}},
        {SCENE_SCORE, 41, {Key(kEsc, false)}},
        {SCENE_TITLE, 300, {To(kCredit)}},
        {SCENE_TITLE, 302, {Press()}},
        {SCENE_CREDIT, 1, {Release()}},
        {SCENE_CREDIT, 20, {To(kCreditSpot)}},
        {SCENE_CREDIT, 22, {Press()}},
        {SCENE_TITLE, 1, {Release()}},
        {SCENE_TITLE, 300, {To(kExit)}},
        {SCENE_TITLE, 302, {Press()}},
    };
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

const std::vector<int> kScenes = {SCENE_LOGO,  SCENE_OPENING, SCENE_TITLE, SCENE_ROOM,   SCENE_LOADING,
                                  SCENE_MATCH, SCENE_SCORE,   SCENE_TITLE, SCENE_CREDIT, SCENE_TITLE};

class WholeProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatformHooks();
    }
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
        ProgramOptions options;
        options.roomSeed = kRoomSeed;
        ProgramRun run = RunProgram(script, options);
        GtFSManagerClose(); // the engine system leaves it open
        CloseWindowAndDrain(run.window);
        return run;
    }

    // From here on windows are made on the display.
    void UseDisplay()
    {
        const char *headless = getenv("PILOTUMBO_HEADLESS");
        display = headless ? headless : "";
        unsetenv("PILOTUMBO_HEADLESS");
        onDisplay = true;
    }

    std::string display; // PILOTUMBO_HEADLESS as it was
    bool onDisplay = false;
};

void ExpectSameFrames(const ProgramRun &run, const ProgramRun &other)
{
    EXPECT_EQ(run.scenes, other.scenes);
    ASSERT_EQ(run.frames.size(), other.frames.size());
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
        EXPECT_EQ(run.frames[i].name, other.frames[i].name);
        EXPECT_EQ(run.frames[i].scene, other.frames[i].scene);
        EXPECT_EQ(run.frames[i].step, other.frames[i].step);
        Difference difference = compareFrames(run.frames[i].frame, other.frames[i].frame);
        EXPECT_EQ(difference.largest, 0) << run.frames[i].name << ": mean difference " << difference.mean;
        if (difference.largest)
        {
            writePng(run.frames[i].name + ".one.png", run.frames[i].frame);
            writePng(run.frames[i].name + ".other.png", other.frames[i].frame);
        }
    }
}

TEST_F(WholeProgramTest, PlaysThroughEveryScreenHeadlessWithTheSameFramesTwice)
{
    Watch watch;
    std::vector<ProgramStep> script = WholeScript(&watch);
    ProgramRun first = Play(script);
    ExpectCleanRun(first, script.size());
    EXPECT_EQ(first.scenes, kScenes);
    EXPECT_EQ(watch.networkThreads, 2u);
    EXPECT_EQ(watch.players, 2);
    EXPECT_EQ(watch.endedBy, SHOT_WORLD_TIME_OVER);
    EXPECT_GE(watch.worldTime, 3600.0f);
    // Ten minutes of match and more, and a frame drawn only where one is kept.
    EXPECT_GT(first.updateSteps, 36000);
    EXPECT_EQ(first.drawnFrames, (long)first.frames.size());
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

// A file of the generated set holds another text until destroyed (the
// program tests run alone, so no other test reads it meanwhile).
class DataFileText
{
public:
    DataFileText(const std::string &relative, const std::string &text) : path(AssetSet("a") + "/" + relative)
    {
        std::vector<unsigned char> bytes = FileBytes(path);
        before.assign(bytes.begin(), bytes.end());
        Write(text);
    }
    ~DataFileText() { Write(before); }

private:
    void Write(const std::string &text) const
    {
        if (FILE *file = fopen(path.c_str(), "wb"))
        {
            fwrite(text.data(), 1, text.size(), file);
            fclose(file);
        }
    }
    std::string path;
    std::string before;
};

// NetPlay with nothing listening at the file's address: the title stays and
// says below the tree that no server answered and where the address comes
// from; the room never opens.
TEST_F(WholeProgramTest, NetPlayWithNoServerStaysOnTheTitleAndSaysSo)
{
    DataFileText address("Data/IPAddress.txt", "127.0.0.34\n");
    const std::vector<ProgramStep> script = {
        {SCENE_TITLE, 300, {To(kNetPlay)}},
        {SCENE_TITLE, 302, {Press()}},
        // The connect begun at step 303 is refused; the next step tells it.
        {SCENE_TITLE, 303, {}, [] {
             const CClientSocket *socket = CSingleton<CNetClient>::GetInstance()->GetSocket();
             while (socket->GetConnectThread() &&
                    socket->GetConnectThread()->GetOutcome() == CConnectThread::CONNECT_WAITING)
             {
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             return true;
         }},
        {SCENE_TITLE, 304, {Release(), To(kNothing)}},
        {SCENE_TITLE, 320, {Capture("title_no_server")}},
        {SCENE_TITLE, 322, {To(kExit)}},
        {SCENE_TITLE, 324, {Press()}},
    };
    ProgramRun run = Play(script);
    ExpectCleanRun(run, script.size());
    EXPECT_EQ(run.scenes, (std::vector<int>{SCENE_LOGO, SCENE_OPENING, SCENE_TITLE}));
    const CapturedFrame *frame = run.Find("title_no_server");
    ASSERT_NE(frame, nullptr);
    expectMatchesReference(shrinkFrame(frame->frame, kShrink), "program_title_no_server");
    // Played again in this process, after the first run has drawn the
    // game's own random numbers on: NetPlay's falling leaves, drawn from
    // them, fall alike.
    ProgramRun again = Play(script);
    ExpectCleanRun(again, script.size());
    ExpectSameFrames(again, run);
}

// Map 1 cut short: the room says over its empty preview that the map
// cannot be read, the terminal names the file once, and Start leads to no
// match.
TEST_F(WholeProgramTest, ARefusedMapIsToldInTheRoomAndStartsNoMatch)
{
    DataFileText map("Data/Map01.Dat", "5\n0 1 2 3 4\n1 0");
    const std::vector<ProgramStep> script = {
        {SCENE_TITLE, 302, {To(kSingle)}},
        {SCENE_TITLE, 304, {Press()}},
        {SCENE_ROOM, 1, {Release(), To(kNothing)}},
        {SCENE_ROOM, 20, {Capture("room_no_map")}},
        {SCENE_ROOM, 22, {To(kStart)}},
        {SCENE_ROOM, 24, {Press()}},
        {SCENE_ROOM, 90, {Release()}},
        {SCENE_ROOM, 92, {Key(kEsc, true)}},
        {SCENE_ROOM, 93, {Key(kEsc, false)}},
    };
    testing::internal::CaptureStderr();
    ProgramRun run = Play(script);
    const std::string said = testing::internal::GetCapturedStderr();
    ExpectCleanRun(run, script.size());
    EXPECT_EQ(run.scenes, (std::vector<int>{SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM}));
    size_t told = 0;
    for (size_t at = said.find("Map01.Dat"); at != std::string::npos; at = said.find("Map01.Dat", at + 1))
    {
        ++told;
    }
    EXPECT_EQ(told, 1u) << said;
    const CapturedFrame *frame = run.Find("room_no_map");
    ASSERT_NE(frame, nullptr);
    expectMatchesReference(shrinkFrame(frame->frame, kShrink), "program_room_no_map");
}

// A server that takes the connection and closes it before any welcome (its
// room is full, a match is being played, a flood of connections, a server
// stopped after the connect, a program that is no game server): the room
// returns to the title, which says that the server closed the connection
// before letting this game in. One that sends a stream this game cannot cut
// is closed by the game, and the title says that the server sent what it
// cannot read.
TEST_F(WholeProgramTest, NetPlayThatTheServerEndsUnwelcomedSaysWhatIsKnownOfIt)
{
    const char *const address = "127.0.0.35";
    DataFileText file("Data/IPAddress.txt", std::string(address) + "\n");
    const struct
    {
        std::vector<uint8_t> sent; // before the close; nothing: a close at once
        const char *picture;
    } cases[] = {{{}, "title_closed_early"}, {{0x22, 0x91, 0x65, 0x00}, "title_unreadable"}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.picture);
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(30000);
        inet_pton(AF_INET, address, &at.sin_addr);
        ASSERT_EQ(bind(listener, (sockaddr *)&at, sizeof(at)), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        std::atomic<bool> closed(false);
        std::thread server([&] {
            const int connection = accept(listener, nullptr, nullptr);
            if (connection >= 0 && !c.sent.empty())
            {
                send(connection, c.sent.data(), c.sent.size(), MSG_NOSIGNAL);
                // The game closes on what it cannot read.
                char byte;
                while (recv(connection, &byte, 1, 0) > 0)
                {
                }
            }
            close(connection);
            closed = true;
        });
        const std::vector<ProgramStep> script = {
            {SCENE_TITLE, 300, {To(kNetPlay)}},
            {SCENE_TITLE, 302, {Press()}},
            {SCENE_TITLE, 304, {Release(), To(kNothing)}},
            // The room's first step comes once the close has reached its queue.
            {SCENE_ROOM, 0, {}, [&] {
                 while (!closed)
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                 return true;
             }},
            {SCENE_TITLE, 320, {Capture(c.picture)}},
            {SCENE_TITLE, 322, {To(kExit)}},
            {SCENE_TITLE, 324, {Press()}},
        };
        ProgramRun run = Play(script);
        if (!closed)
            shutdown(listener, SHUT_RDWR); // the room never connected: the accept is called off
        server.join();
        close(listener);
        ExpectCleanRun(run, script.size());
        EXPECT_EQ(run.scenes, (std::vector<int>{SCENE_LOGO, SCENE_OPENING, SCENE_TITLE, SCENE_ROOM, SCENE_TITLE}));
        const CapturedFrame *frame = run.Find(c.picture);
        ASSERT_NE(frame, nullptr);
        expectMatchesReference(shrinkFrame(frame->frame, kShrink), std::string("program_") + c.picture);
    }
}

// The script played in a real window, which the user closes on the last
// title instead of choosing Exit, then headless for its frames.
TEST_F(WholeProgramTest, InAWindowOnTheDisplayShowsTheHeadlessFramesAndClosingItEndsTheProgram)
{
    Watch watch;
    std::vector<ProgramStep> script = WholeScript(&watch);
    script.back().actions = {CloseGameWindow()};
    const char *x11 = getenv("DISPLAY");
    if (!(x11 && *x11))
    {
        GTEST_SKIP() << "no display (test.sh runs the tests under xvfb-run)";
    }
    ProgramRun headless = Play(script);
    ExpectCleanRun(headless, script.size());
    UseDisplay();
    // Looked at on the last title, while the window is up.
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
