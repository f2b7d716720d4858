// The Windows Sockets stand-in against a loopback peer made with host sockets:
// the connect notice, overlapped transfers, the close notice, aborts on close
// (of a waiting connect too), and the test switches.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/testing.h"
#include "platform/winsock.h"
#include "support/loopbackpeer.h"

namespace
{

// A host listener on 127.0.0.1 and a port of the system's choosing.
class Listener
{
public:
    // The address starts zeroed, so bind gets port 0 and the system picks a free port; getsockname
    // afterwards reads back the port actually given.
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, (sockaddr *)&address, sizeof(address));
        ::listen(fd, 4);
        socklen_t size = sizeof(address);
        getsockname(fd, (sockaddr *)&address, &size);
        port = ntohs(address.sin_port);
    }
    // Closes whatever fd holds at that moment, so a test that closes fd itself must store a fresh
    // descriptor there, as ConnectToNoListenerIsRefused does.
    ~Listener() { ::close(fd); }
    // Returns the new connected descriptor, or -1 on failure, without reporting the peer's
    // address.
    int Accept() { return ::accept(fd, nullptr, nullptr); }

    int fd;
    unsigned short port;
};

class WinsockTest : public ::testing::Test
{
protected:
    // The switches are reset first, so one left set by an earlier test cannot affect startup;
    // version 2.2 is asked for and must be the version reported back.
    void SetUp() override
    {
        WinsockTestReset();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
        // The socket is overlapped, so WSARecv and WSASend can return WSA_IO_PENDING and later
        // complete by setting the event named in their OVERLAPPED.
        s = WSASocketA(AF_INET, SOCK_STREAM, IPPROTO_TCP, NULL, 0, WSA_FLAG_OVERLAPPED);
        ASSERT_NE(s, INVALID_SOCKET);
        netEvent = WSACreateEvent();
        recvEvent = WSACreateEvent();
    }
    // Tests that close s themselves set it to INVALID_SOCKET, and tests that close peer set it to
    // -1, so nothing is closed twice here; the switches are reset again after cleanup.
    void TearDown() override
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
        if (peer >= 0)
            ::close(peer);
        WSACloseEvent(netEvent);
        WSACloseEvent(recvEvent);
        WSACleanup();
        WinsockTestReset();
    }
    int Connect()
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        address.sin_port = htons(listener.port);
        return connect(s, (const sockaddr *)&address, sizeof(address));
    }
    // After a successful connect the connection waits in the listener's backlog, so accept returns
    // at once and peer becomes the host end of the pair.
    void ConnectAndAccept()
    {
        ASSERT_EQ(Connect(), 0);
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
    }
    // Returns the notice bits raised on s since the last call, as a mask of FD_ flags; passing
    // netEvent also resets that event.
    LONG EnumEvents()
    {
        WSANETWORKEVENTS events;
        EXPECT_EQ(WSAEnumNetworkEvents(s, netEvent, &events), 0);
        return events.lNetworkEvents;
    }

    Listener listener;
    SOCKET s = INVALID_SOCKET;
    int peer = -1;
    WSAEVENT netEvent = WSA_INVALID_EVENT;
    WSAEVENT recvEvent = WSA_INVALID_EVENT;
};

// Pins each constant and sizeof(sockaddr_in) to a fixed number, and checks that inet_addr on text
// that is no address gives INADDR_NONE, with all 32 bits set.
TEST_F(WinsockTest, PlatformValues)
{
    EXPECT_EQ(FD_CONNECT, 0x10);
    EXPECT_EQ(FD_CLOSE, 0x20);
    EXPECT_EQ(SD_BOTH, 2);
    EXPECT_EQ(WSA_IO_PENDING, 997);
    EXPECT_EQ(WSAENOTCONN, 10057);
    EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
    EXPECT_EQ(INADDR_NONE, 0xFFFFFFFFu);
    EXPECT_EQ(sizeof(sockaddr_in), 16u);
}

