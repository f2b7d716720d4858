// What one player can make the test server send the others: a throw only as
// the games would take it, emoticons in its own name only, and relays within
// a budget that its flood cannot pass.
#include <gtest/gtest.h>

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
    // emoticon reaches player 0.
    clients[0]->Send(298, {FloatBits(1.0f), FloatBits(2.0f)});
    clients[2]->Send(330, {2, 3});
    for (int i : {0, 2})
    {
        size_t relayed = 0;
        Frame frame;
        for (frame = clients[i]->Next(); frame.id == 331 && frame.Int(0) == 1; frame = clients[i]->Next())
            ++relayed;
        EXPECT_EQ(frame.id, i == 0 ? 331 : 299);
        EXPECT_GT(relayed, 0u);
        EXPECT_LT(relayed, sent / 10);
    }
    for (auto &c : clients)
        EXPECT_FALSE(c->closed);
}

} // namespace
