// csocketbase.h - one TCP connection to the game server over Windows Sockets
// with overlapped transfers: connecting (a fresh socket each time), sending
// messages without waiting, and the two steps the worker threads repeat: a
// receive that cuts whole messages, and the wait for the connect and close
// events. A derived socket says what happens on a connection, on received
// messages and when the connection is lost.
//
// Threads: the connect thread connects; the game thread disconnects and
// sends; the network-event thread sends message 100; the receive thread alone
// touches the receive buffer. Whoever takes the socket out of m_socket (or a
// connect's out of m_connecting) closes it, so it is closed once.
#ifndef GAME_SRC_CSOCKETBASE_H
#define GAME_SRC_CSOCKETBASE_H

#include <atomic>
#include <vector>

#include "net/cmessagecutter.h"
#include "platform/winsock.h"

class CSocketBase
{
public:
    CSocketBase();
    // Close.
    virtual ~CSocketBase();

    // One receive, then the cutting of whole messages (receive thread).
    virtual void ReceiveStep();
    // The connection is made (network-event thread).
    virtual void OnConnect() = 0;
    // Messages that one receive completed, in order (receive thread).
    virtual void OnPackets(const CReceivedBatch &batch) = 0;
    // The server closed or broke the connection, or (`unreadable`) sent a
    // stream that cannot be cut, on which this game closed it (receive
    // thread).
    virtual void OnConnectionLost(bool unreadable) = 0;
    // The client closed the connection itself (game thread).
    virtual void OnDisconnect() = 0;

    // Windows Sockets 2.2 and both events; false when start-up fails.
    bool Create();
    // False for an address Connect refuses before any network call: empty
    // or not a dotted IPv4 address, or no Windows Sockets.
    bool CanConnect(const char *address) const;
    // Closes any connection, then connects a new socket to the dotted IPv4
    // address (blocking, a few seconds at most). A connect thread passes its
    // running flag: once it is cleared, CancelConnect (from another thread)
    // ends the wait with false.
    bool Connect(const char *address, WORD port, const std::atomic<int> *running = nullptr);
    void CancelConnect();
    // Closes the connection, if any.
    void Disconnect();
    // Sends a copy of the message; the copy goes when the send completes.
    bool Send(const CPacket &packet);
    // Waits for the connect and close events (network-event thread); returns
    // at once when running has been cleared.
    void WaitNetEvent(const std::atomic<int> &running);
    // Wakes both worker threads wherever they wait: shuts the connection down
    // and signals both events. The threads' running flags are cleared first.
    void WakeThreads();
    // Events closed, connection closed.
    void Close();

    bool IsConnected() const { return m_socket != INVALID_SOCKET; }
    int GetHeld() const { return m_iHeld; }
    // Sends not yet completed.
    int GetPendingSends();

protected:
    // Where the next received bytes go, and how many fit (receive thread).
    BYTE *GetReceiveSpace(int *space);
    // n bytes have arrived at the receive space: the whole messages among the
    // held bytes are handed on; a stream that cannot be cut loses the
    // connection and returns false (receive thread).
    bool OnReceived(int n);

private:
    struct PendingSend;

    // Closes s if it is still the connection; true for the one caller that did.
    bool TakeAndClose(SOCKET s);
    // Frees the sends that have completed.
    void ReapSends();

    std::atomic<SOCKET> m_socket;
    std::atomic<SOCKET> m_connecting; // the socket of a connect that waits
    WSAEVENT m_hNetEvent;
    WSAEVENT m_hRecvEvent;
    BYTE m_recvBuffer[CPacket::BUFFER_SIZE];
    int m_iHeld;
    // Receive thread only: the connection the held bytes came from and the
    // receive still going on.
    SOCKET m_recvSocket;
    bool m_bRecvPending;
    WSAOVERLAPPED m_overlapped;
    CReceivedBatch m_batch;
    bool m_bStarted;
    CRITICAL_SECTION m_sendLock;
    std::vector<PendingSend *> m_pendingSends;
};

#endif
