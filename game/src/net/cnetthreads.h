// cnetthreads.h - the worker threads of the client socket: the receive
// thread repeats the socket's receive step with a 10 ms sleep between steps,
// the network-event thread waits for the connect and close events, and a
// connect thread makes one connection, so that the game goes on drawing
// while the connect waits.
#ifndef GAME_SRC_CNETTHREADS_H
#define GAME_SRC_CNETTHREADS_H

#include <atomic>

#include "base/cthread.h"

class CSocketBase;

class CRecvThread : public CThread
{
public:
    explicit CRecvThread(CSocketBase *socket) : m_pSocket(socket) {}
    void Run() override;

private:
    CSocketBase *m_pSocket;
};

class CNetEventThread : public CThread
{
public:
    explicit CNetEventThread(CSocketBase *socket) : m_pSocket(socket) {}
    void Run() override;

private:
    CSocketBase *m_pSocket;
};

class CConnectThread : public CThread
{
public:
    enum
    {
        CONNECT_WAITING,
        CONNECT_MADE,
        CONNECT_FAILED
    };

    // Copies the address.
    CConnectThread(CSocketBase *socket, const char *address, WORD port);
    void Run() override;
    // CONNECT_WAITING until Run has ended.
    int GetOutcome() const { return m_iOutcome; }

private:
    CSocketBase *m_pSocket;
    char m_szAddress[256];
    WORD m_wPort;
    std::atomic<int> m_iOutcome;
};

#endif
