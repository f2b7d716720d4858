// csocketbase.cpp - the connection, overlapped sends that free their copies
// once complete, the receive step with its cutting, and the event wait.
#include "net/csocketbase.h"

#include <cstdio>
#include <cstring>

// One send in flight: the copy of the message, its OVERLAPPED block with
// its event, and its WSABUF, alive until the send completes.
struct CSocketBase::PendingSend
{
    SOCKET socket;
    WSAOVERLAPPED overlapped;
    WSABUF wsaBuf;
    std::vector<BYTE> bytes;
};

CSocketBase::CSocketBase()
    : m_socket(INVALID_SOCKET), m_connecting(INVALID_SOCKET), m_hNetEvent(WSA_INVALID_EVENT),
      m_hRecvEvent(WSA_INVALID_EVENT), m_iHeld(0), m_recvSocket(INVALID_SOCKET), m_bRecvPending(false), m_overlapped(),
      m_batch(), m_bStarted(false)
{
    memset(m_recvBuffer, 0, sizeof(m_recvBuffer));
    InitializeCriticalSection(&m_sendLock);
}

CSocketBase::~CSocketBase()
{
    Close();
    DeleteCriticalSection(&m_sendLock);
}

bool CSocketBase::Create()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
    {
        return false;
    }
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2)
    {
        WSACleanup();
        return false;
    }
    m_bStarted = true;
    m_hNetEvent = WSACreateEvent();
    m_hRecvEvent = WSACreateEvent();
    return m_hNetEvent != WSA_INVALID_EVENT && m_hRecvEvent != WSA_INVALID_EVENT;
}

bool CSocketBase::CanConnect(const char *address) const
{
    return address != nullptr && address[0] != '\0' && inet_addr(address) != INADDR_NONE && m_bStarted;
}

bool CSocketBase::Connect(const char *address, WORD port, const std::atomic<int> *running)
{
    if (!CanConnect(address))
    {
        return false;
    }
    Disconnect();
    SOCKET s = WSASocketA(AF_INET, SOCK_STREAM, IPPROTO_TCP, NULL, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET)
    {
        return false;
    }
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = inet_addr(address);
    server.sin_port = htons(port);
    // Published before the flag is looked at, so that a stop either finds
    // the socket to close or is seen here.
    m_connecting = s;
    const bool connected = (running == nullptr || *running) &&
                           connect(s, (const sockaddr *)&server, (int)sizeof(server)) != SOCKET_ERROR;
    SOCKET mine = s;
    if (!m_connecting.compare_exchange_strong(mine, INVALID_SOCKET))
    {
        return false; // called off: CancelConnect closed it
    }
    if (!connected)
    {
        closesocket(s);
        return false;
    }
    // Published before the selection, so that the event thread finds it
    // when the connect event wakes it.
    m_socket = s;
    if (WSAEventSelect(s, m_hNetEvent, FD_CONNECT | FD_CLOSE) == SOCKET_ERROR)
    {
        TakeAndClose(s);
        return false;
    }
    return true;
}

void CSocketBase::CancelConnect()
{
    SOCKET s = m_connecting.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
    {
        closesocket(s); // the waiting connect fails at once
    }
}

void CSocketBase::Disconnect()
{
    SOCKET s = m_socket;
    if (s != INVALID_SOCKET)
    {
        TakeAndClose(s);
    }
    OnDisconnect();
}

bool CSocketBase::Send(const CPacket &packet)
{
    ReapSends();
    PendingSend *send = new PendingSend();
    send->socket = m_socket;
    send->bytes.assign(packet.GetData(), packet.GetData() + packet.GetSize());
    send->overlapped.hEvent = WSACreateEvent();
    send->wsaBuf.len = (ULONG)send->bytes.size();
    send->wsaBuf.buf = (CHAR *)send->bytes.data();
    DWORD sent = 0;
    int result = WSASend(send->socket, &send->wsaBuf, 1, &sent, 0, &send->overlapped, NULL);
    if (result == SOCKET_ERROR && WSAGetLastError() == WSA_IO_PENDING)
    {
        EnterCriticalSection(&m_sendLock);
        m_pendingSends.push_back(send);
        LeaveCriticalSection(&m_sendLock);
        return true;
    }
    WSACloseEvent(send->overlapped.hEvent);
    delete send;
    return result == 0;
}

void CSocketBase::ReceiveStep()
{
    if (!m_bRecvPending)
    {
        SOCKET s = m_socket;
        if (s != m_recvSocket)
        {
            // Bytes held from an earlier connection belong to no message of this one.
            m_recvSocket = s;
            m_iHeld = 0;
        }
        memset(&m_overlapped, 0, sizeof(m_overlapped));
        m_overlapped.hEvent = m_hRecvEvent;
        DWORD flags = 0;
        DWORD received = 0;
        int space = 0;
        BYTE *start = GetReceiveSpace(&space);
        WSABUF wsaBuf = {(ULONG)space, (CHAR *)start};
        if (WSARecv(s, &wsaBuf, 1, &received, &flags, &m_overlapped, NULL) == SOCKET_ERROR &&
            WSAGetLastError() != WSA_IO_PENDING)
        {
            return;
        }
        m_bRecvPending = true;
    }
    WaitForSingleObject(m_hRecvEvent, INFINITE);
    DWORD bytesTransferred = 0;
    DWORD flags = 0;
    if (!WSAGetOverlappedResult(m_recvSocket, &m_overlapped, &bytesTransferred, FALSE, &flags))
    {
        DWORD error = (DWORD)WSAGetLastError();
        if (error == WSA_IO_INCOMPLETE)
        {
            return; // woken to stop: the receive goes on until the socket closes
        }
        m_bRecvPending = false;
        if (error != WSA_OPERATION_ABORTED && TakeAndClose(m_recvSocket))
        {
            OnConnectionLost(false);
        }
        return;
    }
    m_bRecvPending = false;
    if (bytesTransferred == 0)
    {
        if (TakeAndClose(m_recvSocket))
        {
            OnConnectionLost(false);
        }
        return;
    }
    OnReceived((int)bytesTransferred);
}

