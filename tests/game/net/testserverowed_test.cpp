// What the test server drops a player for, with its time limits shortened: a
// 200 or 308 owed too long, never quiet while it waits, nor for a 308 that
// a throw's flight and decision still hold up; talking does not pay what a
// player owes; a match that the games have ended ends for the server, and
// one player alone holds it no longer than its clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "framing.h"
#include "rawclient.h"
#include "testserverfixture.h"

namespace
{
using Clock = std::chrono::steady_clock;
const std::vector<uint32_t> kThrow = {1, FloatBits(100.0f), FloatBits(45.0f), FloatBits(0.0f)};
const std::vector<uint32_t> kCreature = {FloatBits(10.0f), FloatBits(20.0f)};
// Each player's place on its side of map 1's board (5 x 5).
const std::vector<uint32_t> kPlace[] = {{FloatBits(0.0f), FloatBits(360.0f)},
                                        {FloatBits(0.0f), FloatBits(-360.0f)},
                                        {FloatBits(360.0f), FloatBits(0.0f)},
                                        {FloatBits(-360.0f), FloatBits(0.0f)}};

class OwedTest : public TestServerTest
{
protected:
    // A turn's time-out at 400 ms, a throw's turn end 300 ms after it, and
    // 200 ms to send what is owed.
    static TestServerOptions Limits()
    {
        TestServerOptions options = Options();
        options.turnMs = 300;
        options.graceMs = 100;
        options.owedMs = 200;
        options.flightMs = 300;
        return options;
    }
    // The turn player aims and throws; every other player hears it.
    void Throw(int thrower)
    {
        clients[thrower]->Send(304, kPlace[thrower]);
        clients[thrower]->Send(306, kThrow);
        clients[thrower]->Send(312, kCreature);
        for (size_t i = 0; i < clients.size(); ++i)
        {
            for (uint16_t id : {305, 307, 313})
            {
                if ((int)i != thrower)
                {
                    ASSERT_EQ(clients[i]->NextId(), id);
                }
            }
        }
    }
    void SetUp() override { StartServer(Limits()); }
};

// Reads the listener's frames, the talker sending an emoticon every 50 ms,
// until one with the id comes (its emoticons skipped); false when none comes
// within waitMs.
bool TalkUntil(RawClient *talker, RawClient *listener, uint16_t id, int waitMs = 3000)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < end)
    {
        talker->Send(330, {1, 0});
        for (Frame frame = listener->Next(50); frame.id != 0; frame = listener->Next(50))
        {
            if (frame.id == id)
                return true;
        }
    }
    return false;
}

TEST_F(OwedTest, AWaitingPlayerIsNeverDroppedForQuiet)
{
    TestServerOptions options = Limits();
    options.matchTurns = 2;
    StartServer(options);
    Join(3);
    StartMatch();
    // Player 0 freezes in its own turn: the server ends it at 400 ms.
    // Player 2 has said nothing for longer than 200 ms, and waits on.
    for (auto &c : clients)
        ASSERT_EQ(c->NextId(), 311);
    // Player 1 owes its 308 from then on, and never sends it.
    clients[0]->Send(308, {0});
    clients[2]->Send(308, {2});
    for (int i : {0, 2})
    {
        EXPECT_EQ(clients[i]->NextId(), 309);
        EXPECT_EQ(clients[i]->NextId(), 311); // player 1's turn, dropped
    }
    EXPECT_TRUE(clients[1]->Closed());
    clients[0]->Send(308, {0});
    clients[2]->Send(308, {2});
    for (int i : {0, 2})
    {
        EXPECT_EQ(clients[i]->NextId(), 309);
        EXPECT_EQ(clients[i]->NextId(), 321);
    }
    // On the score screen the games send nothing, and stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (int i : {0, 2})
    {
        EXPECT_EQ(clients[i]->NextId(10), 0);
        EXPECT_FALSE(clients[i]->closed);
    }
}

TEST_F(OwedTest, ATalkerThatOwesIsDroppedAndTheOthersPlayOn)
{
    struct Case
    {
        const char *what;
        bool sends200;
        uint16_t next; // what player 0 hears once the talker is dropped
    } cases[] = {
        {"never sends 200", false, 201},
        {"never sends 308", true, 311}, // the 309 of its own turn, which ends at once
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        StartServer(Limits());
        clients.clear();
        Join(3);
        clients[0]->Send(120);
        for (auto &client : clients)
            ASSERT_EQ(client->NextId(), 121);
        for (int i : {0, 2})
            clients[i]->Send(200, {(uint32_t)i});
        if (c.sends200)
        {
            clients[1]->Send(200, {1});
            for (auto &client : clients)
                ASSERT_EQ(client->NextId(), 201);
            clients[0]->Send(310);
            for (int i : {0, 2})
                clients[i]->Send(308, {(uint32_t)i});
        }
        EXPECT_TRUE(TalkUntil(clients[1].get(), clients[0].get(), c.next));
        EXPECT_TRUE(clients[1]->Closed());
    }
}

