// The test server's rules, seen from raw clients: indices in greeting order, the
// host's map and start, 201 and 309 once everyone is ready, relays to the
// others only, 307 with 313, 311 for a departed player, 321 with a 309, and
// closing a client that breaks the protocol. The network client meets it too.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "droppable.h"
#include "framing.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "rawclient.h"
#include "testserverfixture.h"

namespace
{

TEST_F(TestServerTest, IndicesFollowGreetingOrderUpToFour)
{
    Join(4);
    RawClient fifth(server->Port());
    fifth.Send(100);
    EXPECT_TRUE(fifth.Closed());
}

TEST_F(TestServerTest, OnlyTheHostChoosesTheMapAndStarts)
{
    Join(2);
    clients[1]->Send(110, {2});
    clients[1]->Send(120);
    EXPECT_EQ(clients[0]->NextId(200), 0);
    clients[0]->Send(110, {2});
    for (auto &c : clients)
    {
        Frame map = c->Next();
        EXPECT_EQ(map.id, 111);
        EXPECT_EQ(map.Int(0), 2);
    }
    StartMatch();
    RawClient late(server->Port());
    EXPECT_TRUE(late.Closed());
}

TEST_F(TestServerTest, TheMatchStartsOnceEveryPlayerIsReady)
{
    Join(2);
    clients[0]->Send(120);
    for (auto &c : clients)
        ASSERT_EQ(c->NextId(), 121);
    clients[0]->Send(200, {0});
    EXPECT_EQ(clients[0]->NextId(200), 0);
    clients[1]->Send(200, {1});
    Frame first = clients[0]->Next(), second = clients[1]->Next();
    EXPECT_EQ(first.id, 201);
    EXPECT_EQ(first.body, second.body); // the same wind for both
}

TEST_F(TestServerTest, MovesAreRelayedToTheOthersOnly)
{
    Join(3);
    StartMatch();
    clients[0]->Send(298, {FloatBits(1.0f), FloatBits(360.0f)});
    clients[0]->Send(330, {0, 2});
    for (int i = 1; i < 3; ++i)
    {
        Frame stand = clients[i]->Next();
        EXPECT_EQ(stand.id, 299);
        EXPECT_EQ((uint32_t)stand.Int(0), FloatBits(1.0f));
        EXPECT_EQ(clients[i]->NextId(), 331);
    }
    EXPECT_EQ(clients[0]->NextId(200), 0);
}

TEST_F(TestServerTest, AThrowAndItsCreatureGoOutTogether)
{
    Join(2);
    StartMatch();
    clients[0]->Send(304, {FloatBits(0), FloatBits(360)});
    EXPECT_EQ(clients[1]->NextId(), 305);
    clients[0]->Send(306, {3, FloatBits(50), FloatBits(45), FloatBits(0)});
    EXPECT_EQ(clients[1]->NextId(200), 0); // held until the creature comes
    clients[0]->Send(312, {FloatBits(10), FloatBits(20)});
    EXPECT_EQ(clients[1]->NextId(), 307);
    EXPECT_FALSE(clients[1]->queued.empty()); // 313 came in the same read
    EXPECT_EQ(clients[1]->NextId(), 313);
}

TEST_F(TestServerTest, TheNextTurnWaitsForEveryTurnEnd)
{
    Join(2);
    StartMatch();
    clients[0]->Send(308, {0});
    EXPECT_EQ(clients[0]->NextId(200), 0);
    clients[1]->Send(308, {1});
    EXPECT_EQ(clients[0]->NextId(), 309);
    EXPECT_EQ(clients[1]->NextId(), 309);
}

TEST_F(TestServerTest, ADepartedPlayersTurnEndsWithTimeOver)
{
    Join(3);
    StartMatch();
    // Player 1 leaves during player 0's turn; player 0's turn runs on.
    clients[1].reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    clients[0]->Send(308, {0});
    clients[2]->Send(308, {2});
    for (int i : {0, 2})
    {
        EXPECT_EQ(clients[i]->NextId(), 309);
        EXPECT_EQ(clients[i]->NextId(), 311); // player 1's turn
    }
    // The turn player leaving before its throw went out ends its turn too.
    clients[0]->Send(308, {0});
    clients[2]->Send(308, {2});
    EXPECT_EQ(clients[2]->NextId(), 309);
    clients[2]->Send(308, {2});
    clients[0]->Send(308, {0});
    EXPECT_EQ(clients[2]->NextId(), 309); // player 0's turn
    clients[0].reset();
    EXPECT_EQ(clients[2]->NextId(), 311);
}

TEST_F(TestServerTest, TheEndOfTheMatchComesWithAThreeHundredNine)
{
    TestServerOptions options = Options();
    options.matchLength = 0.0f;
    StartServer(options);
    Join(1);
    StartMatch();
    clients[0]->Send(308, {0});
    EXPECT_EQ(clients[0]->NextId(), 309);
    EXPECT_FALSE(clients[0]->queued.empty());
    EXPECT_EQ(clients[0]->NextId(), 321);
}

TEST_F(TestServerTest, AMatchOfSoManyTurnsEndsWithTheLastTurnsThreeHundredNine)
{
    TestServerOptions options = Options();
    options.matchTurns = 3;
    StartServer(options);
    Join(2);
    StartMatch();
    for (int turn = 1; turn <= 3; ++turn)
    {
        SCOPED_TRACE(turn);
        clients[0]->Send(308, {0});
        clients[1]->Send(308, {1});
        for (auto &c : clients)
        {
            ASSERT_EQ(c->NextId(), 309);
            if (turn < 3)
            {
                EXPECT_TRUE(c->queued.empty());
            }
        }
    }
    for (auto &c : clients)
        EXPECT_EQ(c->NextId(), 321);
}

TEST_F(TestServerTest, AClientBreakingTheProtocolIsClosed)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"length 2", {2, 0, 100, 0}},
        {"unknown id", EncodeFrame(999)},
        {"server id", EncodeFrame(101, {0, 1, 2})},
        {"fields missing", EncodeFrame(306, {1})},
        {"before the greeting", EncodeFrame(298, {0, 0})},
    };
    for (const Case &c : cases)
    {
        RawClient client(server->Port());
        client.SendRaw(c.bytes);
        EXPECT_TRUE(client.Closed()) << c.what;
    }
}

