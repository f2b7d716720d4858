// cnetclient.h - the game's network manager: it owns the client socket with
// its threads and a pool of packets, and is where the receive thread and the
// game thread meet. The receive thread fills pool packets with received
// messages and queues them; the room and the match drain the queue once per
// update step and give every packet back.
//
// A lost connection is queued as an entry of its own, which no message from
// the server can look like: readers test for it with IsConnectionLost, and
// with IsStreamUnreadable for the loss this game caused itself, closing the
// connection on a stream it cannot cut.
#ifndef GAME_SRC_CNETCLIENT_H
#define GAME_SRC_CNETCLIENT_H

#include <deque>

#include "common/csingleton.h"
#include "net/cpacket.h"
#include "platform/win32.h"

class CClientSocket;
struct CReceivedBatch;

class CNetClient : public CSingleton<CNetClient>
{
public:
    enum
    {
        POOL_SIZE = 5000,
        // The free packets that walks, stands and emoticons may not take: a
        // game that stops reading for a while (a busy machine, a dragged
        // window) fills its pool with them first, and still keeps every
        // message its turns depend on.
        TURN_RESERVE = 1000
    };

    CNetClient();
    // Deletes the pool's free packets.
    ~CNetClient() override;

    // The lock, the socket with its two threads, then the pool.
    bool Init();
    CClientSocket *GetSocket() const { return m_kSocket; }
    // Receive thread: the messages of one receive enter the queue together,
    // under one hold of the lock. A message whose values no sender makes is
    // dropped; a cosmetic one (NetMessageIsCosmetic) when no more than
    // TURN_RESERVE packets are free, any other when the pool is empty, and
    // counted.
    void PushReceived(const CReceivedBatch &batch);
    // Receive thread: the connection is gone; `unreadable` when this game
    // closed it on a stream it cannot cut.
    void PushLost(bool unreadable = false);
    // The oldest queued entry, or NULL.
    CPacket *PopReceived();
    // Gives back what PopReceived returned (the lost entry included).
    void ReleasePacket(CPacket *packet);
    bool IsConnectionLost(const CPacket *packet) const
    {
        return packet == &m_lostEntry || packet == &m_unreadableEntry;
    }
    bool IsStreamUnreadable(const CPacket *packet) const { return packet == &m_unreadableEntry; }
    // Gives every queued packet back to the pool unread.
    void DiscardReceived();
    // Stops the threads, then frees what is queued, the socket and the lock.
    void Shutdown();

    int GetFreeCount();
    int GetDropped();

private:
    std::deque<CPacket *> m_kReceived;
    std::deque<CPacket *> m_kFree;
    CClientSocket *m_kSocket;
    CRITICAL_SECTION m_kLock;
    bool m_bLockReady;
    int m_iDropped;
    CPacket m_lostEntry;
    CPacket m_unreadableEntry;
};

#endif
