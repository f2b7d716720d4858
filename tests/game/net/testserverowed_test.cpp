// What the test server drops a player for, with its time limits shortened: a
// 200 or 308 owed too long, never quiet while it waits; talking does not pay
// what a player owes; a match whose players owe alike ends for the server.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "framing.h"
#include "rawclient.h"
#include "testserverfixture.h"

namespace
{
using Clock = std::chrono::steady_clock;

class OwedTest : public TestServerTest
{
protected:
    // A turn's time-out at 400 ms, and 200 ms to send what is owed.
    static TestServerOptions Limits()
    {
        TestServerOptions options = Options();
        options.turnMs = 300;
        options.graceMs = 100;
        options.owedMs = 200;
        return options;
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

TEST_F(OwedTest, ALoneTalkingHostDoesNotHoldTheServerPastTheMatchClock)
{
    TestServerOptions options = Limits();
    options.matchLength = 0.6f; // 100 ms of the clock
    StartServer(options);
    Join(1);
    // Taken before the start, so that the server's turn begins after it.
    const Clock::time_point start = Clock::now();
    StartMatch();
    // The host times out and never sends its 308: as nobody has, the match
    // is over 200 ms after the turn's end, and a newcomer is welcomed.
    ASSERT_TRUE(TalkUntil(clients[0].get(), clients[0].get(), 311));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RawClient early(server->Port());
    EXPECT_TRUE(early.Closed());
    std::unique_ptr<RawClient> newcomer;
    for (bool welcomed = false; !welcomed && Clock::now() - start < std::chrono::seconds(3);)
    {
        clients[0]->Send(330, {0, 1});
        newcomer = std::make_unique<RawClient>(server->Port());
        newcomer->Send(100);
        welcomed = newcomer->NextId(100) == 101;
    }
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(600));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    EXPECT_EQ(clients[0]->NextId(100), 0);
    EXPECT_FALSE(clients[0]->closed);
}

} // namespace
