// What one player can make the test server send the others: a throw only as
// the games would take it, emoticons in its own name only, and relays within
// a budget of bytes and messages that its flood cannot pass.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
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
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ThrowCase
{
    const char *what;
    std::vector<uint32_t> thrown; // none: no 306
    std::vector<uint32_t> creature;
};

const ThrowCase kRefused[] = {
    {"a creature without a throw", {}, kCreature},
    {"fruit kind 5", {5, FloatBits(50.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"fruit kind 0", {0, FloatBits(50.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"power 150", {2, FloatBits(150.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"power below 0", {2, FloatBits(-1.0f), FloatBits(45.0f), FloatBits(0.0f)}, kCreature},
    {"elevation 91", {2, FloatBits(50.0f), FloatBits(91.0f), FloatBits(0.0f)}, kCreature},
    {"aim yaw not a number", {2, FloatBits(50.0f), FloatBits(45.0f), FloatBits(kNaN)}, kCreature},
    {"creature angle below 0", kThrow, {FloatBits(-1.0f), FloatBits(20.0f)}},
    {"creature wave infinite", kThrow, {FloatBits(10.0f), FloatBits(INFINITY)}},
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
    cases.push_back({"the strongest throw", {4, FloatBits(100.0f), FloatBits(90.0f), FloatBits(-90.0f)}, kCreature});
    cases.push_back({"the weakest throw", {1, FloatBits(0.0f), FloatBits(0.0f), FloatBits(90.0f)}, {0, 0}});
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

TEST_F(TestServerTest, AThrowTheGamesRefuseLeavesTheTurnRunning)
{
    for (const ThrowCase &c : kRefused)
    {
        SCOPED_TRACE(c.what);
        StartServer(Options());
        clients.clear();
        Join(2);
        StartMatch();
        if (!c.thrown.empty())
            clients[0]->Send(306, c.thrown);
        clients[0]->Send(312, c.creature);
        // Nothing of it goes out, and the thrower may still walk and throw.
        clients[0]->Send(298, {FloatBits(1.0f), FloatBits(2.0f)});
        EXPECT_EQ(clients[1]->NextId(), 299);
        clients[0]->Send(306, kThrow);
        clients[0]->Send(312, kCreature);
        EXPECT_EQ(clients[1]->NextId(), 307);
        EXPECT_EQ(clients[1]->NextId(), 313);
    }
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
    clients[0]->Send(298, {FloatBits(1.0f), FloatBits(2.0f)});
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

// 1,000 small messages in one burst are well within the bytes a second, but
// not within the messages: the others get what the message rate allows,
// and a throw after a flood of walks still comes through.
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
    // The turn player walks a burst, then throws.
    ASSERT_TRUE(clients[0]->SendAll(repeated(298, {FloatBits(1.0f), FloatBits(2.0f)})));
    clients[0]->Send(306, kThrow);
    clients[0]->Send(312, kCreature);
    for (int i : {1, 2})
    {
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

} // namespace
