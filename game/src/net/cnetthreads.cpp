// cnetthreads.cpp - the loops of the two worker threads.
#include "net/cnetthreads.h"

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
