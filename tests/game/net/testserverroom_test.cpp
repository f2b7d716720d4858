// The test server's room seen from raw clients: the match is played with
// every place the games were told of, a place is told of once however often
// it is dealt, a joiner hears of the places above its own, places go to
// greetings, not to connections, and a flood of connections from one address
// closes its own.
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

// The ids that reach the client before the host's map change (111) does:
// what the server sent it first, in order.
std::vector<uint16_t> IdsBeforeMap(RawClient *client)
{
    std::vector<uint16_t> ids;
    for (uint16_t id = client->NextId(); id != 111 && id != 0; id = client->NextId())
        ids.push_back(id);
    return ids;
}

TEST_F(TestServerTest, APlaceLeftBeforeTheStartPlaysAsADepartedPlayer)
{
    for (int leaver : {1, 2})
    {
        SCOPED_TRACE(leaver);
        StartServer(Options());
        clients.clear();
        Join(3);
        clients.erase(clients.begin() + leaver);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        StartMatch();
        // Three turns, as the games count three places: the leaver's ends
        // as it begins, in the write of its 309.
        for (int turn = 1; turn <= 3; ++turn)
        {
            for (size_t i = 0; i < clients.size(); ++i)
                clients[i]->Send(308, {(uint32_t)i});
            for (auto &c : clients)
            {
                ASSERT_EQ(c->NextId(), 309);
                EXPECT_EQ(c->queued.empty(), turn % 3 != leaver) << turn;
                if (turn % 3 == leaver)
                {
                    EXPECT_EQ(c->NextId(), 311);
                }
            }
        }
    }
}

TEST_F(TestServerTest, APlaceDealtAgainIsToldOfOnce)
{
    Join(2);
    // Fifty times a third player comes and goes: it has place 2 each time,
    // and the others hear of place 2 once.
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        RawClient visitor(server->Port());
        visitor.Send(100);
        Frame welcome = visitor.Next();
        ASSERT_EQ(welcome.id, 101);
        EXPECT_EQ(welcome.Int(0), 2);
    }
    clients[0]->Send(110, {2});
    for (auto &c : clients)
        EXPECT_EQ(IdsBeforeMap(c.get()), (std::vector<uint16_t>{102}));
}

TEST_F(TestServerTest, AJoinerOfAFreedPlaceHearsOfThePlacesAbove)
{
    Join(4);
    clients[1].reset();
    clients[3].reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The new player takes place 1 and hears of 2 and 3 (3 is empty, but the
    // others count it); the others hear of nothing.
    RawClient joiner(server->Port());
    joiner.Send(100);
    Frame welcome = joiner.Next();
    ASSERT_EQ(welcome.id, 101);
    EXPECT_EQ(welcome.Int(0), 1);
    for (int above : {2, 3})
    {
        Frame joined = joiner.Next();
        EXPECT_EQ(joined.id, 102);
        EXPECT_EQ(joined.Int(0), above);
    }
    clients[0]->Send(110, {2});
    for (RawClient *c : {clients[0].get(), clients[2].get(), &joiner})
        EXPECT_EQ(IdsBeforeMap(c), std::vector<uint16_t>{});
    // The match has four places: place 3's turn ends as it begins.
    clients[0]->Send(120);
    for (RawClient *c : {clients[0].get(), clients[2].get(), &joiner})
        ASSERT_EQ(c->NextId(), 121);
    const std::vector<RawClient *> players = {clients[0].get(), &joiner, clients[2].get()};
    for (size_t i = 0; i < players.size(); ++i)
        players[i]->Send(200, {(uint32_t)players.size()});
    for (RawClient *c : players)
        ASSERT_EQ(c->NextId(), 201);
    for (int turn = 1; turn <= 3; ++turn)
    {
        for (RawClient *c : players)
            c->Send(308, {0});
        for (RawClient *c : players)
        {
            ASSERT_EQ(c->NextId(), 309);
            EXPECT_EQ(c->queued.empty(), turn != 3) << turn;
        }
    }
    for (RawClient *c : players)
        EXPECT_EQ(c->NextId(), 311);
}

TEST_F(TestServerTest, PlacesGoToGreetingsNotToConnections)
{
    TestServerOptions options = Options();
    options.joiningConnections = 4;
    StartServer(options);
    // Six connections that never greet: the two oldest are closed for the
    // newer ones, and none holds a place.
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 6; ++i)
        silent.push_back(std::make_unique<RawClient>(server->Port()));
    for (int i : {0, 1})
        EXPECT_TRUE(silent[i]->Closed()) << i;
    EXPECT_EQ(silent[5]->NextId(100), 0);
    EXPECT_FALSE(silent[5]->closed);
    Join(4);
    // With every place taken a newcomer is turned away.
    RawClient fifth(server->Port());
    EXPECT_TRUE(fifth.Closed());
}

// A player from one address connects and greets only after another address
// has opened more connections than may wait, none of which greets: the
// flood closes its own, and the player is welcomed.
TEST_F(TestServerTest, AFloodOfConnectionsFromOneAddressClosesOnlyItsOwn)
{
    TestServerOptions options = Options();
    options.joinMs = 60000;
    StartServer(options);
    RawClient player(server->Port(), "127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(player.connected);
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i <= options.joiningConnections; ++i)
    {
        flood.push_back(std::make_unique<RawClient>(server->Port()));
        ASSERT_TRUE(flood.back()->connected);
    }
    // The last one is taken once the server has closed the oldest.
    EXPECT_TRUE(flood[flood.size() - 1 - options.joiningPerAddress]->Closed());
    player.Send(100);
    EXPECT_EQ(player.NextId(), 101);
}

// Past the bound of all addresses, the address with the most waiting
// connections gives way, though another's is older.
TEST_F(TestServerTest, PastTheBoundOfAllTheAddressWithTheMostWaitingGivesWay)
{
    TestServerOptions options = Options();
    options.joiningConnections = 4;
    options.joiningPerAddress = 3;
    StartServer(options);
    RawClient other(server->Port(), "127.0.0.1", "127.0.0.4");
    std::vector<std::unique_ptr<RawClient>> many;
    for (int i = 0; i < 3; ++i)
        many.push_back(std::make_unique<RawClient>(server->Port(), "127.0.0.1", "127.0.0.3"));
    EXPECT_EQ(other.NextId(100), 0);
    RawClient newest(server->Port(), "127.0.0.1", "127.0.0.5");
    EXPECT_TRUE(many[0]->Closed());
    for (RawClient *open : {many[1].get(), many[2].get(), &other, &newest})
    {
        open->Send(100);
        EXPECT_EQ(open->NextId(), 101);
    }
}

} // namespace