// A throw the games do not play (no aim began, or the aim's place is off
// the thrower's side) settles nothing: the turn runs out, and the turn
// player's 308 sent at once costs the others nothing.
TEST_F(OwedTest, MovesTheGamesWouldNotPlayTakeNoHonestPlayerOut)
{
    struct Case
    {
        const char *what;
        std::vector<uint32_t> aim; // none: no 304
    } cases[] = {
        {"a throw no aim began", {}},
        {"a throw aimed from above the middle tile", {FloatBits(0.0f), FloatBits(0.0f)}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        StartServer(Limits());
        clients.clear();
        Join(3);
        StartMatch();
        if (!c.aim.empty())
            clients[0]->Send(304, c.aim);
        clients[0]->Send(306, kThrow);
        clients[0]->Send(312, kCreature);
        clients[0]->Send(308, {0});
        // The server ends the turn at its time and the others end it then.
        for (auto &client : clients)
            EXPECT_EQ(client->NextId(), 311);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int i : {1, 2})
            clients[i]->Send(308, {(uint32_t)i});
        for (auto &client : clients)
        {
            EXPECT_EQ(client->NextId(), 309);
            EXPECT_EQ(client->NextId(100), 0);
            EXPECT_FALSE(client->closed);
        }
    }
}

// Every game sends its 308 after the throw's flight and decision, a slow
// one long after the thrower's: the 308s are owed `flightMs` + `owedMs`
// after the throw, however late in its turn it came.
TEST_F(OwedTest, TheTurnEndsOfAThrowAreOwedAfterItsFlight)
{
    TestServerOptions options = Limits();
    options.turnMs = 400;
    options.graceMs = 200;
    options.owedMs = 300;
    options.flightMs = 900;
    StartServer(options);
    Join(3);
    StartMatch();
    // The throw at 450 ms, with the thrower's 308 at once; player 1's 308
    // 700 ms later, past both the thrower's 308 and the turn's time with
    // owedMs; player 2's never.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    Throw(0);
    const Clock::time_point thrown = Clock::now();
    clients[0]->Send(308, {0});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(clients[1]->NextId(10), 0);
    clients[1]->Send(308, {1});
    // Player 2 is dropped at 1200 ms, and player 1's turn begins.
    for (int i : {0, 1})
    {
        EXPECT_EQ(clients[i]->NextId(), 309);
        EXPECT_EQ(clients[i]->NextId(100), 0);
    }
    const auto took = Clock::now() - thrown;
    EXPECT_GE(took, std::chrono::milliseconds(1100));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_TRUE(clients[2]->Closed());
    EXPECT_FALSE(clients[1]->closed);
}

// A whole row ends the match in every game without a 308; a player that
// sends one anyway gets nobody dropped, and holds the server no longer.
TEST_F(OwedTest, AMatchTheGamesEndedEndsForTheServerAndDropsNobody)
{
    struct Case
    {
        int players;
        std::vector<int> senders; // of a 308 after the match's last throw
    } cases[] = {{2, {0}}, {3, {0}}, {4, {0, 1}}, {3, {}}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.players * 10 + (int)c.senders.size());
        StartServer(Limits());
        clients.clear();
        Join(c.players);
        StartMatch();
        Throw(0);
        const Clock::time_point thrown = Clock::now();
        for (int sender : c.senders)
            clients[sender]->Send(308, {(uint32_t)sender});
        // Every game hears the end 500 ms after the throw (those that ended
        // the match drop it); nobody is closed.
        for (auto &client : clients)
        {
            EXPECT_EQ(client->NextId(), 309);
            EXPECT_EQ(client->NextId(), 321);
        }
        EXPECT_GE(Clock::now() - thrown, std::chrono::milliseconds(450));
        RawClient newcomer(server->Port());
        newcomer.Send(100);
        EXPECT_EQ(newcomer.NextId(), 101);
        for (auto &client : clients)
            EXPECT_FALSE(client->closed);
    }
}

TEST_F(OwedTest, ALoneTalkingHostDoesNotHoldTheServerPastTheMatchClock)
{
    struct Case
    {
        const char *what;
        bool endsTurns;
        int fromMs, toMs; // when a newcomer is welcomed again
    } cases[] = {
        // The match clock (12 units, 2 s) ends the match at the next turn end.
        {"ends every turn", true, 2000, 3200},
        // As nobody sends its 308, the match is over 200 ms after the first
        // turn's end (its time-out at 400 ms).
        {"ends no turn", false, 600, 1800},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TestServerOptions options = Limits();
        options.matchLength = 12.0f;
        StartServer(options);
        clients.clear();
        Join(1);
        // Taken before the start, so that the server's turn begins after it.
        const Clock::time_point start = Clock::now();
        StartMatch();
        std::vector<uint16_t> heard;
        bool welcomed = false;
        while (!welcomed && Clock::now() - start < std::chrono::seconds(4))
        {
            clients[0]->Send(330, {0, 1});
            for (Frame frame = clients[0]->Next(20); frame.id != 0; frame = clients[0]->Next(20))
            {
                heard.push_back(frame.id);
                if (frame.id == 311 && c.endsTurns)
                    clients[0]->Send(308, {0});
            }
            RawClient newcomer(server->Port());
            newcomer.Send(100);
            welcomed = newcomer.NextId(100) == 101;
        }
        const auto took = Clock::now() - start;
        for (Frame frame = clients[0]->Next(100); frame.id != 0; frame = clients[0]->Next(100))
            heard.push_back(frame.id);
        EXPECT_TRUE(welcomed);
        EXPECT_GE(took, std::chrono::milliseconds(c.fromMs));
        EXPECT_LT(took, std::chrono::milliseconds(c.toMs));
        // The match's end reached the host, which stays connected.
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard[heard.size() - 2], 309);
        EXPECT_EQ(heard.back(), 321);
        EXPECT_FALSE(clients[0]->closed);
    }
}

} // namespace
