// The network client end to end over loopback: the greeting, messages cut into
// the queue in order, the pool, lost connections, reconnecting, a connect on
// a thread of its own, sends that free their copies, stopping the threads,
// and the thread manager's waiting for and letting go of the threads it
// started.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/cthread.h"
#include "net/cclientsocket.h"
#include "net/cnetclient.h"
#include "net/cnetthreads.h"
#include "net/netmessages.h"
#include "platform/testing.h"
#include "support/loopbackpeer.h"

namespace
{

// Each test runs against a freshly reset Winsock test layer and a new, initialised client.
// TearDown shuts that client down, deletes it and resets the layer again.
class NetClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WinsockTestReset();
        client = new CNetClient();
        client->Init();
    }
    void TearDown() override
    {
        client->Shutdown();
        delete client;
        WinsockTestReset();
    }
    // Succeeds only when the client's connect and the peer's accept both succeed.
    bool Connect() { return client->GetSocket()->Connect("127.0.0.1", peer.Port()) && peer.Accept(); }
    // Waits until the queue holds an entry; NULL after a few seconds.
    CPacket *WaitPop()
    {
        // 300 tries, 10 ms apart: about three seconds.
        for (int i = 0; i < 300; ++i)
        {
            CPacket *packet = client->PopReceived();
            if (packet)
                return packet;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return nullptr;
    }
    WORD PopId()
    {
        CPacket *packet = WaitPop();
        if (!packet)
            return 0xFFFF;
        // The unreadable-stream check comes first, so that loss reads as 0xFFFD; any other lost
        // connection reads as 0xFFFE. 0xFFFF means nothing arrived. The packet is released, so the
        // pool count comes back.
        WORD id = client->IsStreamUnreadable(packet) ? 0xFFFD : client->IsConnectionLost(packet) ? 0xFFFE : packet->GetId();
        client->ReleasePacket(packet);
        return id;
    }

    LoopbackPeer peer;
    CNetClient *client = nullptr;
};

const WORD kLost = 0xFFFE;
// The loss of a connection this game closed on a stream it cannot cut.
const WORD kUnreadable = 0xFFFD;

TEST_F(NetClientTest, StartsWithAFullPoolAndAnEmptyQueue)
{
    EXPECT_EQ(client->GetFreeCount(), CNetClient::POOL_SIZE);
    EXPECT_EQ(client->PopReceived(), nullptr);
    EXPECT_EQ(client->GetFreeCount(), CNetClient::POOL_SIZE);
    EXPECT_FALSE(client->GetSocket()->IsConnected());
    // After Init, the thread manager counts two threads.
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 2u);
}

TEST_F(NetClientTest, ConnectingGreetsTheServerOnceWithMessage100)
{
    ASSERT_TRUE(Connect());
    // The greeting is a header-only frame of 4 bytes. Quiet(200) checks that no more bytes follow
    // within 200 ms.
    EXPECT_EQ(peer.Read(4), Frame(CS_HELLO));
    EXPECT_TRUE(peer.Quiet(200)); // exactly one greeting
}

TEST_F(NetClientTest, MessagesReachTheQueueInOrderWhateverTheSplits)
{
    ASSERT_TRUE(Connect());
    // The welcome's three fields are read back below as 4-byte ints in this order: index, map,
    // seed.
    std::vector<uint8_t> stream = Frame(SC_WELCOME, Fields({2, 1, 77}));
    for (auto part : {Frame(SC_JOINED, Fields({3})), Frame(SC_THROW, Fields({1, 0, 0, 0})),
                      Frame(SC_CREATURE, Fields({0, 0})), Frame(SC_START)})
        stream.insert(stream.end(), part.begin(), part.end());
    // One byte, then the rest but three, then the last three.
    peer.Write({stream.begin(), stream.begin() + 1});
    // The pauses make it likely that the three writes arrive as separate receives, so messages get
    // cut across receive boundaries.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    peer.Write({stream.begin() + 1, stream.end() - 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    peer.Write({stream.end() - 3, stream.end()});
    CPacket *welcome = WaitPop();
    ASSERT_NE(welcome, nullptr);
    int index = 0, map = 0, seed = 0;
    welcome->Read(&index, 4);
    welcome->Read(&map, 4);
    welcome->Read(&seed, 4);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(map, 1);
    EXPECT_EQ(seed, 77);
    client->ReleasePacket(welcome);
    EXPECT_EQ(PopId(), SC_JOINED);
    EXPECT_EQ(PopId(), SC_THROW);
    EXPECT_EQ(PopId(), SC_CREATURE);
    EXPECT_EQ(PopId(), SC_START);
    // All packets are back in the pool, and the socket holds no leftover bytes.
    EXPECT_EQ(client->GetFreeCount(), CNetClient::POOL_SIZE);
    EXPECT_EQ(client->GetSocket()->GetHeld(), 0);
}

