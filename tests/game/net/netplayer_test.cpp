// netplayer_test.cpp - network play by separate processes, one per computer
// (the game is built on singletons). This test program, started again with
// PILOTUMBO_NET_CLIENT set, is one client: the whole program on the test
// clock, a scripted player choosing NetPlay on the title, Start in the room
// once everyone is there (as the host), and playing its turns in the match,
// with a board line written at every turn end. The tests start the test
// server and four such clients and compare their lines.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/csystem.h"
#include "assetsets.h"
#include "base/cgameinfo.h"
#include "base/cscene.h"
#include "boarddigest.h"
#include "gamefixture.h"
#include "match/cgamescene.h"
#include "matchbot.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "netrun.h"
#include "platform/testing.h"
#include "program/programdriver.h"

namespace
{
// Client pixels of the title's NetPlay button at rest and the room's Start.
const int kNetPlayX = 270, kNetPlayY = 190;
const int kStartX = 640, kStartY = 90;
const int kEscape = 1;

// One client's part: the bot's input goes in through the platform's test
// hooks as presses and releases of what it holds.
class NetPlayer
{
public:
    NetPlayer(uint32_t seed, int players, bool serverKilled)
        : m_seed(seed), m_players(players), m_serverKilled(serverKilled)
    {
        m_held.cursorX = -1; // the first input places the cursor
        const char *marks = getenv("PILOTUMBO_NET_MARKS");
        m_marks = marks ? marks : "";
    }

    std::vector<ProgramStep> Script()
    {
        if (getenv("PILOTUMBO_NET_LEAVER") != nullptr)
        {
            return LeaverScript();
        }
        std::vector<ProgramStep> script = {
            // One step's click: the title connects once.
            {SCENE_TITLE, 310, {MouseTo(kNetPlayX, kNetPlayY)}},
            {SCENE_TITLE, 311, {MouseButton(0, true)}},
            {SCENE_TITLE, 312, {MouseButton(0, false), MouseTo(kStartX, kStartY)}},
            // The host starts once everyone has joined; the others' click
            // does nothing. Looked at from the room's first step on: the
            // server's start may come in the step of the welcome.
            {SCENE_ROOM, 1, {MouseButton(0, true)}, [this] { return Everyone(); }},
            {SCENE_LOADING, 1, {MouseButton(0, false)}},
            {SCENE_MATCH, 1, {}, [this] { return Play(); }},
        };
        if (!m_serverKilled)
        {
            script.push_back({SCENE_SCORE, 30, {Key(kEscape, true)}});
        }
        script.push_back({SCENE_TITLE, 1, {Key(kEscape, false), Quit()}});
        return script;
    }

private:
    // Joins once every other client is in the room, so that it holds the
    // highest place, and leaves the room, Esc ending the program, once the
    // room counts every client: its place stays counted by the others.
    std::vector<ProgramStep> LeaverScript()
    {
        return {
            {SCENE_TITLE, 310, {MouseTo(kNetPlayX, kNetPlayY)}, [this] { return Marked("others"); }},
            {SCENE_TITLE, 311, {MouseButton(0, true)}},
            {SCENE_TITLE, 312, {MouseButton(0, false)}},
            {SCENE_ROOM, 1, {Key(kEscape, true)}, [this] { return RoomFull(); }},
        };
    }

    bool RoomFull() const { return CSingleton<CGameInfo>::GetInstance()->GetPlayerCount() == m_players; }

    bool Marked(const char *name) const { return std::ifstream(m_marks + "/" + name).good(); }

    // The host starts once its room counts every player, and with a leaver
    // once it has gone (the host tells the leaver when the others are in).
    bool Everyone()
    {
        const CGameInfo *info = CSingleton<CGameInfo>::GetInstance();
        if (info->GetOwnIndex() != 0)
        {
            return true;
        }
        if (m_marks.empty())
        {
            return RoomFull();
        }
        if (!m_othersMarked && info->GetPlayerCount() == m_players - 1)
        {
            m_othersMarked = (bool)std::ofstream(m_marks + "/others");
        }
        return RoomFull() && Marked("left");
    }

