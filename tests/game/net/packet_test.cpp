// Protocol messages: the frame a packet builds, reading fields back, the
// limits of the buffer, and packets filled from received bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/cpacket.h"

namespace
{

// The bytes from GetData up to GetSize, header included, so a whole frame can be compared byte for
// byte with an expected vector.
std::vector<BYTE> Frame(const CPacket &packet)
{
    return std::vector<BYTE>(packet.GetData(), packet.GetData() + packet.GetSize());
}

TEST(PacketTest, FramesAreLengthIdThenFieldsLittleEndian)
{
    struct Case
    {
        const char *what;
        WORD id;
        std::vector<float> floats;
        std::vector<int> ints;
        std::vector<BYTE> frame;
    };
    // Each frame is a two-byte little-endian length that counts the four header bytes, then a
    // two-byte id, then the fields. In "two i32", 0x0C = 4 + 2 * 4, id 330 = 0x014A goes out as 4A
    // 01, and -1 becomes FF FF FF FF.
    const Case cases[] = {
        {"header only", 100, {}, {}, {0x04, 0x00, 0x64, 0x00}},
        {"f32 1.5", 320, {1.5f}, {}, {0x08, 0x00, 0x40, 0x01, 0x00, 0x00, 0xC0, 0x3F}},
        {"two i32", 330, {}, {2, -1}, {0x0C, 0x00, 0x4A, 0x01, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"id above 255", 0x1234, {}, {0x01020304}, {0x08, 0x00, 0x34, 0x12, 4, 3, 2, 1}},
    };
    for (const Case &c : cases)
    {
        CPacket packet;
        packet.SetId(c.id);
        for (int v : c.ints)
            packet.Write(&v, 4);
        for (float v : c.floats)
            packet.Write(&v, 4);
        EXPECT_EQ(Frame(packet), c.frame) << c.what;
        EXPECT_EQ(packet.GetSize(), c.frame.size()) << c.what;
        // The body size leaves out the four header bytes, so it is the frame's size minus 4.
        EXPECT_EQ(packet.GetBodySize(), (int)c.frame.size() - 4) << c.what;
        EXPECT_EQ(packet.GetId(), c.id) << c.what;
    }
}

TEST(PacketTest, AFreshPacketIsAnEmptyMessageAndNotComplete)
{
    CPacket packet;
    EXPECT_EQ(packet.GetSize(), 4);
    EXPECT_EQ(packet.GetId(), 0);
    EXPECT_EQ(packet.GetBodySize(), 0);
    EXPECT_TRUE(packet.HasHeader());
    // With no bytes received, the cleared length of 4 is not enough to make the packet complete.
    // By contrast, the four received bytes 04 00 01 00 in CompletenessFollowsTheLengthField do
    // count as complete.
    EXPECT_FALSE(packet.IsComplete());
    CPacket withId(121);
    EXPECT_EQ(withId.GetId(), 121);
}

TEST(PacketTest, FieldsReadBackInOrderAndMissingOnesReadZero)
{
    CPacket packet(307);
    int kind = 3;
    float power = 55.5f, elevation = 61.0f;
    packet.Write(&kind, 4);
    packet.Write(&power, 4);
    packet.Write(&elevation, 4);
    CPacket received;
    received.SetFromBuffer(packet.GetData(), packet.GetSize());
    EXPECT_TRUE(received.IsComplete());
    // 16 = 4 header bytes + three 4-byte fields, so GetLength counts the header as well.
    EXPECT_EQ(received.GetLength(), 16);
    int k = 0;
    float p = 0, e = 0, yaw = 9;
    received.Read(&k, 4);
    received.Read(&p, 4);
    received.Read(&e, 4);
    received.Read(&yaw, 4); // the fourth field is missing
    EXPECT_EQ(k, 3);
    EXPECT_EQ(p, 55.5f);
    EXPECT_EQ(e, 61.0f);
    // Reading past the written fields gives 0, overwriting the 9 that yaw held before.
    EXPECT_EQ(yaw, 0.0f);
}

TEST(PacketTest, WritesStopAtTheLargestBody)
{
    CPacket packet(1);
    std::vector<BYTE> body(CPacket::MAX_BODY_SIZE, 0xAB);
    EXPECT_TRUE(packet.Write(body.data(), CPacket::MAX_BODY_SIZE - 4));
    int field = 7;
    // The two writes together reach the body limit exactly. The third write is refused and leaves
    // the size unchanged.
    EXPECT_TRUE(packet.Write(&field, 4));
    EXPECT_EQ(packet.GetSize(), 8192);
    EXPECT_FALSE(packet.Write(&field, 4));
    EXPECT_EQ(packet.GetSize(), 8192);
    EXPECT_EQ(packet.GetLength(), CPacket::MAX_BODY_SIZE);
}

TEST(PacketTest, ReadsPastTheBufferGiveZerosAndStayInside)
{
    std::vector<BYTE> full(CPacket::BUFFER_SIZE, 0x11);
    full[0] = 0x00;
    // The length field 0x2000 claims 8192 bytes; every byte after the header is 0x11.
    full[1] = 0x20; // 8192
    CPacket packet;
    packet.SetFromBuffer(full.data(), (int)full.size());
    std::vector<BYTE> skip(CPacket::MAX_BODY_SIZE - 2);
    packet.Read(skip.data(), (int)skip.size());
    int field = -1;
    packet.Read(&field, 4); // two bytes left in the buffer
    // Only two bytes were left, so the int takes 11 11 as its low bytes and zeros above them,
    // which reads as 0x1111 little-endian. The next read finds nothing at all and gives 0.
    EXPECT_EQ(field, 0x1111);
    packet.Read(&field, 4);
    EXPECT_EQ(field, 0);
}

TEST(PacketTest, FillingFromBytesClearsWhatWasThereBefore)
{
    CPacket packet(999);
    int big = 0x7FFFFFFF;
    for (int i = 0; i < 10; ++i)
        packet.Write(&big, 4);
    // Length 6, id 0x65 = 101, and a two-byte body 01 00. The ten large fields written before must
    // not show through after this.
    const BYTE small[] = {0x06, 0x00, 0x65, 0x00, 0x01, 0x00};
    packet.SetFromBuffer(small, sizeof(small));
    int first = 5, second = 5;
    packet.Read(&first, 4);
    packet.Read(&second, 4);
    EXPECT_EQ(packet.GetId(), 101);
    EXPECT_EQ(first, 1); // the two bytes sent, then the cleared rest
    EXPECT_EQ(second, 0);
}

TEST(PacketTest, CompletenessFollowsTheLengthField)
{
    struct Case
    {
        std::vector<BYTE> bytes;
        bool header, complete;
    };
    const Case cases[] = {
        {{}, true, false}, // the cleared header of an empty packet says 4
        {{0x03, 0x00, 0x01, 0x00}, false, false},
        {{0x04, 0x00, 0x01, 0x00}, true, true},
        {{0x08, 0x00, 0x01, 0x00}, true, true}, // as the protocol counts: held >= length - 4
        {{0x10, 0x00, 0x01, 0x00, 1, 2, 3, 4, 5, 6, 7}, true, false},
    };
    for (const Case &c : cases)
    {
        CPacket packet;
        packet.SetFromBuffer(c.bytes.data(), (int)c.bytes.size());
        EXPECT_EQ(packet.HasHeader(), c.header) << c.bytes.size();
        EXPECT_EQ(packet.IsComplete(), c.complete) << c.bytes.size();
    }
}

} // namespace