TEST_F(NetClientTest, MessagesWithValuesNoSenderMakesAreDropped)
{
    ASSERT_TRUE(Connect());
    // Two SC_JOINED frames: one with field 9, one with field 1. Only one SC_JOINED comes out, and
    // after it the queue is empty.
    std::vector<uint8_t> stream = Frame(SC_JOINED, Fields({9}));
    auto good = Frame(SC_JOINED, Fields({1}));
    stream.insert(stream.end(), good.begin(), good.end());
    peer.Write(stream);
    EXPECT_EQ(PopId(), SC_JOINED);
    EXPECT_EQ(client->PopReceived(), nullptr);
}

TEST_F(NetClientTest, ABadLengthClosesTheConnectionAndQueuesTheLoss)
{
    ASSERT_TRUE(Connect());
    std::vector<uint8_t> stream = Frame(SC_START);
    // A length of 2 is shorter than the header. The SC_START before it is still delivered, and
    // then the loss is queued as unreadable and the client closes.
    stream.insert(stream.end(), {2, 0, 0, 0});
    peer.Write(stream);
    EXPECT_EQ(PopId(), SC_START);
    EXPECT_EQ(PopId(), kUnreadable);
    EXPECT_TRUE(peer.ClientClosed());
    EXPECT_FALSE(client->GetSocket()->IsConnected());
}

TEST_F(NetClientTest, TheServerClosingQueuesTheLossAfterWhatItSent)
{
    ASSERT_TRUE(Connect());
    peer.Write(Frame(SC_MATCH_OVER));
    // The server's message is queued before the loss, in the order sent.
    peer.CloseClient();
    EXPECT_EQ(PopId(), SC_MATCH_OVER);
    EXPECT_EQ(PopId(), kLost);
    EXPECT_FALSE(client->GetSocket()->IsConnected());
}

TEST_F(NetClientTest, ADroppedConnectionQueuesTheLoss)
{
    ASSERT_TRUE(Connect());
    // A dropped connection is queued as a plain loss, not an unreadable one.
    WinsockTestDropConnections();
    EXPECT_EQ(PopId(), kLost);
}

TEST_F(NetClientTest, AddressesThatAreNotNumericFailBeforeAnyNetworkCall)
{
    int open = WinsockTestOpenSockets();
    // The addresses tried are an empty string, a host name, an octet above 255 and five parts. An
    // unchanged open-socket count shows no socket was made for any of them.
    for (const char *address : {"", "localhost", "300.1.1.1", "1.2.3.4.5"})
    {
        EXPECT_FALSE(client->GetSocket()->Connect(address, peer.Port())) << address;
        EXPECT_EQ(WinsockTestOpenSockets(), open) << address;
    }
}

TEST_F(NetClientTest, ARefusedConnectLeavesNoConnection)
{
    // Only the next connect is refused. The following one connects and greets as usual.
    WinsockTestRefuseConnect(1);
    EXPECT_FALSE(client->GetSocket()->Connect("127.0.0.1", peer.Port()));
    EXPECT_FALSE(client->GetSocket()->IsConnected());
    ASSERT_TRUE(Connect());
    EXPECT_EQ(peer.Read(4), Frame(CS_HELLO));
}

