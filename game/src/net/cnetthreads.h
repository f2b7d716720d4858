// cnetthreads.h - the two worker threads of the client socket: the receive
// thread repeats the socket's receive step with a 10 ms sleep between steps,
// the network-event thread waits for the connect and close events.
#ifndef GAME_SRC_CNETTHREADS_H
#define GAME_SRC_CNETTHREADS_H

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

#endif
