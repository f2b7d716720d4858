// The check of received values: each field against what a sender makes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "net/cpacket.h"
#include "net/netmessages.h"

namespace
{

struct Field
{
    bool isFloat;
    int i;
    float f;
};
Field I(int v) { return {false, v, 0}; }
Field F(float v) { return {true, 0, v}; }

// Writes the id's packet field by field, each as its four raw bytes in order, and asks
// NetMessageIsSound about the finished bytes. Because the bytes are copied as memory, I(1) and
// F(1) give different bodies.
bool Check(WORD id, std::vector<Field> fields)
{
    CPacket packet(id);
    for (const Field &field : fields)
    {
        if (field.isFloat)
            packet.Write(&field.f, 4);
        else
            packet.Write(&field.i, 4);
    }
    return NetMessageIsSound(packet.GetData(), packet.GetSize());
}

TEST(NetMessagesTest, ValuesOutsideWhatASenderMakesAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char *what;
        WORD id;
        std::vector<Field> fields;
        bool sound;
    };
    // Accepted and refused neighbours mark the limits the cases check. Stand ±1000 passes but
    // 1000.5 fails, and wind power 2.99 passes but 3.5 fails. Throw kind 4 passes while 0 and 5
    // fail. A welcome with one field fails for being short. An id without rules of its own passes
    // even holding NaN.
    const Case cases[] = {
        {"welcome", SC_WELCOME, {I(3), I(2), I(-12345)}, true},
        {"welcome index 4", SC_WELCOME, {I(4), I(1), I(0)}, false},
        {"welcome map 3", SC_WELCOME, {I(0), I(3), I(0)}, false},
        {"welcome short: map 0", SC_WELCOME, {I(0)}, false},
        {"joined -1", SC_JOINED, {I(-1)}, false},
        {"map 2", SC_MAP, {I(2)}, true},
        {"map 0", SC_MAP, {I(0)}, false},
        {"wind", SC_NEXT_TURN, {F(359), F(2.99f)}, true},
        {"wind power 3.5", SC_NEXT_TURN, {F(10), F(3.5f)}, false},
        {"wind NaN", SC_MATCH_START, {F(nan), F(1)}, false},
        {"stand", SC_STAND, {F(-1000), F(1000)}, true},
        {"stand far", SC_STAND, {F(0), F(1000.5f)}, false},
        {"aim infinite", SC_AIM, {F(inf), F(0)}, false},
        {"throw", SC_THROW, {I(4), F(100), F(90), F(-90)}, true},
        {"throw kind 0", SC_THROW, {I(0), F(50), F(45), F(0)}, false},
        {"throw kind 5", SC_THROW, {I(5), F(50), F(45), F(0)}, false},
        {"throw power -1", SC_THROW, {I(1), F(-1), F(45), F(0)}, false},
        {"throw elevation 91", SC_THROW, {I(1), F(50), F(91), F(0)}, false},
        {"throw yaw NaN", SC_THROW, {I(1), F(50), F(45), F(nan)}, false},
        {"creature", SC_CREATURE, {F(12345), F(99999)}, true},
        {"creature negative", SC_CREATURE, {F(-1), F(0)}, false},
        {"world time 3600.5", SC_WORLD_TIME, {F(3600.5f)}, true},
        {"world time negative", SC_WORLD_TIME, {F(-0.1f)}, false},
        {"emoticon 4 of player 1", SC_EMOTICON, {I(1), I(4)}, true},
        {"emoticon of player 7", SC_EMOTICON, {I(7), I(0)}, false},
        {"an id nobody reads", 999, {F(nan)}, true},
    };
    // The case's text goes out with any failed expectation, so the report names the message and
    // value that broke.
    for (const Case &c : cases)
        EXPECT_EQ(Check(c.id, c.fields), c.sound) << c.what;
}

} // namespace
