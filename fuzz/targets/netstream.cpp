// The network client's receive path: any bytes from the server, arriving in
// pieces of any size, are cut into messages, checked and queued in pool
// packets without reading or writing outside a buffer. Every message the
// stream holds before its first impossible length is queued (or dropped and
// counted once the pool is empty, which starting inputs of 6000 undrained
// messages reach); after an impossible length nothing of the stream is held;
// after the drain the whole pool is free again.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"
#include "support/fuzztarget.h"

namespace
{

// The client socket's receive path without a connection: bytes go straight
// into its receive buffer as a receive would put them there.
class FuzzSocket : public CClientSocket
{
public:
    // False once the stream turned out impossible to cut.
    bool Feed(const uint8_t *data, size_t size)
    {
        int space = 0;
        BYTE *start = GetReceiveSpace(&space);
        if (space <= 0)
            abort(); // a full buffer would end the stream for good
        int n = size < (size_t)space ? (int)size : space;
        memcpy(start, data, (size_t)n);
        if (!OnReceived(n))
            return false;
        return size == (size_t)n || Feed(data + n, size - (size_t)n);
    }
};

CNetClient *Client()
{
    static CNetClient *client = [] {
        CNetClient *made = new CNetClient();
        made->Init();
        return made;
    }();
    return client;
}

// What the stream holds: sound messages before the first impossible length.
struct Expected
{
    int sound;
    bool broken;
};

Expected Parse(const uint8_t *data, size_t size)
{
    Expected expected = {0, false};
    size_t offset = 0;
    while (size - offset >= 2)
    {
        int length = data[offset] | (data[offset + 1] << 8);
        if (length < 4 || length > 8192)
        {
            expected.broken = true;
            break;
        }
        if (size - offset < (size_t)length)
            break;
        expected.sound += NetMessageIsSound(data + offset, length) ? 1 : 0;
        offset += (size_t)length;
    }
    return expected;
}

} // namespace

// The first byte chooses the size of the pieces the rest arrives in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    CNetClient *client = Client();
    size_t piece = 1 + data[0] * 37;
    ++data;
    --size;
    int droppedBefore = client->GetDropped();
    FuzzSocket socket;
    for (size_t offset = 0; offset < size; offset += piece)
        if (!socket.Feed(data + offset, size - offset < piece ? size - offset : piece))
            break;
    Expected expected = Parse(data, size);
    if (expected.broken && socket.GetHeld() != 0)
        abort();
    int queued = 0;
    while (CPacket *packet = client->PopReceived())
    {
        if (client->IsConnectionLost(packet) || packet->GetSize() != packet->GetLength() ||
            !NetMessageIsSound(packet->GetData(), packet->GetSize()))
            abort();
        int fields[4];
        packet->Read(fields, sizeof(fields));
        client->ReleasePacket(packet);
        ++queued;
    }
    if (queued + client->GetDropped() - droppedBefore != expected.sound ||
        client->GetFreeCount() != CNetClient::POOL_SIZE)
        abort();
    return 0;
}

namespace
{
void Add(FuzzBytes *input, const std::vector<uint8_t> &frame) { input->insert(input->end(), frame.begin(), frame.end()); }

std::vector<uint8_t> Frame(uint16_t id, std::initializer_list<uint32_t> fields)
{
    uint16_t size = (uint16_t)(4 + 4 * fields.size());
    std::vector<uint8_t> bytes = {(uint8_t)size, (uint8_t)(size >> 8), (uint8_t)id, (uint8_t)(id >> 8)};
    for (uint32_t v : fields)
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(v >> (8 * i)));
    return bytes;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}
} // namespace

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // A match's worth of messages in pieces of 1, 38 and 75 bytes.
    for (uint8_t pieces : {0, 1, 2})
    {
        FuzzBytes input = {pieces};
        Add(&input, Frame(SC_WELCOME, {1, 2, 12345}));
        Add(&input, Frame(SC_JOINED, {2}));
        Add(&input, Frame(SC_START, {}));
        Add(&input, Frame(SC_MATCH_START, {Bits(123.0f), Bits(1.5f)}));
        Add(&input, Frame(SC_THROW, {3, Bits(55.0f), Bits(45.0f), Bits(-10.0f)}));
        Add(&input, Frame(SC_CREATURE, {Bits(90.5f), Bits(400.0f)}));
        Add(&input, Frame(SC_WORLD_TIME, {Bits(3600.5f)}));
        Add(&input, Frame(SC_EMOTICON, {1, 4}));
        Add(&input, Frame(SC_NEXT_TURN, {Bits(0.0f), Bits(2.99f)}));
        seeds->push_back(input);
    }
    // Values no sender makes: NaN, out of range, short messages, unknown ids.
    FuzzBytes values = {3};
    Add(&values, Frame(SC_THROW, {0, Bits(NAN), Bits(91.0f), Bits(0.0f)}));
    Add(&values, Frame(SC_WELCOME, {7}));
    Add(&values, Frame(SC_AIM, {Bits(INFINITY), 0}));
    Add(&values, Frame(999, {1, 2, 3, 4, 5}));
    seeds->push_back(values);
    // Impossible lengths after a good message.
    for (uint16_t bad : {0, 3, 8193, 0xFFFF})
    {
        FuzzBytes input = {5};
        Add(&input, Frame(SC_MAP, {2}));
        input.push_back((uint8_t)bad);
        input.push_back((uint8_t)(bad >> 8));
        input.insert(input.end(), {1, 0, 9, 9, 9, 9});
        seeds->push_back(input);
    }
    // 6000 messages that nobody drains until the end.
    FuzzBytes burst = {200};
    for (int i = 0; i < 6000; ++i)
        Add(&burst, Frame(SC_WORLD_TIME, {Bits((float)i)}));
    seeds->push_back(burst);
    // The largest message.
    FuzzBytes largest = {255};
    largest.insert(largest.end(), {0x00, 0x20, 0x41, 0x01});
    largest.resize(1 + 8192, 0x7F);
    seeds->push_back(largest);
}
