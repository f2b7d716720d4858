// cnetthreads.cpp - the loops of the two worker threads and the connect
// thread's one connect.
#include "net/cnetthreads.h"

#include <cstdio>

#include "net/csocketbase.h"

void CRecvThread::Run()
{
    while (IsRunning())
    {
        m_pSocket->ReceiveStep();
        Sleep(10);
    }
}

void CNetEventThread::Run()
{
    while (IsRunning())
    {
        m_pSocket->WaitNetEvent(GetRunningFlag());
    }
}

CConnectThread::CConnectThread(CSocketBase *socket, const char *address, WORD port)
    : m_pSocket(socket), m_szAddress(), m_wPort(port), m_iOutcome(CONNECT_WAITING)
{
    snprintf(m_szAddress, sizeof m_szAddress, "%s", address);
}

void CConnectThread::Run()
{
    m_iOutcome = m_pSocket->Connect(m_szAddress, m_wPort, &GetRunningFlag()) ? CONNECT_MADE : CONNECT_FAILED;
}
