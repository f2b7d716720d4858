// cclientsocket.h - the game's one socket: it owns the receive thread, the
// network-event thread and the thread of a connect that waits, greets the
// server with message 100 when connected, and hands what it receives, and
// the loss of the connection, to the network client's queue.
#ifndef GAME_SRC_CCLIENTSOCKET_H
#define GAME_SRC_CCLIENTSOCKET_H

#include "net/csocketbase.h"

class CRecvThread;
class CNetEventThread;
class CConnectThread;

class CClientSocket : public CSocketBase
{
public:
    CClientSocket();
    // Teardown must have run.
    ~CClientSocket() override = default;

    // Windows Sockets and the events (a failure is not looked at: a later
    // connect fails), then the receive thread, then the network-event thread.
    bool Setup();
    // Stops the threads and deletes them: a waiting connect called off,
    // running flags cleared, the connection shut down and both events
    // signalled, then each joined.
    void Teardown();

    enum
    {
        CONNECT_NONE,
        CONNECT_WAITING,
        CONNECT_MADE,
        CONNECT_FAILED
    };
    // Starts CSocketBase::Connect on a thread of its own, so that the game
    // goes on while the connect waits (nothing new while one waits). False,
    // with no thread, for an address that Connect refuses at once.
    bool BeginConnect(const char *address, WORD port);
    // The begun connect's outcome: waiting, then made or failed, told once
    // (its thread is then gone); none when no connect was begun.
    int PollConnect();

    void OnConnect() override;
    void OnPackets(const CReceivedBatch &batch) override;
    void OnConnectionLost(bool unreadable) override;
    void OnDisconnect() override;

    CRecvThread *GetRecvThread() const { return m_pRecvThread; }
    CNetEventThread *GetNetEventThread() const { return m_pNetEventThread; }
    // The thread of a begun connect, until PollConnect has told its outcome.
    CConnectThread *GetConnectThread() const { return m_pConnectThread; }

private:
    CNetEventThread *m_pNetEventThread;
    CRecvThread *m_pRecvThread;
    CConnectThread *m_pConnectThread;
};

#endif