// The socket is already connected when WSAEventSelect is called, yet the selection still raises
// FD_CONNECT, exactly once.
TEST_F(WinsockTest, SelectingOnAConnectedSocketRaisesOneConnectNotice)
{
    ConnectAndAccept();
    ASSERT_EQ(WSAEventSelect(s, netEvent, FD_CONNECT | FD_CLOSE), 0);
    ASSERT_EQ(WaitForSingleObject(netEvent, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(EnumEvents(), FD_CONNECT);
    // The enumeration reset the event, and nothing more is raised.
    EXPECT_EQ(WaitForSingleObject(netEvent, 50), WAIT_TIMEOUT);
    EXPECT_EQ(EnumEvents(), 0);
}

TEST_F(WinsockTest, PeerCloseRaisesCloseNotice)
{
    ConnectAndAccept();
    ASSERT_EQ(WSAEventSelect(s, netEvent, FD_CONNECT | FD_CLOSE), 0);
    // Enumerating here consumes the FD_CONNECT raised by the selection and resets the event, so
    // only the close can end the wait below.
    EXPECT_EQ(EnumEvents(), FD_CONNECT);
    ::close(peer);
    // Marked closed so that TearDown does not close the same descriptor a second time.
    peer = -1;
    ASSERT_EQ(WaitForSingleObject(netEvent, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(EnumEvents(), FD_CLOSE);
}

TEST_F(WinsockTest, ReceiveCompletesWhenBytesArriveAndReportsTheCount)
{
    ConnectAndAccept();
    char buffer[16] = {};
    WSABUF wsaBuf = {sizeof(buffer), buffer};
    OVERLAPPED overlapped = {};
    overlapped.hEvent = recvEvent;
    DWORD count = 0, flags = 0;
    // Nothing has been sent yet, so the receive cannot finish now; it returns SOCKET_ERROR with
    // WSA_IO_PENDING rather than 0.
    ASSERT_EQ(WSARecv(s, &wsaBuf, 1, &count, &flags, &overlapped, NULL), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    // With fWait FALSE the call does not block; while the receive is still pending it fails with
    // WSA_IO_INCOMPLETE.
    EXPECT_FALSE(WSAGetOverlappedResult(s, &overlapped, &count, FALSE, &flags));
    EXPECT_EQ(WSAGetLastError(), WSA_IO_INCOMPLETE);
    ASSERT_EQ(::send(peer, "hello", 5, 0), 5);
    ASSERT_EQ(WaitForSingleObject(recvEvent, 2000), WAIT_OBJECT_0);
    // The buffer holds 16 bytes, but only the 5 bytes that were sent arrive, so the count is 5 and
    // not the buffer size.
    ASSERT_TRUE(WSAGetOverlappedResult(s, &overlapped, &count, FALSE, &flags));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST_F(WinsockTest, ReceiveOnAnUnconnectedSocketFailsAtOnce)
{
    char buffer[4];
    WSABUF wsaBuf = {sizeof(buffer), buffer};
    OVERLAPPED overlapped = {};
    overlapped.hEvent = recvEvent;
    DWORD count = 0, flags = 0;
    // With no connection there is nothing to wait for, so the call fails at once with WSAENOTCONN
    // instead of going pending.
    EXPECT_EQ(WSARecv(s, &wsaBuf, 1, &count, &flags, &overlapped, NULL), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
}

TEST_F(WinsockTest, CloseAbortsAPendingReceiveAndTheHandleStaysDead)
{
    ConnectAndAccept();
    char buffer[4];
    WSABUF wsaBuf = {sizeof(buffer), buffer};
    OVERLAPPED overlapped = {};
    overlapped.hEvent = recvEvent;
    DWORD count = 0, flags = 0;
    ASSERT_EQ(WSARecv(s, &wsaBuf, 1, &count, &flags, &overlapped, NULL), SOCKET_ERROR);
    ASSERT_EQ(closesocket(s), 0);
    // A timeout of 0 shows that closesocket had already completed the pending receive, and set its
    // event, by the time it returned.
    EXPECT_EQ(WaitForSingleObject(recvEvent, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(WSAGetOverlappedResult(s, &overlapped, &count, FALSE, &flags));
    EXPECT_EQ(WSAGetLastError(), WSA_OPERATION_ABORTED);
    // A new socket never answers to the old handle.
    SOCKET old = s;
    s = WSASocketA(AF_INET, SOCK_STREAM, IPPROTO_TCP, NULL, 0, WSA_FLAG_OVERLAPPED);
    EXPECT_NE(s, old);
    // Here shutdown serves only as a call that takes a handle; WSAENOTSOCK shows that the old
    // value no longer names any socket.
    EXPECT_EQ(shutdown(old, SD_BOTH), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinsockTest, ShutdownEndsAPendingReceiveWithNoBytes)
{
    ConnectAndAccept();
    char buffer[4];
    WSABUF wsaBuf = {sizeof(buffer), buffer};
    OVERLAPPED overlapped = {};
    overlapped.hEvent = recvEvent;
    // count starts at 7, so reading 0 afterwards proves that the result was written and not left
    // over.
    DWORD count = 7, flags = 0;
    ASSERT_EQ(WSARecv(s, &wsaBuf, 1, &count, &flags, &overlapped, NULL), SOCKET_ERROR);
    ASSERT_EQ(shutdown(s, SD_BOTH), 0);
    EXPECT_EQ(WaitForSingleObject(recvEvent, 0), WAIT_OBJECT_0);
    // Shutdown completes the receive as a success with zero bytes, the same as an orderly end of
    // stream, rather than as an abort.
    EXPECT_TRUE(WSAGetOverlappedResult(s, &overlapped, &count, FALSE, &flags));
    EXPECT_EQ(count, 0u);
}

TEST_F(WinsockTest, HeldSendsGoOutWholeAndInOrderOnceLetGo)
{
    ConnectAndAccept();
    // While sends are held, WSASend keeps its data back instead of writing it, so both 3000-byte
    // sends go pending.
    WinsockTestHoldSends(TRUE);
    std::string first(3000, 'a'), second(3000, 'b');
    OVERLAPPED one = {}, two = {};
    one.hEvent = WSACreateEvent();
    two.hEvent = WSACreateEvent();
    WSABUF a = {(ULONG)first.size(), &first[0]}, b = {(ULONG)second.size(), &second[0]};
    DWORD sent = 0;
    ASSERT_EQ(WSASend(s, &a, 1, &sent, 0, &one, NULL), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    ASSERT_EQ(WSASend(s, &b, 1, &sent, 0, &two, NULL), SOCKET_ERROR);
    // Fifty milliseconds with no completion shows that the hold really keeps the first send back.
    EXPECT_EQ(WaitForSingleObject(one.hEvent, 50), WAIT_TIMEOUT);
    WinsockTestHoldSends(FALSE);
    // Waiting on the second send and then finding the first already done with a timeout of 0 shows
    // that they finish in order.
    ASSERT_EQ(WaitForSingleObject(two.hEvent, 2000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(one.hEvent, 0), WAIT_OBJECT_0);
    DWORD count = 0, flags = 0;
    EXPECT_TRUE(WSAGetOverlappedResult(s, &two, &count, FALSE, &flags));
    EXPECT_EQ(count, 3000u);
    std::string got;
    char chunk[4096];
    // recv may return fewer bytes than one send wrote, so the 6000 bytes are gathered over several
    // calls; comparing against first + second then shows that neither send's bytes were split or
    // interleaved.
    while (got.size() < 6000) {
        ssize_t n = ::recv(peer, chunk, sizeof(chunk), 0);
        ASSERT_GT(n, 0);
        got.append(chunk, (size_t)n);
    }
    EXPECT_EQ(got, first + second);
    WSACloseEvent(one.hEvent);
    WSACloseEvent(two.hEvent);
}

TEST_F(WinsockTest, SendsDoneAtOnceCompleteBeforeReturning)
{
    ConnectAndAccept();
    char bytes[4] = {4, 0, 100, 0};
    WSABUF buf = {4, bytes};
    OVERLAPPED overlapped = {};
    overlapped.hEvent = WSACreateEvent();
    DWORD sent = 0;
    // With no hold, a send that can go out at once completes inside the call: it returns 0, fills
    // in sent, and still sets the OVERLAPPED event.
    ASSERT_EQ(WSASend(s, &buf, 1, &sent, 0, &overlapped, NULL), 0);
    EXPECT_EQ(sent, 4u);
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
    char got[4];
    ASSERT_EQ(::recv(peer, got, 4, 0), 4);
    EXPECT_EQ(memcmp(got, bytes, 4), 0);
    WSACloseEvent(overlapped.hEvent);
}

TEST_F(WinsockTest, SwitchesRefuseConnectsFailSendsAndDropConnections)
{
    // The argument 1 refuses only the next connect: the Connect below fails with WSAECONNREFUSED,
    // and the one in ConnectAndAccept succeeds.
    WinsockTestRefuseConnect(1);
    EXPECT_EQ(Connect(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    ConnectAndAccept();

    // Likewise only one send fails, with WSAECONNRESET; the second, identical send returns 0 on
    // the same connection.
    WinsockTestFailSend(1);
    char bytes[4] = {4, 0, 100, 0};
    WSABUF buf = {4, bytes};
    OVERLAPPED overlapped = {};
    overlapped.hEvent = WSACreateEvent();
    DWORD sent = 0;
    EXPECT_EQ(WSASend(s, &buf, 1, &sent, 0, &overlapped, NULL), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(WSASend(s, &buf, 1, &sent, 0, &overlapped, NULL), 0);

    ASSERT_EQ(WSAEventSelect(s, netEvent, FD_CLOSE), 0);
    // Dropping the connections raises FD_CLOSE on s and ends the host side's stream after the 4
    // bytes already sent.
    WinsockTestDropConnections();
    ASSERT_EQ(WaitForSingleObject(netEvent, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(EnumEvents(), FD_CLOSE);
    char got[8];
    EXPECT_EQ(::recv(peer, got, sizeof(got), 0), 4); // what was sent before
    EXPECT_EQ(::recv(peer, got, sizeof(got), 0), 0); // then the end
    WSACloseEvent(overlapped.hEvent);
}

TEST_F(WinsockTest, ConnectToNoListenerIsRefused)
{
    // Taking a port from a Listener and then closing its socket leaves a port with nothing
    // listening on it.
    Listener gone;
    unsigned short port = gone.port;
    ::close(gone.fd);
    // A fresh descriptor is stored so that the Listener destructor closes a live socket rather
    // than the number just closed.
    gone.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(port);
    EXPECT_EQ(connect(s, (const sockaddr *)&address, sizeof(address)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

// A connect that gets no answer waits until its time limit, unless another
// thread closes the socket, which ends it at once.
TEST_F(WinsockTest, ACloseEndsAConnectThatWaits)
{
    // taken is a descriptor the test owns and closes at the end; if none is obtained, the test
    // stops before the thread starts.
    const int taken = StopAnswering(listener.fd);
    ASSERT_GE(taken, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(listener.port);
    std::atomic<bool> ended{false};
    int result = 0;
    DWORD error = 0;
    // The thread writes result and error, and the test reads them only after join; the error is
    // read on the same thread, right after connect.
    std::thread connecting([&] {
        result = connect(s, (const sockaddr *)&address, sizeof(address));
        error = (DWORD)WSAGetLastError();
        ended = true;
    });
    // Within 200 ms, a connect that returned at once would already have set ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ended) << "the connect did not wait";
    // The close comes from this thread while connect is blocked on s; s is cleared so that
    // TearDown does not close it again.
    closesocket(s);
    s = INVALID_SOCKET;
    // Well within the connect's time limit of 3 seconds.
    for (int i = 0; i < 150 && !ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives the close at most 150 slices of 10 ms, about 1.5 s, to end the connect.
    EXPECT_TRUE(ended) << "the connect waited on after its socket was closed";
    connecting.join();
    EXPECT_EQ(result, SOCKET_ERROR);
    // The blocked connect ends with WSAENOTSOCK, as a call on a closed handle does, and not with a
    // time-out.
    EXPECT_EQ(error, (DWORD)WSAENOTSOCK);
    ::close(taken);
}

// The connect's time limit is three seconds of the clock, however many
// 10 ms slices of waiting a loaded machine fits into them: on the test
// clock it waits while the clock stands, and ends as its third second
// passes.
TEST_F(WinsockTest, AConnectThatWaitsEndsAfterThreeSecondsOfTheClock)
{
    const int taken = StopAnswering(listener.fd);
    ASSERT_GE(taken, 0);
    // The clock counts nanoseconds: the advances below add 2,999,000,000 and then 1,000,000,
    // exactly 3,000,000,000 units for the three seconds.
    Win32TestSetClock(1000000000LL);
    std::atomic<bool> ended{false};
    int result = 0;
    DWORD error = 0;
    std::thread connecting([&] {
        result = Connect();
        error = (DWORD)WSAGetLastError();
        ended = true;
    });
    // Polls in ms / 10 slices of 10 ms and stops early once ended is set, so waitUpTo(400) sleeps
    // at most 40 times.
    const auto waitUpTo = [&](int ms) {
        for (int i = 0; i < ms / 10 && !ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    waitUpTo(400);
    EXPECT_FALSE(ended) << "the connect ended while the clock stood";
    // This puts the test clock at 2.999 s past the start, one millisecond short of the limit, so
    // the connect must still be waiting.
    Win32TestAdvanceClock(2999000000LL);
    waitUpTo(200);
    EXPECT_FALSE(ended) << "the connect ended before its third second";
    // The last millisecond brings the clock to exactly three seconds past the start, which must
    // end the connect with WSAETIMEDOUT.
    Win32TestAdvanceClock(1000000LL);
    waitUpTo(1000);
    EXPECT_TRUE(ended) << "the connect waited on past three seconds of the clock";
    Win32TestUseRealClock();
    connecting.join();
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, (DWORD)WSAETIMEDOUT);
    ::close(taken);
}

TEST_F(WinsockTest, OpenSocketsAreCounted)
{
    // Closing the fixture's one socket must lower the count by exactly one.
    int before = WinsockTestOpenSockets();
    closesocket(s);
    s = INVALID_SOCKET;
    EXPECT_EQ(WinsockTestOpenSockets(), before - 1);
}

} // namespace
