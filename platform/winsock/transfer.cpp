// transfer.cpp - overlapped sends and receives and their results. A transfer
// the host can do at once completes before the call returns; otherwise it
// waits in its socket and the poller completes it. Sends keep their order
// because a send goes straight to the host only when none is waiting.
#include <sys/socket.h>

#include <cerrno>

#include "internal.h"

namespace winsock {

// Writes the error code into Internal and the byte count into InternalHigh before setting the
// event, so a thread woken by that event finds the final values. WSAGetOverlappedResult reads
// Internal == 0 as success and any other value other than kStatusPending as the error. A block
// with no event is only filled in.
void Complete(LPWSAOVERLAPPED overlapped, DWORD error, DWORD bytes)
{
    overlapped->Internal = error;
    overlapped->InternalHigh = bytes;
    if (overlapped->hEvent)
        SetEvent(overlapped->hEvent);
}

void Flush(Socket &socket)
{
    // Works through the queue front first and stops at the first send the host will not take
    // whole. Later sends therefore never overtake earlier ones. For example, with 10 bytes queued,
    // if the host takes 4, sent becomes 4 and the loop returns; the next Flush resumes from offset
    // 4.
    while (!socket.outgoing.empty()) {
        Outgoing &front = socket.outgoing.front();
        ssize_t n = 0;
        // An entry can already be fully sent, and a zero-length send queued behind others has no
        // bytes at all. Such entries skip the send call and complete at once.
        if (front.sent < front.bytes.size()) {
            n = send(socket.fd, front.bytes.data() + front.sent, front.bytes.size() - front.sent,
                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            // Any hard error fails every queued send with the same code, including sends not yet
            // tried. The queue is then emptied, so nothing is completed twice.
            if (n < 0) {
                // The connection is gone: every waiting send fails alike.
                DWORD error = ErrorFromErrno(errno);
                for (Outgoing &waiting : socket.outgoing)
                    if (waiting.overlapped)
                        Complete(waiting.overlapped, error, 0);
                socket.outgoing.clear();
                return;
            }
            front.sent += (size_t)n;
        }
        if (front.sent < front.bytes.size())
            return;
        // The send completes with total, the length the caller asked to send, not the part this
        // call moved. A 10-byte WSASend that put 4 bytes out at once and queued 6 reports 10 here.
        if (front.overlapped)
            Complete(front.overlapped, 0, front.total);
        socket.outgoing.pop_front();
    }
}

// Sets the events of the pending receive and of every queued send, so waiters wake up and see
// WSA_OPERATION_ABORTED. Clearing both afterwards means the poller has nothing left to serve on
// this socket.
void AbortPending(Socket &socket)
{
    if (socket.recvOverlapped) {
        Complete(socket.recvOverlapped, WSA_OPERATION_ABORTED, 0);
        socket.recvOverlapped = nullptr;
    }
    for (Outgoing &waiting : socket.outgoing)
        if (waiting.overlapped)
            Complete(waiting.overlapped, WSA_OPERATION_ABORTED, 0);
    socket.outgoing.clear();
}

} // namespace winsock

namespace {

// The checks every transfer makes; the socket, or NULL with the error set.
std::shared_ptr<winsock::Socket> TransferSocket(SOCKET s, LPWSABUF buffers, DWORD count, LPWSAOVERLAPPED overlapped,
                                                LPWSAOVERLAPPED_COMPLETION_ROUTINE routine)
{
    // Must run under lock, as Find requires.
    std::shared_ptr<winsock::Socket> object = winsock::Find(s);
    if (!object)
        return nullptr;
    // Accepts exactly one buffer and an OVERLAPPED block, with no completion routine. A null
    // buffer is allowed only with length 0. A missing buffer array or block gives WSAEFAULT; any
    // other shape gives WSAEINVAL.
    if (!buffers || count != 1 || !overlapped || routine || (!buffers->buf && buffers->len > 0)) {
        winsock::SetError(!buffers || !overlapped ? WSAEFAULT : WSAEINVAL);
        return nullptr;
    }
    if (!object->connected) {
        winsock::SetError(WSAENOTCONN);
        return nullptr;
    }
    return object;
}

// The host took or refused the bytes at once: the operation is over.
int CompletedAtOnce(LPWSAOVERLAPPED overlapped, DWORD bytes, LPDWORD count)
{
    // The result is still written into the block, so WSAGetOverlappedResult also works for a
    // transfer that finished inside the call.
    winsock::Complete(overlapped, 0, bytes);
    if (count)
        *count = bytes;
    return 0;
}

int Pending(LPWSAOVERLAPPED overlapped)
{
    // kStatusPending makes WSAGetOverlappedResult answer WSA_IO_INCOMPLETE until Complete runs.
    // The poller is woken so that it starts watching the socket for this transfer.
    overlapped->Internal = winsock::kStatusPending;
    overlapped->InternalHigh = 0;
    winsock::WakePoller();
    winsock::SetError(WSA_IO_PENDING);
    return SOCKET_ERROR;
}

} // namespace

int WINAPI WSASend(SOCKET s, LPWSABUF lpBuffers, DWORD dwBufferCount, LPDWORD lpNumberOfBytesSent, DWORD dwFlags,
                   LPWSAOVERLAPPED lpOverlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    std::shared_ptr<winsock::Socket> object =
        TransferSocket(s, lpBuffers, dwBufferCount, lpOverlapped, lpCompletionRoutine);
    if (!object)
        return SOCKET_ERROR;
    if (dwFlags != 0) {
        winsock::SetError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    if (object->writeShut) {
        winsock::SetError(WSAESHUTDOWN);
        return SOCKET_ERROR;
    }
    if (winsock::ShouldFailSend()) {
        winsock::SetError(WSAECONNRESET);
        return SOCKET_ERROR;
    }
    // Clears any signal left on a reused event, so that a stale signal is not taken for this
    // transfer's completion.
    if (lpOverlapped->hEvent)
        ResetEvent(lpOverlapped->hEvent);
    const char *bytes = lpBuffers->buf;
    size_t length = lpBuffers->len;
    size_t sent = 0;
    // Goes straight to the host only when nothing is queued and the test hook is not holding
    // sends. Otherwise these bytes could get ahead of queued ones. A would-block or EINTR result
    // counts as 0 bytes sent.
    if (object->outgoing.empty() && !winsock::SendsHeld()) {
        ssize_t n = send(object->fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            winsock::SetError(winsock::ErrorFromErrno(errno));
            return SOCKET_ERROR;
        }
        sent = n > 0 ? (size_t)n : 0;
        // A zero-length send on an empty queue gets 0 from the host, so sent == length and it
        // completes here with 0 bytes.
        if (sent == length)
            return CompletedAtOnce(lpOverlapped, (DWORD)length, lpNumberOfBytesSent);
    }
    winsock::Outgoing rest;
    // Only the unsent tail is copied, so the caller's buffer is no longer needed once the call
    // returns.
    rest.bytes.assign(bytes + sent, bytes + length);
    rest.overlapped = lpOverlapped;
    rest.total = (DWORD)length;
    object->outgoing.push_back(std::move(rest));
    return Pending(lpOverlapped);
}

int WINAPI WSARecv(SOCKET s, LPWSABUF lpBuffers, DWORD dwBufferCount, LPDWORD lpNumberOfBytesRecvd,
                   LPDWORD lpFlags, LPWSAOVERLAPPED lpOverlapped,
                   LPWSAOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    std::shared_ptr<winsock::Socket> object =
        TransferSocket(s, lpBuffers, dwBufferCount, lpOverlapped, lpCompletionRoutine);
    if (!object)
        return SOCKET_ERROR;
    if (object->readShut) {
        winsock::SetError(WSAESHUTDOWN);
        return SOCKET_ERROR;
    }
    // The socket has a single slot for a receive's block and buffer, so a second receive cannot
    // wait beside the first.
    if (object->recvOverlapped) {
        winsock::SetError(WSAEINVAL); // one receive at a time
        return SOCKET_ERROR;
    }
    if (lpFlags)
        *lpFlags = 0;
    if (lpOverlapped->hEvent)
        ResetEvent(lpOverlapped->hEvent);
    ssize_t n = recv(object->fd, lpBuffers->buf, lpBuffers->len, MSG_DONTWAIT);
    // A result of 0 covers both the peer's close and a zero-length buffer. Either one completes at
    // once with 0 bytes.
    if (n >= 0)
        return CompletedAtOnce(lpOverlapped, (DWORD)n, lpNumberOfBytesRecvd);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        winsock::SetError(winsock::ErrorFromErrno(errno));
        return SOCKET_ERROR;
    }
    object->recvOverlapped = lpOverlapped;
    // The caller's buffer is kept by pointer, not copied. The poller receives into it later, so it
    // must stay valid until the block completes.
    object->recvBuffer = lpBuffers->buf;
    object->recvLength = lpBuffers->len;
    return Pending(lpOverlapped);
}

BOOL WINAPI WSAGetOverlappedResult(SOCKET s, LPWSAOVERLAPPED lpOverlapped, LPDWORD lpcbTransfer, BOOL fWait,
                                   LPDWORD lpdwFlags)
{
    (void)s; // the result lives in the block, even once the socket is closed
    // When fWait is set, WSAEINVAL is reported even if the pointers are also null.
    if (!lpOverlapped || !lpcbTransfer || fWait) {
        winsock::SetError(fWait ? WSAEINVAL : WSAEFAULT);
        return FALSE;
    }
    // Complete runs under the same lock, so Internal and InternalHigh are read as one result.
    std::lock_guard<std::mutex> guard(winsock::lock);
    if (lpdwFlags)
        *lpdwFlags = 0;
    if (lpOverlapped->Internal == winsock::kStatusPending) {
        winsock::SetError(WSA_IO_INCOMPLETE);
        return FALSE;
    }
    *lpcbTransfer = (DWORD)lpOverlapped->InternalHigh;
    // InternalHigh has already been stored before this check, so a failed transfer still reports
    // its byte count, which is 0 on every failure path.
    if (lpOverlapped->Internal != 0) {
        winsock::SetError((DWORD)lpOverlapped->Internal);
        return FALSE;
    }
    return TRUE;
}
