// netinject.cpp - the client connected to the peer, and the received queue
// filled through the real cutter.
#include "netinject.h"

#include <gtest/gtest.h>

#include "net/cclientsocket.h"
#include "net/cmessagecutter.h"
#include "net/cnetclient.h"
#include "net/netmessages.h"
#include "platform/testing.h"
#include "support/loopbackpeer.h"

void ConnectClient(LoopbackPeer &peer, CNetClient **net)
{
    WinsockTestReset();
    *net = new CNetClient();
    (*net)->Init();
    ASSERT_TRUE((*net)->GetSocket()->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    ASSERT_EQ(peer.Read(4), Frame(CS_HELLO));
}

void InjectReceived(CNetClient *net, const std::vector<std::vector<uint8_t>> &messages)
{
    std::vector<uint8_t> stream;
    for (const auto &m : messages)
        stream.insert(stream.end(), m.begin(), m.end());
    // A batch holds a whole receive's worth of messages: too large for the stack.
    static CReceivedBatch batch;
    int consumed = 0;
    ASSERT_TRUE(CutMessages(stream.data(), (int)stream.size(), &batch, &consumed));
    ASSERT_EQ(consumed, (int)stream.size());
    net->PushReceived(batch);
}
