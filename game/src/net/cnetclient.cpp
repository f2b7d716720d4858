// cnetclient.cpp - the received queue and the packet pool under the network
// client's one lock, which is held for one queue operation at a time and never
// together with another lock.
#include "net/cnetclient.h"

#include <cstdio>

#include "net/cclientsocket.h"
#include "net/cmessagecutter.h"
#include "net/netmessages.h"

CNetClient::CNetClient() : m_kSocket(nullptr), m_bLockReady(false), m_iDropped(0) {}

CNetClient::~CNetClient()
{
    // Only the free list is deleted here; queued packets are deleted by Shutdown.
    for (CPacket *packet : m_kFree)
    {
        delete packet;
    }
    m_kFree.clear();
}

bool CNetClient::Init()
{
    // The lock must exist before Setup starts the receive thread, which takes it in PushReceived.
    InitializeCriticalSection(&m_kLock);
    m_bLockReady = true;
    // The pool exists before the threads that fill it.
    for (int i = 0; i < POOL_SIZE; ++i)
    {
        m_kFree.push_back(new CPacket());
    }
    m_kSocket = new CClientSocket();
    m_kSocket->Setup();
    return true;
}

void CNetClient::PushReceived(const CReceivedBatch &batch)
{
    int spared = 0, overflowed = 0;
    EnterCriticalSection(&m_kLock);
    for (int i = 0; i < batch.iCount; ++i)
    {
        const BYTE *message = batch.pBytes + batch.offsets[i];
        // Messages refused here are not added to spared or overflowed, so GetDropped does not
        // count them.
        if (!NetMessageIsSound(message, batch.sizes[i]))
        {
            continue;
        }
        // The message type is the word after the two-byte size, at offset 2.
        const bool cosmetic = NetMessageIsCosmetic(ReadWireWord(message + 2));
        // A cosmetic message needs more than TURN_RESERVE free packets and any other needs one:
        // with exactly 1000 free, a walk is dropped while a turn message still takes a packet.
        if (m_kFree.size() <= (cosmetic ? (size_t)TURN_RESERVE : 0))
        {
            // A cosmetic message refused while packets remain counts as spared; one refused on an
            // empty pool counts as overflowed, like any other.
            ++(cosmetic && !m_kFree.empty() ? spared : overflowed);
            continue;
        }
        CPacket *packet = m_kFree.front();
        m_kFree.pop_front();
        packet->SetFromBuffer(message, batch.sizes[i]);
        m_kReceived.push_back(packet);
    }
    // The lock is released before printing, so the game thread is not held while stderr is
    // written.
    LeaveCriticalSection(&m_kLock);
    if (spared + overflowed == 0)
    {
        return;
    }
    if (spared > 0)
    {
        fprintf(stderr,
                "PiloTumbo: %d received walks, stands and emoticons dropped: the last %d free packets are kept "
                "for the turns' messages\n",
                spared, (int)TURN_RESERVE);
    }
    if (overflowed > 0)
    {
        fprintf(stderr, "PiloTumbo: %d received messages dropped: no free packet\n", overflowed);
    }
    // Counted once told, so that whoever sees the count can find the line.
    EnterCriticalSection(&m_kLock);
    m_iDropped += spared + overflowed;
    LeaveCriticalSection(&m_kLock);
}

void CNetClient::PushLost(bool unreadable)
{
    EnterCriticalSection(&m_kLock);
    // The two lost entries are members, not pool packets: the same one may be queued more than
    // once, and it is never pooled or deleted.
    m_kReceived.push_back(unreadable ? &m_unreadableEntry : &m_lostEntry);
    LeaveCriticalSection(&m_kLock);
}

CPacket *CNetClient::PopReceived()
{
    EnterCriticalSection(&m_kLock);
    CPacket *packet = nullptr;
    if (!m_kReceived.empty())
    {
        packet = m_kReceived.front();
        m_kReceived.pop_front();
    }
    LeaveCriticalSection(&m_kLock);
    return packet;
}

void CNetClient::ReleasePacket(CPacket *packet)
{
    if (packet == nullptr || IsConnectionLost(packet))
    {
        // A lost entry must not enter the free list, or it would be filled as a message and its
        // identity as a lost entry confused.
        return;
    }
    EnterCriticalSection(&m_kLock);
    m_kFree.push_back(packet);
    LeaveCriticalSection(&m_kLock);
}

void CNetClient::DiscardReceived()
{
    EnterCriticalSection(&m_kLock);
    for (CPacket *packet : m_kReceived)
    {
        // Lost entries leave the queue without going to the pool.
        if (!IsConnectionLost(packet))
        {
            m_kFree.push_back(packet);
        }
    }
    m_kReceived.clear();
    LeaveCriticalSection(&m_kLock);
}

void CNetClient::Shutdown()
{
    // The threads stop first, so that nothing is queued after the queue is
    // emptied.
    if (m_kSocket)
    {
        m_kSocket->Teardown();
    }
    if (m_bLockReady)
    {
        // The queue is walked without the lock, since Teardown has joined the socket's threads
        // that push; queued packets are deleted outright and the free list is left to the
        // destructor.
        for (CPacket *packet : m_kReceived)
        {
            if (!IsConnectionLost(packet))
            {
                delete packet;
            }
        }
        m_kReceived.clear();
    }
    delete m_kSocket;
    m_kSocket = nullptr;
    if (m_bLockReady)
    {
        // The lock goes last, after every thread that could enter it has stopped; clearing
        // m_bLockReady makes a second Shutdown skip the queue and the lock.
        DeleteCriticalSection(&m_kLock);
        m_bLockReady = false;
    }
}

int CNetClient::GetFreeCount()
{
    EnterCriticalSection(&m_kLock);
    int count = (int)m_kFree.size();
    LeaveCriticalSection(&m_kLock);
    return count;
}

int CNetClient::GetDropped()
{
    EnterCriticalSection(&m_kLock);
    int count = m_iDropped;
    LeaveCriticalSection(&m_kLock);
    return count;
}