TEST_F(NetClientTest, ReconnectingClosesTheLastConnectionAndDropsItsMessages)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(peer.Read(4), Frame(CS_HELLO));
    peer.Write(Frame(SC_JOINED, Fields({1})));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Half a message of the old connection stays behind too.
    peer.Write({12, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    LoopbackPeer second;
    ASSERT_TRUE(client->GetSocket()->Connect("127.0.0.1", second.Port()));
    ASSERT_TRUE(second.Accept());
    EXPECT_TRUE(peer.ClientClosed());
    EXPECT_EQ(second.Read(4), Frame(CS_HELLO));
    second.Write(Frame(SC_MAP, Fields({2})));
    EXPECT_EQ(PopId(), SC_MAP);
    EXPECT_EQ(client->GetFreeCount(), CNetClient::POOL_SIZE);
}

TEST_F(NetClientTest, LeavingNetworkPlayClosesTheConnection)
{
    ASSERT_TRUE(Connect());
    client->GetSocket()->Disconnect();
    EXPECT_TRUE(peer.ClientClosed());
    // A close the client makes itself queues nothing.
    EXPECT_EQ(client->PopReceived(), nullptr); // the client's own close is no loss
}

TEST_F(NetClientTest, SendsGoOutWholeAndFreeTheirCopiesOnceComplete)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(peer.Read(4), Frame(CS_HELLO));
    // With sends held, all three copies stay pending.
    WinsockTestHoldSends(TRUE);
    CPacket stand(CS_STAND);
    float x = 1.5f, z = -2.0f;
    stand.Write(&x, 4);
    stand.Write(&z, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(client->GetSocket()->Send(stand));
    EXPECT_EQ(client->GetSocket()->GetPendingSends(), 3);
    WinsockTestHoldSends(FALSE);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 3; ++i)
    {
        // 1.5f and -2.0f as little-endian IEEE floats: 0x3FC00000 and 0xC0000000.
        auto frame = Frame(CS_STAND, {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0});
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(peer.Read(expected.size()), expected);
    CPacket end(CS_TIME_OVER);
    // This send frees the copies whose sends have completed, leaving none pending.
    EXPECT_TRUE(client->GetSocket()->Send(end)); // frees the completed ones
    EXPECT_EQ(client->GetSocket()->GetPendingSends(), 0);
    // Makes the next send fail, so Send reports false.
    WinsockTestFailSend(1);
    EXPECT_FALSE(client->GetSocket()->Send(end));
}

TEST_F(NetClientTest, AFullPoolDropsAndCountsWhatArrives)
{
    ASSERT_TRUE(Connect());
    std::vector<uint8_t> burst;
    // 6000 header-only frames. For 1000 to be dropped and exactly POOL_SIZE drained, the pool must
    // hold 5000 packets.
    for (int i = 0; i < 6000; ++i)
    {
        auto frame = Frame(SC_START);
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    testing::internal::CaptureStderr();
    peer.Write(burst);
    // Waits up to about three seconds for the drop count to reach 1000.
    for (int i = 0; i < 300 && client->GetDropped() < 1000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(client->GetFreeCount(), 0);
    EXPECT_EQ(client->GetDropped(), 1000);
    EXPECT_NE(said.find("received messages dropped: no free packet"), std::string::npos) << said;
    int drained = 0;
    while (CPacket *packet = client->PopReceived())
    {
        client->ReleasePacket(packet);
        ++drained;
    }
    EXPECT_EQ(drained, CNetClient::POOL_SIZE);
    EXPECT_EQ(client->GetFreeCount(), CNetClient::POOL_SIZE);
}

// A game that does not read while a player floods it with emoticons: they
// fill the pool up to its reserve, and a turn's messages that come after
// still find packets, while more walks, stands and emoticons are dropped,
// and said to be dropped for the reserve, not for want of a packet.
TEST_F(NetClientTest, AFullPoolKeepsTurnMessagesAndDropsCosmeticOnes)
{
    ASSERT_TRUE(Connect());
    std::vector<uint8_t> stream;
    const auto add = [&](const std::vector<uint8_t> &frame, int times) {
        for (int i = 0; i < times; ++i)
            stream.insert(stream.end(), frame.begin(), frame.end());
    };
    // POOL_SIZE emoticons come first. Only POOL_SIZE − TURN_RESERVE of them get packets, leaving
    // the reserve for turn messages.
    add(Frame(SC_EMOTICON, Fields({1, 0})), CNetClient::POOL_SIZE);
    const std::vector<std::vector<uint8_t>> turn = {
        Frame(SC_AIM, Fields({0, 0})),   Frame(SC_THROW, Fields({1, 0, 0, 0})), Frame(SC_CREATURE, Fields({0, 0})),
        Frame(SC_TIME_OVER),             Frame(SC_WORLD_TIME, Fields({0})),     Frame(SC_NEXT_TURN, Fields({0, 0})),
        Frame(SC_MATCH_OVER)};
    for (const std::vector<uint8_t> &frame : turn)
        add(frame, 1);
    for (WORD cosmetic : {SC_STAND, SC_WALK_LEFT, SC_WALK_RIGHT, SC_EMOTICON})
        add(Frame(cosmetic, Fields({0, 0})), 10);
    add(Frame(SC_NEXT_TURN, Fields({0, 0})), 1);
    testing::internal::CaptureStderr();
    peer.Write(stream);
    const int cosmeticKept = CNetClient::POOL_SIZE - CNetClient::TURN_RESERVE;
    // This works out to TURN_RESERVE emoticons from the first batch, plus the 40 cosmetic frames
    // (four kinds × 10). The eight turn messages, counting the final SC_NEXT_TURN, all fit in the
    // reserve.
    const int dropped = CNetClient::POOL_SIZE - cosmeticKept + 40;
    for (int i = 0; i < 300 && client->GetDropped() < dropped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The extra pause lets any further drops be counted before the check, so an exact count proves
    // nothing more was dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(client->GetDropped(), dropped);
    EXPECT_EQ(said.find("no free packet"), std::string::npos) << said;
    EXPECT_NE(said.find("walks, stands and emoticons dropped: the last 1000 free packets are kept"),
              std::string::npos)
        << said;
    std::vector<WORD> after;
    int emoticons = 0;
    while (CPacket *packet = client->PopReceived())
    {
        // Emoticons are counted only until the first turn message appears. A later emoticon would
        // end up in after and fail the comparison.
        if (packet->GetId() == SC_EMOTICON && after.empty())
            ++emoticons;
        else
            after.push_back(packet->GetId());
        client->ReleasePacket(packet);
    }
    EXPECT_EQ(emoticons, cosmeticKept);
    EXPECT_EQ(after, (std::vector<WORD>{SC_AIM, SC_THROW, SC_CREATURE, SC_TIME_OVER, SC_WORLD_TIME, SC_NEXT_TURN,
                                        SC_MATCH_OVER, SC_NEXT_TURN}));
    EXPECT_EQ(client->GetFreeCount(), CNetClient::POOL_SIZE);
}

// A connect begun on its own thread: the game's thread goes on while it
// waits, learns its outcome once, and a shut-down calls a waiting one off at
// once (its time limit is 3 seconds).
TEST_F(NetClientTest, ABegunConnectWaitsOnItsOwnThread)
{
    CClientSocket *socket = client->GetSocket();
    EXPECT_EQ(socket->PollConnect(), CClientSocket::CONNECT_NONE);
    // A host name is refused before any thread starts, so no connect thread exists afterwards.
    EXPECT_FALSE(socket->BeginConnect("localhost", peer.Port())) << "refused at once, with no thread";
    EXPECT_EQ(socket->GetConnectThread(), nullptr);
    ASSERT_TRUE(socket->BeginConnect("127.0.0.1", peer.Port()));
    int outcome = CClientSocket::CONNECT_WAITING;
    for (int i = 0; i < 300 && outcome == CClientSocket::CONNECT_WAITING; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        outcome = socket->PollConnect();
    }
    EXPECT_EQ(outcome, CClientSocket::CONNECT_MADE);
    // The outcome is reported once; after that, polling gives CONNECT_NONE.
    EXPECT_EQ(socket->PollConnect(), CClientSocket::CONNECT_NONE) << "told once";
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(peer.Read(4), Frame(CS_HELLO));

    // With the peer no longer answering, the second connect keeps waiting. Its thread makes three
    // that the manager counts.
    ASSERT_TRUE(peer.StopAnswering());
    ASSERT_TRUE(socket->BeginConnect("127.0.0.1", peer.Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(socket->PollConnect(), CClientSocket::CONNECT_WAITING);
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 3u);
    const auto before = std::chrono::steady_clock::now();
    // Shutdown must call off the waiting connect well within its three-second limit. Afterwards
    // the manager counts no threads.
    client->Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1))
        << "the shut-down waited for the connect";
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 0u);
    delete client;
    // TearDown shuts down and deletes the client, so it needs a live, initialised one.
    client = new CNetClient(); // for TearDown
    client->Init();
}

TEST(NetClientStopTest, StoppingThreadsThatNeverConnectedEndsThemAndForgetsThem)
{
    size_t before = CThreadManager::GetInstance()->GetCount();
    CNetClient *client = new CNetClient();
    client->Init();
    EXPECT_TRUE(client->GetSocket()->GetRecvThread()->IsRunning());
    client->Shutdown();
    delete client;
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), before);
    // Once Shutdown and delete are done, the singleton has no instance.
    EXPECT_EQ(CSingleton<CNetClient>::GetInstance(), nullptr);
}

