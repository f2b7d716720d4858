// cclientsocket.h - the game's one socket: it owns the receive thread and the
// network-event thread, greets the server with message 100 when connected,
// and hands what it receives, and the loss of the connection, to the network
// client's queue.
#ifndef GAME_SRC_CCLIENTSOCKET_H
#define GAME_SRC_CCLIENTSOCKET_H

#include "net/csocketbase.h"

class CRecvThread;
class CNetEventThread;

class CClientSocket : public CSocketBase
{
public:
    CClientSocket();
    // Teardown must have run.
    ~CClientSocket() override = default;

    // Windows Sockets and the events (a failure is not looked at: a later
    // connect fails), then the receive thread, then the network-event thread.
    bool Setup();
    // Stops both threads and deletes them: running flags cleared, the
    // connection shut down and both events signalled, then each joined.
    void Teardown();

    void OnConnect() override;
    void OnPackets(const CReceivedBatch &batch) override;
    void OnConnectionLost() override;
    void OnDisconnect() override;

    CRecvThread *GetRecvThread() const { return m_pRecvThread; }
    CNetEventThread *GetNetEventThread() const { return m_pNetEventThread; }

private:
    CNetEventThread *m_pNetEventThread;
    CRecvThread *m_pRecvThread;
};

#endif
