// The test server against clients that misbehave or fail, seen from raw
// clients with its time limits shortened: moves out of turn, a client that
// stops reading, connections that never greet or stall mid-message, a turn
// player that freezes, match after match, and the players of ended matches
// who stay connected.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "framing.h"
#include "procstat.h"
#include "rawclient.h"
#include "testserverfixture.h"

namespace
{
// On player 0's side of map 1's board (5 x 5), and on player 1's.
const std::vector<uint32_t> kAt = {FloatBits(1.0f), FloatBits(360.0f)};
const std::vector<uint32_t> kAt1 = {FloatBits(1.0f), FloatBits(-360.0f)};
const std::vector<uint32_t> kThrow = {1, FloatBits(100.0f), FloatBits(45.0f), FloatBits(0.0f)};
const std::vector<uint32_t> kCreature = {FloatBits(10.0f), FloatBits(20.0f)};

// Every move a player can send in a turn.
void SendEveryTurnAction(RawClient *client)
{
    client->Send(298, kAt);
    client->Send(300);
    client->Send(302);
    client->Send(304, kAt);
    client->Send(306, kThrow);
    client->Send(312, kCreature);
    client->Send(310);
}

TEST_F(TestServerTest, TurnActionsAreRelayedOnlyFromTheTurnPlayerUntilItsThrowOrTimeOut)
{
    Join(3);
    StartMatch();
    // Player 1 acts in player 0's turn: nobody hears of it, but of the
    // emoticon it shows after (emoticons go out on any turn).
    SendEveryTurnAction(clients[1].get());
    clients[1]->Send(330, {1, 2});
    for (int i : {0, 2})
    {
        Frame emoticon = clients[i]->Next();
        EXPECT_EQ(emoticon.id, 331);
        EXPECT_EQ(emoticon.Int(0), 1);
    }
    // Player 0's moves go out up to its own time-out, none after it.
    clients[0]->Send(304, kAt);
    clients[0]->Send(310);
    SendEveryTurnAction(clients[0].get());
    clients[0]->Send(330, {0, 1});
    for (int i : {1, 2})
    {
        SCOPED_TRACE(i);
        for (uint16_t id : {305, 311, 331})
            EXPECT_EQ(clients[i]->NextId(), id);
    }
    // In player 1's turn its throw goes out, and nothing after it.
    for (size_t i = 0; i < clients.size(); ++i)
        clients[i]->Send(308, {(uint32_t)i});
    for (auto &c : clients)
        ASSERT_EQ(c->NextId(), 309);
    clients[1]->Send(304, kAt1);
    clients[1]->Send(306, kThrow);
    clients[1]->Send(312, kCreature);
    SendEveryTurnAction(clients[1].get());
    clients[1]->Send(330, {1, 0});
    for (int i : {0, 2})
    {
        SCOPED_TRACE(i);
        for (uint16_t id : {305, 307, 313, 331})
            EXPECT_EQ(clients[i]->NextId(), id);
    }
}

TEST_F(TestServerTest, AClientThatStopsReadingIsClosedAndTheOthersPlayOn)
{
    TestServerOptions options = Options();
    options.queueBytes = 16 * 1024;
    // No bound on what player 0 makes the server relay.
    options.relayBytesPerSecond = 1.0e12;
    options.relayMessagesPerSecond = std::numeric_limits<int>::max();
    StartServer(options);
    Join(2);
    StartMatch();
    // Player 1 ends the turn and stops reading; player 0 stands still some
    // 87,000 times, far more than player 1 can hold, then ends the turn: the
    // server takes it all without waiting for player 1.
    clients[1]->Send(308, {1});
    std::vector<uint8_t> flood;
    const std::vector<uint8_t> stand = EncodeFrame(298, kAt);
    while (flood.size() < 1024 * 1024)
        flood.insert(flood.end(), stand.begin(), stand.end());
    const std::vector<uint8_t> end = EncodeFrame(308, {0});
    flood.insert(flood.end(), end.begin(), end.end());
    EXPECT_TRUE(clients[0]->SendAll(flood));
    // Player 1 was closed on the way: the next turn, its own, ends at once.
    EXPECT_EQ(clients[0]->NextId(10000), 309);
    EXPECT_EQ(clients[0]->NextId(), 311);
    EXPECT_TRUE(clients[1]->ClosedAfterSkipping());
}

TEST_F(TestServerTest, ConnectionsThatDoNotGreetOrFinishAMessageInTimeAreClosed)
{
    TestServerOptions options = Options();
    options.joinMs = 300;
    StartServer(options);
    Join(1);
    // Two connections that never speak and one that greets a byte at a
    // time, too slowly, are closed; they never held a place.
    RawClient silent1(server->Port()), silent2(server->Port()), slow(server->Port());
    for (uint8_t byte : {4, 0, 100})
    {
        slow.SendRaw({byte});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    for (RawClient *closed : {&silent1, &silent2, &slow})
        EXPECT_TRUE(closed->Closed());
    // The host, greeted in time, stays; the places are free again.
    Join(3);
    // A player that leaves a message unfinished is closed too.
    clients[2]->SendRaw({12, 0, 0x2A, 0x01, 0, 0});
    EXPECT_TRUE(clients[2]->Closed());
    clients[0]->Send(110, {2});
    EXPECT_EQ(clients[0]->NextId(), 111);
}

TEST_F(TestServerTest, ATurnRunningPastItsTimeIsEndedForItsPlayer)
{
    TestServerOptions options = Options();
    options.turnMs = 200;
    options.graceMs = 100;
    StartServer(options);
    Join(3);
    const auto start = std::chrono::steady_clock::now();
    StartMatch();
    // Player 0 does nothing in its turn: everyone, player 0 too, hears its
    // time-out once the turn's time and the grace have run out.
    for (auto &c : clients)
        EXPECT_EQ(c->NextId(), 311);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // Its moves come too late to be relayed.
    clients[0]->Send(304, kAt);
    clients[0]->Send(330, {0, 1});
    for (int i : {1, 2})
        EXPECT_EQ(clients[i]->NextId(), 331);
}

TEST_F(TestServerTest, EveryMatchEndLeavesThePlacesToANewMatchWithANewSeed)
{
    TestServerOptions options = Options();
    options.matchTurns = 1;
    StartServer(options);
    Join(2);
    StartMatch();
    clients[0]->Send(308, {0});
    clients[1]->Send(308, {1});
    for (auto &c : clients)
    {
        EXPECT_EQ(c->NextId(), 309);
        EXPECT_EQ(c->NextId(), 321);
    }
    // The match ended by its end: its players stay connected, hold no
    // place and hear nothing of the next match.
    std::vector<std::unique_ptr<RawClient>> ended = std::move(clients);
    clients.clear();
    uint32_t seeds[] = {42, 0, 0};
    for (int match = 1; match <= 2; ++match)
    {
        SCOPED_TRACE(match);
        clients.push_back(std::make_unique<RawClient>(server->Port()));
        clients[0]->Send(100);
        Frame welcome = clients[0]->Next();
        ASSERT_EQ(welcome.id, 101);
        EXPECT_EQ(welcome.Int(0), 0);
        seeds[match] = (uint32_t)welcome.Int(2);
        EXPECT_NE(seeds[match], seeds[match - 1]);
        Join(1, seeds[match]);
        StartMatch();
        // This one ends with every player gone.
        clients.clear();
    }
    for (auto &c : ended)
        EXPECT_EQ(c->NextId(100), 0);
    EXPECT_FALSE(ended[0]->closed);
}

TEST_F(TestServerTest, TheConnectionsOfEndedMatchesAreClosedSoonAfterTheirEnd)
{
    TestServerOptions options = Options();
    options.matchTurns = 1;
    // Half a second to the score screen at the slowest pace these owed
    // times allow.
    options.owedMs = 745;
    options.flightMs = 0;
    StartServer(options);
    const int descriptors = OpenDescriptors(getpid());
    // Match after match of players that never leave, as games on the score
    // screen and the title keep their connections.
    std::vector<std::unique_ptr<RawClient>> ended;
    for (int match = 0; match < 5; ++match)
    {
        SCOPED_TRACE(match);
        clients.push_back(std::make_unique<RawClient>(server->Port()));
        clients[0]->Send(100);
        Frame welcome = clients[0]->Next();
        ASSERT_EQ(welcome.id, 101);
        Join(3, (uint32_t)welcome.Int(2));
        StartMatch();
        for (size_t i = 0; i < clients.size(); ++i)
            clients[i]->Send(308, {(uint32_t)i});
        for (auto &c : clients)
        {
            EXPECT_EQ(c->NextId(), 309);
            EXPECT_EQ(c->NextId(), 321);
        }
        for (auto &c : clients)
            ended.push_back(std::move(c));
        clients.clear();
    }
    // The last match's players are still connected at its end, and every
    // player is closed soon after.
    EXPECT_EQ(ended.back()->NextId(100), 0);
    EXPECT_FALSE(ended.back()->closed);
    for (auto &c : ended)
        EXPECT_TRUE(c->Closed());
    ended.clear();
    EXPECT_EQ(OpenDescriptors(getpid()), descriptors);
}

// A game leaves an ended match for its score screen 501 steps after the
// 321; the slowest game the owed times allow (745 steps from a throw to its
// turn end within `flightMs` + `owedMs`) keeps its connection until then,
// and is closed soon after. With the program's times that is 40.3 seconds.
TEST_F(TestServerTest, AnEndedMatchsPlayersStayUntilTheSlowestGameHasReachedItsScore)
{
    EXPECT_NEAR(EndedSeconds(TestServerOptions()), 501.0 * 60.0 / 745.0, 0.001);
    EXPECT_GT(EndedSeconds(TestServerOptions()), 501.0 / 12.5) << "a game at 12.5 steps a second";
    struct Case
    {
        int owedMs, flightMs;
    } cases[] = {{1490, 0}, {745, 745}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.owedMs);
        TestServerOptions options = Options();
        options.matchTurns = 1;
        options.owedMs = c.owedMs;
        options.flightMs = c.flightMs;
        StartServer(options);
        clients.clear();
        Join(2);
        StartMatch();
        clients[0]->Send(308, {0});
        clients[1]->Send(308, {1});
        for (auto &client : clients)
            ASSERT_EQ(client->NextId(), 309);
        ASSERT_EQ(clients[0]->NextId(), 321);
        const auto ended = std::chrono::steady_clock::now();
        // 501 steps at the slowest pace: 745 steps in 1.49 seconds.
        const double scoreScreen = 501.0 / 500.0;
        EXPECT_EQ(clients[0]->NextId((int)(scoreScreen * 900)), 0);
        EXPECT_FALSE(clients[0]->closed) << "before its score screen";
        EXPECT_TRUE(clients[0]->Closed());
        const double closedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count();
        EXPECT_LT(closedAfter, scoreScreen + 1.0);
    }
}

} // namespace