TEST_F(TestServerTest, WithNoiseEveryWriteInTheMatchStartsWithMessagesTheClientDrops)
{
    TestServerOptions options = Options();
    options.noise = true;
    StartServer(options);
    Join(1);
    CNetClient client;
    client.Init();
    ASSERT_TRUE(client.GetSocket()->Connect("127.0.0.1", server->Port()));
    ASSERT_EQ(clients[0]->NextId(), 102);
    clients[0]->Send(120);
    ASSERT_EQ(clients[0]->NextId(), 121);
    CPacket ready(200);
    const int32_t index = 1;
    ready.Write(&index, 4);
    client.GetSocket()->Send(ready);
    clients[0]->Send(200, {0});
    std::vector<uint8_t> noise = DroppableMessages();
    std::vector<Frame> dropped;
    ASSERT_TRUE(TakeFrames(&noise, &dropped));
    for (const Frame &frame : dropped)
        EXPECT_EQ(clients[0]->NextId(), frame.id);
    EXPECT_EQ(clients[0]->NextId(), 201);
    // The network client queues only what passes its checks; the match
    // gives those back unread or shows nothing for them.
    std::vector<WORD> queued;
    while (queued.empty() || queued.back() != 201)
    {
        CPacket *packet = nullptr;
        for (int i = 0; i < 300 && !packet; ++i)
        {
            packet = client.PopReceived();
            if (!packet)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(packet, nullptr);
        queued.push_back(packet->GetId());
        client.ReleasePacket(packet);
    }
    EXPECT_EQ(queued, (std::vector<WORD>{101, 121, 777, 778, 298, 331, 201}));
    client.Shutdown();
}

TEST_F(TestServerTest, TheNetworkClientJoinsAndHearsItsWelcome)
{
    CNetClient client;
    client.Init();
    ASSERT_TRUE(client.GetSocket()->Connect("127.0.0.1", server->Port()));
    CPacket *welcome = nullptr;
    for (int i = 0; i < 300 && !welcome; ++i)
    {
        welcome = client.PopReceived();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->GetId(), 101);
    client.ReleasePacket(welcome);
    server.reset();
    CPacket *lost = nullptr;
    for (int i = 0; i < 300 && !lost; ++i)
    {
        lost = client.PopReceived();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(client.IsConnectionLost(lost));
    client.Shutdown();
}

// What the room takes for a close before its welcome: while a match is
// being played the server closes a newcomer's connection, and the game's
// first entry is the loss, before any welcome, and not one of a stream the
// game could not read.
TEST_F(TestServerTest, TheNetworkClientOfANewcomerDuringAMatchSeesTheCloseBeforeAnyWelcome)
{
    Join(2);
    StartMatch();
    CNetClient client;
    client.Init();
    ASSERT_TRUE(client.GetSocket()->Connect("127.0.0.1", server->Port()));
    CPacket *first = nullptr;
    for (int i = 0; i < 300 && !first; ++i)
    {
        first = client.PopReceived();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(client.IsConnectionLost(first));
    EXPECT_FALSE(client.IsStreamUnreadable(first));
    client.ReleasePacket(first);
    client.Shutdown();
}

} // namespace
