// What one player can make the test server send the others: a place only
// where it can stand, a throw only as the games would take and play it,
// emoticons in its own name only, relays within a budget of bytes and
// messages that neither its flood nor its long wait can pass, and nothing
// that keeps a turn's messages from a client on a slow link.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "framing.h"
#include "net/netmessages.h"
#include "rawclient.h"
#include "testserverfixture.h"
#include "throwcheck.h"

namespace
{
const std::vector<uint32_t> kThrow = {1, FloatBits(100.0f), FloatBits(45.0f), FloatBits(0.0f)};
const std::vector<uint32_t> kCreature = {FloatBits(10.0f), FloatBits(20.0f)};
// On player 0's side of map 1's board (5 x 5).
const std::vector<uint32_t> kPlace = {FloatBits(-20.0f), FloatBits(360.0f)};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ThrowCase
{
    const char *what;
    bool aimed; // a 304 went out before it
    std::vector<uint32_t> thrown; // none: no 306
    std::vector<uint32_t> creature;
};

const ThrowCase kRefused[] = {
    {"a creature without a throw", true, {}, kCreature},
    {"a throw no aim began", false, kThrow, kCreature},
    {"fruit kind 5", true, {5, FloatBits(50.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"fruit kind 0", true, {0, FloatBits(50.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"power 150", true, {2, FloatBits(150.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"power below 0", true, {2, FloatBits(-1.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"elevation 91", true, {2, FloatBits(50.0f), FloatBits(91.0f), FloatBits(0.0f)}, kCreature},
    {"aim yaw not a number", true, {2, FloatBits(50.0f), FloatBits(45.0f), FloatBits(kNaN)}, kCreature},
    {"creature angle below 0", true, kThrow, {FloatBits(-1.0f), FloatBits(20.0f)}},
    {"creature wave infinite", true, kThrow, {FloatBits(10.0f), FloatBits(INFINITY)}},
};

// The game's check of the server message the frame would be relayed as.
bool GameTakes(uint16_t relayId, const std::vector<uint32_t> &fields)
{
    const std::vector<uint8_t> bytes = EncodeFrame(relayId, fields);
    return NetMessageIsSound(bytes.data(), (int)bytes.size());
}

Frame AsFrame(const std::vector<uint32_t> &fields)
{
    std::vector<uint8_t> bytes = EncodeFrame(0, fields);
    std::vector<Frame> frames;
    TakeFrames(&bytes, &frames);
    return frames.at(0);
}

TEST(ThrowCheckTest, TheServerTakesAThrowAsTheGamesDo)
{
    std::vector<ThrowCase> cases(std::begin(kRefused), std::end(kRefused));
    cases.push_back(
        {"the strongest throw", true, {4, FloatBits(100.0f), FloatBits(90.0f), FloatBits(-90.0f)}, kCreature});
    cases.push_back({"the weakest throw", true, {1, FloatBits(0.0f), FloatBits(0.0f), FloatBits(90.0f)}, {0, 0}});
    for (const ThrowCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.thrown.empty())
        {
            EXPECT_EQ(ThrowIsSound(AsFrame(c.thrown)), GameTakes(307, c.thrown));
        }
        EXPECT_EQ(CreatureIsSound(AsFrame(c.creature)), GameTakes(313, c.creature));
    }
}

TEST_F(TestServerTest, AThrowTheGamesRefuseOrWouldNotPlayLeavesTheTurnRunning)
{
    for (const ThrowCase &c : kRefused)
    {
        SCOPED_TRACE(c.what);
        StartServer(Options());
        clients.clear();
        Join(2);
        StartMatch();
        if (c.aimed)
        {
            clients[0]->Send(304, kPlace);
            EXPECT_EQ(clients[1]->NextId(), 305);
        }
        if (!c.thrown.empty())
            clients[0]->Send(306, c.thrown);
        clients[0]->Send(312, c.creature);
        // Nothing of it goes out, and the thrower may still walk, aim and
        // throw.
        clients[0]->Send(298, kPlace);
        EXPECT_EQ(clients[1]->NextId(), 299);
        clients[0]->Send(304, kPlace);
        EXPECT_EQ(clients[1]->NextId(), 305);
        clients[0]->Send(306, kThrow);
        clients[0]->Send(312, kCreature);
        EXPECT_EQ(clients[1]->NextId(), 307);
        EXPECT_EQ(clients[1]->NextId(), 313);
    }
}

TEST_F(TestServerTest, APlaceOffThePlayersSideGoesNowhereAndBeginsNoAim)
{
    Join(2);
    StartMatch();
    // Above the middle tile, above the board's edge, on the other's side.
    const float off[][2] = {{0.0f, 0.0f}, {0.0f, 290.0f}, {0.0f, -360.0f}};
    for (const auto &at : off)
    {
        clients[0]->Send(298, {FloatBits(at[0]), FloatBits(at[1])});
        clients[0]->Send(304, {FloatBits(at[0]), FloatBits(at[1])});
    }
    clients[0]->Send(306, kThrow);
    clients[0]->Send(312, kCreature);
    clients[0]->Send(298, kPlace);
    Frame stand = clients[1]->Next();
    EXPECT_EQ(stand.id, 299);
    EXPECT_EQ(stand.body, AsFrame(kPlace).body);
    clients[0]->Send(304, kPlace);
    clients[0]->Send(306, kThrow);
    clients[0]->Send(312, kCreature);
    for (uint16_t id : {305, 307, 313})
        EXPECT_EQ(clients[1]->NextId(), id);
}

// A turn walks 199 units at most from where the player was last known to
// stand (its side's middle, or its last aim), a place past that goes
// nowhere. Stands and walk steps, which a lagging game may not hear, move
// nothing: a turn without an aim adds its walk to the next; an aim is where
// the next turn's walk begins.
TEST_F(TestServerTest, APlacePastTheTurnsWalkGoesNowhere)
{
    Join(2);
    StartMatch();
    const auto place = [](float x) { return std::vector<uint32_t>{FloatBits(x), FloatBits(360.0f)}; };
    // Both turns run out, each player's turn end sent.
    const auto endTurns = [this] {
        for (int turn : {0, 1})
        {
            clients[turn]->Send(310);
            EXPECT_EQ(clients[1 - turn]->NextId(), 311);
            for (int i : {0, 1})
                clients[i]->Send(308, {(uint32_t)i});
            for (auto &client : clients)
                ASSERT_EQ(client->NextId(), 309);
        }
    };
    const auto expectStand = [this, &place](float x) {
        Frame stand = clients[1]->Next();
        EXPECT_EQ(stand.id, 299);
        EXPECT_EQ(stand.body, AsFrame(place(x)).body) << x;
    };
    // From the middle of player 0's side: its corner, and a step past the walk.
    for (float x : {360.0f, 200.0f, -200.0f})
    {
        clients[0]->Send(298, place(x));
        clients[0]->Send(304, place(x));
    }
    // The whole walk either way, counted from where the turn began.
    for (float x : {199.0f, -199.0f})
    {
        clients[0]->Send(298, place(x));
        expectStand(x);
    }
    for (int i = 0; i < 100; ++i)
        clients[0]->Send(300);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(clients[1]->NextId(), 301);
    endTurns();
    // No aim: the next turn reaches two turns' walk from the middle, and
    // aims there.
    clients[0]->Send(298, place(300.0f));
    expectStand(300.0f);
    clients[0]->Send(304, place(300.0f));
    EXPECT_EQ(clients[1]->NextId(), 305);
    endTurns();
    // The turn after the aim reaches 199 from it.
    clients[0]->Send(298, place(100.0f));
    clients[0]->Send(298, place(101.0f));
    expectStand(101.0f);
}

// An aim, and a throw left without its creature, in one turn count for
// nothing in the player's next turn.
TEST_F(TestServerTest, AnAimOrThrowLeftInATurnIsGoneByTheNext)
{
    Join(2);
    StartMatch();
    clients[0]->Send(304, kPlace);
    clients[0]->Send(306, kThrow);
    clients[0]->Send(310);
    for (uint16_t id : {305, 311})
        EXPECT_EQ(clients[1]->NextId(), id);
    // Player 1's turn runs out too, and player 0's comes again.
    for (int turn = 0; turn < 2; ++turn)
    {
        clients[0]->Send(308, {0});
        clients[1]->Send(308, {1});
        for (auto &c : clients)
            ASSERT_EQ(c->NextId(), 309);
        if (turn == 0)
        {
            clients[1]->Send(310);
            ASSERT_EQ(clients[0]->NextId(), 311);
        }
    }
    clients[0]->Send(306, kThrow);
    clients[0]->Send(312, kCreature);
    clients[0]->Send(304, kPlace);
    clients[0]->Send(312, kCreature);
    clients[0]->Send(298, kPlace);
    for (uint16_t id : {305, 299})
        EXPECT_EQ(clients[1]->NextId(), id);
}

TEST_F(TestServerTest, AnEmoticonNamesThePlayerWhoSentIt)
{
    Join(3);
    StartMatch();
    clients[1]->Send(330, {0, 2});
    clients[2]->Send(330, {7, 3});
    for (int i : {0, 2})
    {
        Frame emoticon = clients[i]->Next();
        ASSERT_EQ(emoticon.id, 331);
        EXPECT_EQ(emoticon.Int(0), 1);
        EXPECT_EQ(emoticon.Int(1), 2);
    }
    for (int i : {0, 1})
    {
        Frame emoticon = clients[i]->Next();
        ASSERT_EQ(emoticon.id, 331);
        EXPECT_EQ(emoticon.Int(0), 2);
        EXPECT_EQ(emoticon.Int(1), 3);
    }
}

TEST_F(TestServerTest, APlayersFloodCostsTheOthersNothing)
{
    Join(3);
    StartMatch();
    // Player 1 sends some 2 MB of emoticons while the others read nothing:
    // the server relays what one second's budget allows of it.
    std::vector<uint8_t> flood;
    const std::vector<uint8_t> emoticon = EncodeFrame(330, {1, 0});
    while (flood.size() < 2 * 1024 * 1024)
        flood.insert(flood.end(), emoticon.begin(), emoticon.end());
    const size_t sent = flood.size() / emoticon.size();
    EXPECT_TRUE(clients[1]->SendAll(flood));
    // After the flood, player 0's stand reaches player 2 and player 2's
    // emoticon reaches player 0. The kernel may hold the whole flood when
    // they are sent, so the server may read them before it: what the flood
    // brings is counted until the server has passed on all it will.
    clients[0]->Send(298, {FloatBits(1.0f), FloatBits(360.0f)});
    clients[2]->Send(330, {2, 3});
    for (int i : {0, 2})
    {
        size_t relayed = 0;
        std::vector<uint16_t> others;
        for (Frame frame = clients[i]->Next(); frame.id != 0; frame = clients[i]->Next(300))
        {
            if (frame.id == 331 && frame.Int(0) == 1)
                ++relayed;
            else
                others.push_back(frame.id);
        }
        EXPECT_EQ(others, std::vector<uint16_t>{(uint16_t)(i == 0 ? 331 : 299)});
        EXPECT_GT(relayed, 0u) << i;
        EXPECT_LT(relayed, sent / 10);
    }
    for (auto &c : clients)
        EXPECT_FALSE(c->closed);
}

TEST_F(TestServerTest, AWaitBuildsUpNoMoreThanOneSecondsRelays)
{
    TestServerOptions options = Options();
    options.relayBytesPerSecond = 600; // 50 emoticons a second
    StartServer(options);
    Join(3);
    StartMatch();
    // Player 1 says nothing for two seconds, then 200 emoticons at once;
    // player 2's emoticon after them marks the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    std::vector<uint8_t> burst;
    const std::vector<uint8_t> emoticon = EncodeFrame(330, {1, 0});
    for (int i = 0; i < 200; ++i)
        burst.insert(burst.end(), emoticon.begin(), emoticon.end());
    EXPECT_TRUE(clients[1]->SendAll(burst));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    clients[2]->Send(330, {2, 3});
    int relayed = 0;
    Frame frame;
    for (frame = clients[0]->Next(); frame.id == 331 && frame.Int(0) == 1; frame = clients[0]->Next())
        ++relayed;
    EXPECT_EQ(frame.id, 331);
    EXPECT_EQ(frame.Int(0), 2);
    EXPECT_GE(relayed, 45);
    EXPECT_LE(relayed, 55);
}

// 1,000 small messages in one burst are well within the bytes a second, but
// not within the messages: the others get what the message rate allows,
// and a throw into an aim after a flood of walks still comes through.
TEST_F(TestServerTest, AFloodOfSmallMessagesIsHeldToTheMessageRate)
{
    Join(3);
    StartMatch();
    const TestServerOptions options = Options();
    const int burst = 1000;
    ASSERT_LT(burst * 12, options.relayBytesPerSecond);
    const auto started = std::chrono::steady_clock::now();
    // What the rate allows from the start of the burst until now.
    const auto allowed = [&] {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return options.relayMessagesPerSecond * (1.0 + seconds);
    };
    const auto repeated = [&](uint16_t id, const std::vector<uint32_t> &fields) {
        std::vector<uint8_t> bytes;
        const std::vector<uint8_t> frame = EncodeFrame(id, fields);
        for (int i = 0; i < burst; ++i)
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        return bytes;
    };
    // The turn player begins its aim, walks a burst, then throws.
    clients[0]->Send(304, kPlace);
    ASSERT_TRUE(clients[0]->SendAll(repeated(298, kPlace)));
    clients[0]->Send(306, kThrow);
    clients[0]->Send(312, kCreature);
    for (int i : {1, 2})
    {
        ASSERT_EQ(clients[i]->NextId(), 305);
        int stands = 0;
        Frame frame;
        for (frame = clients[i]->Next(); frame.id == 299; frame = clients[i]->Next())
            ++stands;
        EXPECT_EQ(frame.id, 307);
        EXPECT_EQ(clients[i]->NextId(), 313);
        EXPECT_GT(stands, 0);
        EXPECT_LE(stands, allowed()) << i;
    }
    // Another player's emoticons, until the server has passed on all it will.
    ASSERT_TRUE(clients[1]->SendAll(repeated(330, {1, 0})));
    for (int i : {0, 2})
    {
        int emoticons = 0;
        while (clients[i]->NextId(300) == 331)
            ++emoticons;
        EXPECT_GT(emoticons, 0);
        EXPECT_LE(emoticons, allowed()) << i;
    }
}

// A game sends a stand or a walk every step of its own turn and its aim
// after them: on the tests' clock a turn left to run out and the next turn's
// walk spend more than a second's budget in a blink. The aim after such a
// flood still goes out, and the throw into it with it.
TEST_F(TestServerTest, AnAimAfterAFloodOfTheSendersOwnWalksBeginsItsThrow)
{
    Join(3);
    StartMatch();
    std::vector<uint8_t> turn;
    const std::vector<uint8_t> stand = EncodeFrame(298, kPlace);
    for (int i = 0; i < 1000; ++i)
        turn.insert(turn.end(), stand.begin(), stand.end());
    for (const std::vector<uint8_t> &frame :
         {EncodeFrame(304, kPlace), EncodeFrame(306, kThrow), EncodeFrame(312, kCreature)})
        turn.insert(turn.end(), frame.begin(), frame.end());
    ASSERT_TRUE(clients[0]->SendAll(turn));
    for (int i : {1, 2})
    {
        int stands = 0;
        Frame frame;
        for (frame = clients[i]->Next(); frame.id == 299; frame = clients[i]->Next())
            ++stands;
        EXPECT_LT(stands, 1000) << i;
        EXPECT_EQ(frame.id, 305) << i;
        EXPECT_EQ(clients[i]->NextId(), 307) << i;
        EXPECT_EQ(clients[i]->NextId(), 313) << i;
    }
}

// Without any budget only each turn's first aim goes out: a second aim in
// the turn, the walks and the emoticons are held to it.
TEST_F(TestServerTest, OnlyEachTurnsFirstAimPassesTheBudget)
{
    TestServerOptions options = Options();
    options.relayMessagesPerSecond = 0;
    StartServer(options);
    Join(2);
    StartMatch();
    for (int turn = 0; turn < 2; ++turn)
    {
        SCOPED_TRACE(turn);
        RawClient &player = *clients[turn];
        RawClient &other = *clients[1 - turn];
        // On the side of player 0, then of player 1.
        const std::vector<uint32_t> place = {FloatBits(20.0f), FloatBits(turn == 0 ? 360.0f : -360.0f)};
        player.Send(298, place);
        player.Send(330, {(uint32_t)turn, 1});
        player.Send(304, place);
        player.Send(304, place);
        player.Send(306, kThrow);
        player.Send(312, kCreature);
        std::vector<uint16_t> relayed;
        for (Frame frame = other.Next(); frame.id != 0; frame = other.Next(300))
            relayed.push_back(frame.id);
        EXPECT_EQ(relayed, (std::vector<uint16_t>{305, 307, 313}));
        clients[0]->Send(308, {0});
        clients[1]->Send(308, {1});
        for (auto &c : clients)
            ASSERT_EQ(c->NextId(), 309);
    }
}

// A client on a slow link beside a flooding peer: once what waits for it
// has waited longer than `laggingMs`, the flood's emoticons are no longer
// sent to it, and the turn's messages reach it in their order behind little;
// a client that reads gets every emoticon, and the slow one gets them again
// once it has caught up.
TEST_F(TestServerTest, ATurnsMessagesReachALaggingClientWhateverOthersSend)
{
    TestServerOptions options = Options();
    options.relayMessagesPerSecond = 2000;
    options.laggingMs = 200;
    StartServer(options);
    Join(2);
    Join(1, 42, 2048); // player 2: little fits on its way, and it reads nothing for now
    StartMatch();
    // Player 1 sends 1,500 emoticons a second for two seconds; the turn
    // player aims after one second and times out at the end, reading all
    // along.
    const std::vector<uint8_t> emoticon = EncodeFrame(330, {1, 0});
    int flooded = 0, readBy0 = 0;
    bool aimed = false;
    const auto start = std::chrono::steady_clock::now();
    for (double elapsed = 0; elapsed < 2.0;
         elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count())
    {
        std::vector<uint8_t> burst;
        for (; flooded < (int)(elapsed * 1500); ++flooded)
            burst.insert(burst.end(), emoticon.begin(), emoticon.end());
        ASSERT_TRUE(clients[1]->SendAll(burst));
        if (!aimed && elapsed >= 1.0)
            clients[0]->Send(304, kPlace);
        aimed = aimed || elapsed >= 1.0;
        for (Frame frame = clients[0]->Next(0); frame.id != 0; frame = clients[0]->Next(0))
            readBy0 += frame.id == 331;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    clients[0]->Send(310);
    while (clients[0]->NextId(300) == 331)
        ++readBy0;
    EXPECT_EQ(readBy0, flooded);
    int readBy2 = 0;
    std::vector<uint16_t> turn;
    for (Frame frame = clients[2]->Next(); frame.id != 0; frame = clients[2]->Next(300))
    {
        if (frame.id == 331)
            ++readBy2;
        else
            turn.push_back(frame.id);
    }
    EXPECT_EQ(turn, (std::vector<uint16_t>{305, 311}));
    EXPECT_LT(readBy2, flooded / 2);
    clients[1]->Send(330, {1, 2});
    EXPECT_EQ(clients[2]->NextId(), 331);
    for (auto &c : clients)
        EXPECT_FALSE(c->closed);
}

} // namespace