void CSocketBase::WaitNetEvent(const std::atomic<int> &running)
{
    WaitForSingleObject(m_hNetEvent, INFINITE);
    if (!running)
    {
        return;
    }
    WSANETWORKEVENTS netEvent;
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET || WSAEnumNetworkEvents(s, m_hNetEvent, &netEvent) == SOCKET_ERROR)
    {
        // The connection the event came from is gone. A new one keeps its
        // events in its socket, so look once more after the reset.
        ResetEvent(m_hNetEvent);
        s = m_socket;
        if (s == INVALID_SOCKET || WSAEnumNetworkEvents(s, m_hNetEvent, &netEvent) == SOCKET_ERROR)
        {
            return;
        }
    }
    if (netEvent.lNetworkEvents & FD_CONNECT)
    {
        OnConnect();
    }
    // FD_CLOSE needs nothing here: the receive thread reads what the server
    // sent before closing, then finds the end of the stream and closes.
}

void CSocketBase::WakeThreads()
{
    SOCKET s = m_socket;
    if (s != INVALID_SOCKET)
    {
        shutdown(s, SD_BOTH);
    }
    if (m_hRecvEvent != WSA_INVALID_EVENT)
    {
        WSASetEvent(m_hRecvEvent);
    }
    if (m_hNetEvent != WSA_INVALID_EVENT)
    {
        WSASetEvent(m_hNetEvent);
    }
}

void CSocketBase::Close()
{
    SOCKET s = m_socket;
    if (s != INVALID_SOCKET)
    {
        TakeAndClose(s);
    }
    // Closing the socket completed every send still in flight.
    ReapSends();
    if (m_hRecvEvent != WSA_INVALID_EVENT)
    {
        WSACloseEvent(m_hRecvEvent);
        m_hRecvEvent = WSA_INVALID_EVENT;
    }
    if (m_hNetEvent != WSA_INVALID_EVENT)
    {
        WSACloseEvent(m_hNetEvent);
        m_hNetEvent = WSA_INVALID_EVENT;
    }
}

int CSocketBase::GetPendingSends()
{
    EnterCriticalSection(&m_sendLock);
    int count = (int)m_pendingSends.size();
    LeaveCriticalSection(&m_sendLock);
    return count;
}

BYTE *CSocketBase::GetReceiveSpace(int *space)
{
    *space = CPacket::BUFFER_SIZE - m_iHeld;
    return m_recvBuffer + m_iHeld;
}

bool CSocketBase::OnReceived(int n)
{
    if (m_socket != m_recvSocket)
    {
        // The game closed this connection meanwhile: its messages go with it.
        m_iHeld = 0;
        return true;
    }
    m_iHeld += n;
    int consumed = 0;
    bool sound = CutMessages(m_recvBuffer, m_iHeld, &m_batch, &consumed);
    if (m_batch.iCount > 0)
    {
        OnPackets(m_batch);
    }
    if (!sound)
    {
        fprintf(stderr, "PiloTumbo: the server sent a message length of %d; the connection is closed\n",
                (int)ReadWireWord(m_recvBuffer + consumed));
        m_iHeld = 0;
        if (TakeAndClose(m_recvSocket))
        {
            OnConnectionLost(true);
        }
        return false;
    }
    m_iHeld -= consumed;
    memmove(m_recvBuffer, m_recvBuffer + consumed, (size_t)m_iHeld);
    return true;
}

bool CSocketBase::TakeAndClose(SOCKET s)
{
    if (s == INVALID_SOCKET || !m_socket.compare_exchange_strong(s, INVALID_SOCKET))
    {
        return false;
    }
    shutdown(s, SD_BOTH);
    closesocket(s);
    return true;
}

void CSocketBase::ReapSends()
{
    EnterCriticalSection(&m_sendLock);
    size_t kept = 0;
    for (PendingSend *send : m_pendingSends)
    {
        DWORD bytes = 0, flags = 0;
        bool done = WSAGetOverlappedResult(send->socket, &send->overlapped, &bytes, FALSE, &flags) ||
                    WSAGetLastError() != WSA_IO_INCOMPLETE;
        if (done)
        {
            WSACloseEvent(send->overlapped.hEvent);
            delete send;
        }
        else
        {
            m_pendingSends[kept++] = send;
        }
    }
    m_pendingSends.resize(kept);
    LeaveCriticalSection(&m_sendLock);
}