    // One match step: the turn-end line, then the input for the next step.
    // True once the game-over countdown has run out or the server is gone:
    // a match that left its game over would show as more lines.
    bool Play()
    {
        const CGameScene *scene = CSingleton<CGameScene>::GetInstance();
        if (m_watch.Ended(*scene))
        {
            std::ofstream("turns.txt", std::ios::app) << BoardDigest(*scene) << "\n";
        }
        const CNetClient *net = CSingleton<CNetClient>::GetInstance();
        const bool connected = net->GetSocket()->IsConnected();
        const bool over = scene->GetMatchState() == MATCH_GAME_OVER || !connected;
        const int own = CSingleton<CGameInfo>::GetInstance()->GetOwnIndex();
        // Each player plays by the match's number and its index, whichever
        // client joined first, so that a match plays alike in every run.
        if (!m_bot)
        {
            m_bot.reset(new MatchBot(m_seed * 4u + (uint32_t)own, getenv("PILOTUMBO_NET_NO_TIME_OUTS") == nullptr));
        }
        Hold(over ? BotInput() : m_bot->Next(*scene, own));
        return !connected || (scene->GetMatchState() == MATCH_GAME_OVER && scene->GetStateTime() < 0.0f);
    }

    void Hold(const BotInput &next)
    {
        for (int key : {m_held.walkKey, m_held.emoticonKey})
        {
            if (key && key != next.walkKey && key != next.emoticonKey)
                Win32TestInjectKey((BYTE)key, FALSE);
        }
        for (int key : {next.walkKey, next.emoticonKey})
        {
            if (key && key != m_held.walkKey && key != m_held.emoticonKey)
                Win32TestInjectKey((BYTE)key, TRUE);
        }
        if (next.cursorX != m_held.cursorX || next.cursorY != m_held.cursorY)
            Win32TestInjectMouseMove(CSingleton<CSystem>::GetInstance()->GetWindow(), next.cursorX, next.cursorY);
        if (next.leftButton != m_held.leftButton)
            Win32TestInjectMouseButton(0, next.leftButton ? TRUE : FALSE);
        m_held = next;
    }

    uint32_t m_seed;
    std::string m_marks; // the folder of the leaver's marks; empty without a leaver
    bool m_othersMarked = false;
    std::unique_ptr<MatchBot> m_bot;
    int m_players;
    bool m_serverKilled;
    TurnEndWatch m_watch;
    BotInput m_held;
};

TEST(NetPlayer, PlaysAsAClient)
{
    const char *seed = getenv("PILOTUMBO_NET_CLIENT");
    const char *players = getenv("PILOTUMBO_NET_PLAYERS");
    if (seed == nullptr || players == nullptr)
    {
        GTEST_SKIP() << "started by the four-client tests";
    }
    ResetPlatformHooks();
    // Each client's C library generator starts somewhere else: the match
    // must draw only from the server's starting value, which the room sets.
    std::srand((unsigned int)getpid());
    NetPlayer player((uint32_t)strtoul(seed, nullptr, 10), atoi(players),
                     getenv("PILOTUMBO_NET_SERVER_KILLED") != nullptr);
    const std::vector<ProgramStep> script = player.Script();
    // Waiting for the others, the test clock runs on as fast as the machine
    // allows (some 200,000 steps a second): a stalled run is stopped after
    // a minute or two of that.
    ProgramOptions options;
    options.stepLimit = 20000000;
    // In real time, 60 steps a second, as a game is played.
    options.testClock = getenv("PILOTUMBO_NET_REAL_CLOCK") == nullptr;
    // The server's welcome comes in real time: the room waits as long as
    // the run may last (its steps are 60 a second of the clock).
    options.welcomeWaitMs = (int)(options.stepLimit * 1000 / 60);
    ProgramRun run = RunProgram(script, options);
    EXPECT_EQ(run.exitCode, 0);
    std::string scenes;
    for (int scene : run.scenes)
    {
        scenes += " " + std::to_string(scene);
    }
    EXPECT_FALSE(run.stepLimitReached) << "the script stalled after line " << run.linesFired << "; scenes" << scenes;
    EXPECT_EQ(run.linesFired, script.size());
}

// The four-client runs. PILOTUMBO_NET_MATCHES (1 unless set) matches are
// played from PILOTUMBO_NET_SEED (1 unless set) on; scripts/net_soak.sh
// plays many.
class NetMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        program = self;
    }
    void TearDown() override
    {
        if (!HasFailure())
        {
            RemoveTempFolder(folder);
        }
    }

    NetMatchPlan Plan(uint32_t seed, const std::string &name)
    {
        NetMatchPlan plan;
        plan.client = {program, "--gtest_filter=NetPlayer.PlaysAsAClient"};
        plan.testServer = TESTSERVER_PROGRAM;
        plan.dataSet = AssetSet("a");
        plan.folder = folder + name + std::to_string(seed);
        plan.server.address = RunAddress();
        plan.server.seed = seed;
        plan.server.matchLength = 1.0e9f;
        plan.server.paceMs = 300;
        plan.server.matchTurns = 8;
        // The clients step on the test clock, as fast as the machine lets
        // them rather than 60 times a second: the server's limits on a turn
        // and on owed messages, made for play in real time, stay out of
        // the way of a loaded machine.
        plan.server.graceMs = 600000;
        plan.server.owedMs = 600000;
        return plan;
    }

    static std::string Outputs(const NetMatchOutcome &outcome)
    {
        std::string text;
        for (const NetClientOutcome &client : outcome.clients)
        {
            text += "\n" + client.output + " (exit " + std::to_string(client.exit) + "):";
            for (const std::string &line : ReadLines(client.output))
            {
                text += "\n  " + line;
            }
        }
        return text;
    }

    // Every client played the match to its end, each turn ending alike on
    // all of them.
    static void ExpectEveryClientEndedAlike(const NetMatchOutcome &outcome)
    {
        ASSERT_TRUE(outcome.serverStarted);
        ASSERT_FALSE(outcome.timedOut) << Outputs(outcome);
        const std::vector<std::string> &lines = outcome.clients[0].lines;
        ASSERT_FALSE(lines.empty()) << Outputs(outcome);
        EXPECT_NE(lines.back().find(" state 5 "), std::string::npos) << lines.back();
        for (const NetClientOutcome &client : outcome.clients)
        {
            EXPECT_EQ(client.exit, 0) << Outputs(outcome);
            EXPECT_EQ(client.lines, lines);
        }
    }

    std::string folder;
    std::string program;
};

