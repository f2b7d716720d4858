// netevents.cpp - network events and the poller. The poller is one thread of
// the stand-in that waits on every socket with work pending: it completes
// receives once bytes or the peer's close arrive, lets waiting sends go out,
// and raises FD_CLOSE. It holds each socket object while it waits, so a
// descriptor is never closed (and its number never reused) under it.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "internal.h"

namespace {

int wakeFd = -1; // eventfd, made with the poller

// Raises the selected events in `events` and signals the selected event.
void Raise(winsock::Socket &socket, LONG events)
{
    events &= socket.selectMask;
    if (!events)
        return;
    socket.raised |= events;
    if (socket.selectEvent != WSA_INVALID_EVENT)
        SetEvent(socket.selectEvent);
}

short WatchedEvents(const winsock::Socket &socket)
{
    short events = 0;
    if (socket.recvOverlapped)
        events |= POLLIN;
    if (!socket.outgoing.empty() && !winsock::SendsHeld())
        events |= POLLOUT;
    if (socket.connected && (socket.selectMask & FD_CLOSE) && !socket.closeRaised)
        events |= POLLRDHUP;
    return events;
}

void Serve(winsock::Socket &socket, short revents)
{
    bool broken = (revents & (POLLHUP | POLLERR)) != 0;
    if (socket.recvOverlapped && (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))) {
        ssize_t n = recv(socket.fd, socket.recvBuffer, socket.recvLength, MSG_DONTWAIT);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            winsock::Complete(socket.recvOverlapped, n >= 0 ? 0 : winsock::ErrorFromErrno(errno),
                              n >= 0 ? (DWORD)n : 0);
            socket.recvOverlapped = nullptr;
        }
    }
    if (revents & (POLLOUT | POLLHUP | POLLERR))
        winsock::Flush(socket);
    if ((broken || (revents & POLLRDHUP)) && !socket.closeRaised && (socket.selectMask & FD_CLOSE)) {
        socket.closeRaised = true;
        Raise(socket, FD_CLOSE);
    }
}

void PollerMain()
{
    std::vector<std::shared_ptr<winsock::Socket>> watched;
    std::vector<pollfd> fds;
    for (;;) {
        watched.clear();
        fds.assign(1, pollfd{wakeFd, POLLIN, 0});
        {
            std::lock_guard<std::mutex> guard(winsock::lock);
            for (auto &socket : winsock::AllSockets()) {
                short events = WatchedEvents(*socket);
                if (!events)
                    continue;
                watched.push_back(socket);
                fds.push_back(pollfd{socket->fd, events, 0});
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            uint64_t count;
            (void)!read(wakeFd, &count, sizeof(count));
        }
        std::lock_guard<std::mutex> guard(winsock::lock);
        for (size_t i = 0; i < watched.size(); ++i)
            if (fds[i + 1].revents && !watched[i]->closed)
                Serve(*watched[i], fds[i + 1].revents);
    }
}

} // namespace

namespace winsock {

void WakePoller()
{
    // Made on first use; the thread lives as long as the process.
    static std::once_flag started;
    std::call_once(started, [] {
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        std::thread(PollerMain).detach();
    });
    uint64_t one = 1;
    (void)!write(wakeFd, &one, sizeof(one));
}

} // namespace winsock

int WINAPI WSAEventSelect(SOCKET s, WSAEVENT hEventObject, LONG lNetworkEvents)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    std::shared_ptr<winsock::Socket> object = winsock::Find(s);
    if (!object)
        return SOCKET_ERROR;
    if (lNetworkEvents && hEventObject == WSA_INVALID_EVENT) {
        winsock::SetError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    object->selectEvent = hEventObject;
    object->selectMask = lNetworkEvents;
    object->raised &= lNetworkEvents;
    // Selecting on a socket already connected tells of the connection once.
    if (object->connected)
        Raise(*object, FD_CONNECT);
    winsock::WakePoller();
    return 0;
}

int WINAPI WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    std::shared_ptr<winsock::Socket> object = winsock::Find(s);
    if (!object)
        return SOCKET_ERROR;
    if (!lpNetworkEvents) {
        winsock::SetError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    *lpNetworkEvents = WSANETWORKEVENTS{};
    lpNetworkEvents->lNetworkEvents = object->raised;
    object->raised = 0;
    if (hEventObject != WSA_INVALID_EVENT)
        ResetEvent(hEventObject);
    return 0;
}
