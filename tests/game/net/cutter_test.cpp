// Cutting received bytes into messages: whole messages in one receive, one
// message over two receives, boundaries, and lengths no message can have.
#include <gtest/gtest.h>

#include <vector>

#include "net/cmessagecutter.h"

namespace
{

// Builds the wire layout: a little-endian length that counts the 4-byte header, a little-endian
// id, then 4 × fields filler bytes 0, 1, 2… For example, Message(307, 4) is 20 bytes and starts
// 20, 0, 51, 1.
std::vector<BYTE> Message(WORD id, int fields)
{
    WORD size = (WORD)(4 + 4 * fields);
    std::vector<BYTE> bytes = {(BYTE)size, (BYTE)(size >> 8), (BYTE)id, (BYTE)(id >> 8)};
    for (int i = 0; i < 4 * fields; ++i)
        bytes.push_back((BYTE)i);
    return bytes;
}

std::vector<BYTE> Join(std::vector<std::vector<BYTE>> parts)
{
    std::vector<BYTE> all;
    for (auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Cut
{
    bool sound;
    int consumed;
    std::vector<WORD> ids;
};

Cut CutHeldBytes(const std::vector<BYTE> &held)
{
    // The batch is static, so it is reused by every call. Only its first iCount offsets are read
    // after each cut.
    static CReceivedBatch batch;
    Cut cut;
    cut.sound = CutMessages(held.data(), (int)held.size(), &batch, &cut.consumed);
    for (int i = 0; i < batch.iCount; ++i)
        cut.ids.push_back(ReadWireWord(held.data() + batch.offsets[i] + 2));
    return cut;
}

TEST(CutterTest, WholeMessagesAreCutInOrderAndTheRestWaits)
{
    struct Case
    {
        const char *what;
        std::vector<BYTE> held;
        bool sound;
        int consumed;
        std::vector<WORD> ids;
    };
    const std::vector<BYTE> throw307 = Message(307, 4), creature313 = Message(313, 2);
    // Worked lengths: 20 + 12 = 32 for two messages in one receive; 20 bytes consumed when only 5
    // of the second message's 12 bytes are present; 4 + 4 × 2047 = 8192 for the largest. Three
    // lengths are unsound: 0x2001 is 8193, one past that largest; 3 and 0 are shorter than the
    // header.
    const Case cases[] = {
        {"nothing", {}, true, 0, {}},
        {"one length byte", {8}, true, 0, {}},
        {"header only", Message(121, 0), true, 4, {121}},
        {"two in one receive", Join({throw307, creature313}), true, 32, {307, 313}},
        {"ends on a boundary", Join({creature313, creature313}), true, 24, {313, 313}},
        {"second one split", Join({throw307, std::vector<BYTE>(creature313.begin(), creature313.begin() + 5)}), true,
         20, {307}},
        {"largest message", Message(1, 2047), true, 8192, {1}},
        {"length 3", {3, 0, 1, 0}, false, 0, {}},
        {"length 0 after a message", Join({creature313, {0, 0, 0, 0}}), false, 12, {313}},
        {"length above the buffer", {0x01, 0x20, 1, 0}, false, 0, {}},
    };
    for (const Case &c : cases)
    {
        Cut cut = CutHeldBytes(c.held);
        EXPECT_EQ(cut.sound, c.sound) << c.what;
        EXPECT_EQ(cut.consumed, c.consumed) << c.what;
        EXPECT_EQ(cut.ids, c.ids) << c.what;
    }
}

TEST(CutterTest, EverySplitOfAStreamGivesTheSameMessages)
{
    const std::vector<BYTE> stream =
        Join({Message(101, 3), Message(102, 1), Message(121, 0), Message(307, 4), Message(313, 2)});
    // Every split from 0 to the full size is tried, including an empty first receive and an empty
    // second one.
    for (size_t split = 0; split <= stream.size(); ++split)
    {
        std::vector<BYTE> held(stream.begin(), stream.begin() + split);
        Cut first = CutHeldBytes(held);
        ASSERT_TRUE(first.sound);
        // Like a receive buffer, the unconsumed tail is kept and the rest of the stream is
        // appended. So the second cut must consume everything, and the ids from both cuts together
        // must match the stream's order.
        held.erase(held.begin(), held.begin() + first.consumed);
        held.insert(held.end(), stream.begin() + split, stream.end());
        Cut second = CutHeldBytes(held);
        ASSERT_TRUE(second.sound);
        EXPECT_EQ(second.consumed, (int)held.size()) << split; // held 0 afterwards
        std::vector<WORD> all = first.ids;
        all.insert(all.end(), second.ids.begin(), second.ids.end());
        EXPECT_EQ(all, (std::vector<WORD>{101, 102, 121, 307, 313})) << split;
    }
}

} // namespace