int Setting(const char *name, int otherwise)
{
    const char *value = getenv(name);
    return value && *value ? atoi(value) : otherwise;
}

bool IsPrefix(const std::vector<std::string> &part, const std::vector<std::string> &whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

TEST_F(NetMatchTest, FourClientsEndEveryTurnWithTheSameBoard)
{
    const int matches = Setting("PILOTUMBO_NET_MATCHES", 1);
    const int first = Setting("PILOTUMBO_NET_SEED", 1);
    for (int seed = first; seed < first + matches; ++seed)
    {
        SCOPED_TRACE(seed);
        const NetMatchOutcome outcome = RunNetMatch(Plan((uint32_t)seed, "clean"));
        ASSERT_NO_FATAL_FAILURE(ExpectEveryClientEndedAlike(outcome));
    }
}

// Two runs of a match agree only while no turn runs out (see MatchBot).
TEST_F(NetMatchTest, MessagesEveryClientDropsLeaveTheCleanRunsBoards)
{
    NetMatchPlan plan = Plan(7, "clean");
    plan.environment = {"PILOTUMBO_NET_NO_TIME_OUTS=1"};
    const NetMatchOutcome clean = RunNetMatch(plan);
    NetMatchPlan noisy = Plan(7, "noisy");
    noisy.environment = plan.environment;
    noisy.server.noise = true;
    const NetMatchOutcome noise = RunNetMatch(noisy);
    ASSERT_FALSE(clean.timedOut || noise.timedOut) << Outputs(clean) << Outputs(noise);
    ASSERT_FALSE(clean.clients[0].lines.empty());
    for (const NetMatchOutcome *run : {&clean, &noise})
    {
        for (const NetClientOutcome &client : run->clients)
        {
            EXPECT_EQ(client.exit, 0) << Outputs(*run);
            EXPECT_EQ(client.lines, clean.clients[0].lines);
        }
    }
}

TEST_F(NetMatchTest, AClientKilledMidMatchLeavesThreeFinishingAlike)
{
    NetMatchPlan plan = Plan(3, "killed");
    plan.killClientAfter = 2;
    plan.killedClient = 1;
    const NetMatchOutcome outcome = RunNetMatch(plan);
    ASSERT_FALSE(outcome.timedOut) << Outputs(outcome);
    EXPECT_EQ(outcome.clients[1].exit, -SIGKILL);
    const std::vector<std::string> &lines = outcome.clients[0].lines;
    EXPECT_NE(lines.back().find(" state 5 "), std::string::npos) << lines.back();
    EXPECT_TRUE(IsPrefix(outcome.clients[1].lines, lines));
    for (int k : {0, 2, 3})
    {
        EXPECT_EQ(outcome.clients[k].exit, 0) << Outputs(outcome);
        EXPECT_EQ(outcome.clients[k].lines, lines);
    }
}

TEST_F(NetMatchTest, APlayerLeavingTheRoomLeavesThreeFinishingAlike)
{
    NetMatchPlan plan = Plan(9, "leaver");
    plan.leaver = 3;
    const NetMatchOutcome outcome = RunNetMatch(plan);
    ASSERT_FALSE(outcome.timedOut) << Outputs(outcome);
    EXPECT_EQ(outcome.clients[3].exit, 0) << Outputs(outcome);
    EXPECT_TRUE(outcome.clients[3].lines.empty());
    const std::vector<std::string> &lines = outcome.clients[0].lines;
    ASSERT_FALSE(lines.empty()) << Outputs(outcome);
    EXPECT_NE(lines.back().find(" state 5 "), std::string::npos) << lines.back();
    for (int k : {0, 1, 2})
    {
        EXPECT_EQ(outcome.clients[k].exit, 0) << Outputs(outcome);
        EXPECT_EQ(outcome.clients[k].lines, lines);
    }
}

TEST_F(NetMatchTest, AKilledServerSendsEveryClientToTheTitle)
{
    NetMatchPlan plan = Plan(5, "serverless");
    plan.killServerAfter = 2;
    plan.environment = {"PILOTUMBO_NET_SERVER_KILLED=1"};
    const NetMatchOutcome outcome = RunNetMatch(plan);
    ASSERT_FALSE(outcome.timedOut) << Outputs(outcome);
    const NetClientOutcome *longest = &outcome.clients[0];
    for (const NetClientOutcome &client : outcome.clients)
    {
        // Its script ends on the title, where the match sent it.
        EXPECT_EQ(client.exit, 0) << Outputs(outcome);
        const std::vector<std::string> output = ReadLines(client.output);
        EXPECT_NE(std::find(output.begin(), output.end(),
                            "match: the connection to the server is lost; back to the title"),
                  output.end());
        longest = client.lines.size() > longest->lines.size() ? &client : longest;
    }
    for (const NetClientOutcome &client : outcome.clients)
    {
        EXPECT_TRUE(IsPrefix(client.lines, longest->lines));
    }
}
// Three games playing in real time beside a peer that floods the match with
// emoticons at 32 KB a second, one game stopped for 3 seconds every 25: every
// turn ends alike on the three, to the same winner. It takes minutes:
// scripts/net_soak.sh -f plays it (in Release), ctest skips it.
TEST_F(NetMatchTest, ThreeGamesBesideAFlooderWithOneStalledEndAlike)
{
    if (getenv("PILOTUMBO_NET_FLOOD") == nullptr)
    {
        GTEST_SKIP() << "played by scripts/net_soak.sh -f";
    }
    const int first = Setting("PILOTUMBO_NET_SEED", 1);
    for (int seed = first; seed < first + Setting("PILOTUMBO_NET_MATCHES", 1); ++seed)
    {
        SCOPED_TRACE(seed);
        NetMatchPlan plan = Plan((uint32_t)seed, "flood");
        plan.clients = 3;
        plan.flooder = true;
        plan.stalledClient = 2;
        plan.stallEveryMs = 25000;
        plan.stallMs = 3000;
        plan.environment = {"PILOTUMBO_NET_REAL_CLOCK=1"};
        // The server's own limits, as in play.
        ServerSettings limits;
        limits.address = plan.server.address;
        limits.seed = (uint32_t)seed;
        plan.server = limits;
        plan.server.matchLength = 1.0e9f;
        plan.server.matchTurns = Setting("PILOTUMBO_NET_TURNS", 16);
        plan.timeoutMs = 900000;
        const NetMatchOutcome outcome = RunNetMatch(plan);
        ASSERT_NO_FATAL_FAILURE(ExpectEveryClientEndedAlike(outcome));
        const std::vector<std::string> &lines = outcome.clients[0].lines;
        std::printf("net flood: match %d: %zu turn ends alike on the three games, last: %s; %d stalls, %ld "
                    "emoticons flooded\n",
                    seed, lines.size(), lines.back().c_str(), outcome.stalls, outcome.flooded);
    }
}
} // namespace
