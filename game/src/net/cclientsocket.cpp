// cclientsocket.cpp - the client socket's threads and its links to the
// network client.
#include "net/cclientsocket.h"

#include "net/cnetclient.h"
#include "net/cnetthreads.h"
#include "net/netmessages.h"

CClientSocket::CClientSocket() : m_pNetEventThread(nullptr), m_pRecvThread(nullptr), m_pConnectThread(nullptr) {}

bool CClientSocket::Setup()
{
    Create();
    m_pRecvThread = new CRecvThread(this);
    m_pRecvThread->Start();
    m_pNetEventThread = new CNetEventThread(this);
    m_pNetEventThread->Start();
    // The answer is true even when Create failed, so callers cannot learn of a failed setup from
    // it.
    return true;
}

void CClientSocket::Teardown()
{
    if (m_pConnectThread)
    {
        // CancelConnect breaks the wait of the connect thread, so the Join that follows does not
        // block on a connect still waiting.
        m_pConnectThread->RequestStop();
        CancelConnect();
        m_pConnectThread->Join();
        delete m_pConnectThread;
        m_pConnectThread = nullptr;
    }
    if (m_pRecvThread)
    {
        // Both stop flags are raised before WakeThreads, so a thread woken from its wait sees its
        // flag and leaves instead of waiting again.
        m_pRecvThread->RequestStop();
    }
    if (m_pNetEventThread)
    {
        m_pNetEventThread->RequestStop();
    }
    WakeThreads();
    if (m_pRecvThread)
    {
        // Joined only after the wake-up; joining first could wait without end on a thread blocked
        // on its event.
        m_pRecvThread->Join();
        delete m_pRecvThread;
        m_pRecvThread = nullptr;
    }
    if (m_pNetEventThread)
    {
        m_pNetEventThread->Join();
        delete m_pNetEventThread;
        m_pNetEventThread = nullptr;
    }
}

bool CClientSocket::BeginConnect(const char *address, WORD port)
{
    if (m_pConnectThread)
    {
        // While a connect waits, a new call answers true and ignores its own address and port.
        return true;
    }
    if (!CanConnect(address))
    {
        return false;
    }
    m_pConnectThread = new CConnectThread(this, address, port);
    m_pConnectThread->Start();
    if (!m_pConnectThread->IsRunning())
    {
        // A thread that failed to start is deleted, so a later BeginConnect can try again.
        delete m_pConnectThread;
        m_pConnectThread = nullptr;
        return false;
    }
    return true;
}

int CClientSocket::PollConnect()
{
    if (m_pConnectThread == nullptr)
    {
        return CONNECT_NONE;
    }
    const int outcome = m_pConnectThread->GetOutcome();
    if (outcome == CConnectThread::CONNECT_WAITING)
    {
        return CONNECT_WAITING;
    }
    // The outcome is final, so the thread is joined and deleted; a second poll answers none, and
    // BeginConnect may start anew.
    m_pConnectThread->Join();
    delete m_pConnectThread;
    m_pConnectThread = nullptr;
    // Any outcome other than waiting or made counts as failed.
    return outcome == CConnectThread::CONNECT_MADE ? CONNECT_MADE : CONNECT_FAILED;
}

void CClientSocket::OnConnect()
{
    CPacket hello(CS_HELLO);
    Send(hello);
}

void CClientSocket::OnPackets(const CReceivedBatch &batch)
{
    CNetClient *client = CSingleton<CNetClient>::GetInstance();
    if (client)
    {
        // With no network client the batch is not queued anywhere.
        client->PushReceived(batch);
    }
}

void CClientSocket::OnConnectionLost(bool unreadable)
{
    CNetClient *client = CSingleton<CNetClient>::GetInstance();
    if (client)
    {
        client->PushLost(unreadable);
    }
}

void CClientSocket::OnDisconnect()
{
    CNetClient *client = CSingleton<CNetClient>::GetInstance();
    if (client)
    {
        // Messages still queued from before the disconnect go back to the pool unread, so none of
        // them reach the game after it.
        client->DiscardReceived();
    }
}