TEST(ThreadTest, StartingTwiceStartsOneThread)
{
    struct Counter : CThread
    {
        std::atomic<int> runs{0};
        void Run() override { ++runs; }
    } counter;
    // The second Start must not run the body again, so Run executes exactly once.
    counter.Start();
    counter.Start();
    counter.Join();
    EXPECT_EQ(counter.runs, 1);
}

// A thread that runs until told to stop, and says when its Run has ended.
struct Waiter : CThread
{
    std::atomic<int> ended{0};
    void Run() override
    {
        while (IsRunning())
        {
            // Polls the stop request every millisecond, so Run ends soon after RequestStop.
            Sleep(1);
        }
        ended = 1;
    }
};

TEST(ThreadTest, WaitAllJoinsEveryListedThreadOnceAndForgetsIt)
{
    CThreadManager *manager = CThreadManager::GetInstance();
    // The manager must start with no threads, or the counts below are off.
    ASSERT_EQ(manager->GetCount(), 0u);
    Waiter *first = new Waiter;
    Waiter *second = new Waiter;
    first->Start();
    second->Start();
    EXPECT_EQ(manager->GetCount(), 2u);
    first->RequestStop();
    second->RequestStop();
    // WaitAll must not return until both Run bodies have finished, and it must drop both threads
    // from the manager's list.
    manager->WaitAll();
    EXPECT_EQ(manager->GetCount(), 0u);
    EXPECT_EQ(first->ended, 1) << "WaitAll returned before the thread had ended";
    EXPECT_EQ(second->ended, 1);
    // The owners' joins find nothing left to wait for, and their deletes
    // nothing left to forget.
    first->Join();
    second->Join();
    delete first;
    delete second;
    EXPECT_EQ(manager->GetCount(), 0u);
}

TEST(ThreadTest, DestroyAllLetsTheManagerGoAndLeavesEachThreadToItsOwner)
{
    ASSERT_EQ(CThreadManager::GetInstance()->GetCount(), 0u);
    Waiter *thread = new Waiter;
    thread->Start();
    ASSERT_EQ(CThreadManager::GetInstance()->GetCount(), 1u);
    // GetInstance afterwards yields a new, empty manager, while the thread keeps running until its
    // owner stops it.
    CThreadManager::DestroyAll();
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 0u) << "a new, empty manager";
    // Still its owner's to stop, join and delete, once.
    EXPECT_TRUE(thread->IsRunning());
    thread->RequestStop();
    thread->Join();
    EXPECT_EQ(thread->ended, 1);
    delete thread;
    EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 0u);
}

} // namespace
