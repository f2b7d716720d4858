// sockets.cpp - start-up, events, the handle table and the life of a socket:
// creation, the blocking connect with its time limit, shutdown and close.
// Host descriptors stay non-blocking; only connect waits, and without the lock;
// a close from another thread ends its wait, as on the platform.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "internal.h"
#include "platform/mmsystem.h"

namespace {

// How long a connect waits for an answer, on the millisecond clock.
const DWORD kConnectLimitMs = 3000;
// A waiting connect looks this often whether its socket was closed.
const DWORD kConnectSliceMs = 10;

thread_local DWORD lastError = 0;
int startups = 0;
SOCKET nextHandle = 0x100;

// Never destroyed: the poller thread may still look at it while the process exits.
std::unordered_map<SOCKET, std::shared_ptr<winsock::Socket>> &Table()
{
    static auto *table = new std::unordered_map<SOCKET, std::shared_ptr<winsock::Socket>>();
    return *table;
}

} // namespace

namespace winsock {

std::mutex lock;

Socket::~Socket()
{
    if (fd >= 0)
        close(fd);
}

std::shared_ptr<Socket> Find(SOCKET handle)
{
    auto it = Table().find(handle);
    if (it == Table().end()) {
        SetError(WSAENOTSOCK);
        return nullptr;
    }
    return it->second;
}

std::vector<std::shared_ptr<Socket>> AllSockets()
{
    std::vector<std::shared_ptr<Socket>> all;
    for (auto &entry : Table())
        all.push_back(entry.second);
    return all;
}

void Forget(SOCKET handle) { Table().erase(handle); }

void SetError(DWORD error) { lastError = error; }

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ENOTCONN: return WSAENOTCONN;
    case EISCONN: return WSAEISCONN;
    case EFAULT: return WSAEFAULT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
    case ENETUNREACH:
    case EHOSTUNREACH: return WSAECONNRESET;
    default: return WSAEINVAL;
    }
}

} // namespace winsock

int WINAPI WSAGetLastError(void) { return (int)lastError; }

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
    if (!lpWSAData)
        return WSAEFAULT;
    if (LOBYTE(wVersionRequested) < 2 || (LOBYTE(wVersionRequested) == 2 && HIBYTE(wVersionRequested) < 2))
        return WSAVERNOTSUPPORTED;
    memset(lpWSAData, 0, sizeof(*lpWSAData));
    lpWSAData->wVersion = MAKEWORD(2, 2);
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    strcpy(lpWSAData->szDescription, "WinSock 2.0");
    strcpy(lpWSAData->szSystemStatus, "Running");
    std::lock_guard<std::mutex> guard(winsock::lock);
    ++startups;
    return 0;
}

int WINAPI WSACleanup(void)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    if (startups == 0) {
        winsock::SetError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --startups;
    return 0;
}

WSAEVENT WINAPI WSACreateEvent(void) { return CreateEventA(NULL, TRUE, FALSE, NULL); }

BOOL WINAPI WSACloseEvent(WSAEVENT hEvent) { return CloseHandle(hEvent); }

BOOL WINAPI WSASetEvent(WSAEVENT hEvent) { return SetEvent(hEvent); }

SOCKET WINAPI WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA lpProtocolInfo, GROUP g,
                         DWORD dwFlags)
{
    (void)dwFlags;
    std::lock_guard<std::mutex> guard(winsock::lock);
    if (startups == 0) {
        winsock::SetError(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (af != AF_INET || type != SOCK_STREAM || (protocol != IPPROTO_TCP && protocol != 0) || lpProtocolInfo ||
        g != 0) {
        winsock::SetError(WSAEINVAL);
        return INVALID_SOCKET;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        winsock::SetError(winsock::ErrorFromErrno(errno));
        return INVALID_SOCKET;
    }
    auto object = std::make_shared<winsock::Socket>();
    object->fd = fd;
    SOCKET handle = nextHandle++;
    Table()[handle] = object;
    return handle;
}

int WINAPI connect(SOCKET s, const struct sockaddr *name, int namelen)
{
    std::shared_ptr<winsock::Socket> object;
    {
        std::lock_guard<std::mutex> guard(winsock::lock);
        object = winsock::Find(s);
        if (!object)
            return SOCKET_ERROR;
        if (!name || namelen < (int)sizeof(sockaddr_in)) {
            winsock::SetError(WSAEFAULT);
            return SOCKET_ERROR;
        }
        if (name->sa_family != AF_INET) {
            winsock::SetError(WSAEAFNOSUPPORT);
            return SOCKET_ERROR;
        }
        if (object->connected) {
            winsock::SetError(WSAEISCONN);
            return SOCKET_ERROR;
        }
        if (winsock::ShouldRefuseConnect()) {
            winsock::SetError(WSAECONNREFUSED);
            return SOCKET_ERROR;
        }
    }
    // Waits without the lock: other sockets go on meanwhile, and a close of
    // this one ends the wait as a failed connect.
    int fd = object->fd;
    if (::connect(fd, name, sizeof(sockaddr_in)) != 0) {
        if (errno != EINPROGRESS) {
            winsock::SetError(winsock::ErrorFromErrno(errno));
            return SOCKET_ERROR;
        }
        // The limit is kept on the clock: on a loaded machine a slice's poll
        // comes back well after its 10 ms, and counted slices would stretch
        // the three seconds to several more.
        const DWORD started = timeGetTime();
        pollfd wait = {fd, POLLOUT, 0};
        int ready = 0;
        for (DWORD waited = 0; ready == 0 && waited < kConnectLimitMs; waited = timeGetTime() - started) {
            ready = poll(&wait, 1, (int)std::min<DWORD>(kConnectSliceMs, kConnectLimitMs - waited));
            if (ready < 0 && errno == EINTR) {
                ready = 0;
                continue;
            }
            std::lock_guard<std::mutex> guard(winsock::lock);
            if (object->closed) {
                winsock::SetError(WSAENOTSOCK);
                return SOCKET_ERROR;
            }
        }
        if (ready == 0) {
            winsock::SetError(WSAETIMEDOUT);
            return SOCKET_ERROR;
        }
        int error = 0;
        socklen_t size = sizeof(error);
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (ready < 0 || error != 0) {
            winsock::SetError(winsock::ErrorFromErrno(ready < 0 ? errno : error));
            return SOCKET_ERROR;
        }
    }
    std::lock_guard<std::mutex> guard(winsock::lock);
    if (object->closed) {
        winsock::SetError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    object->connected = true;
    return 0;
}

int WINAPI shutdown(SOCKET s, int how)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    std::shared_ptr<winsock::Socket> object = winsock::Find(s);
    if (!object)
        return SOCKET_ERROR;
    if (how < SD_RECEIVE || how > SD_BOTH) {
        winsock::SetError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    if (!object->connected) {
        winsock::SetError(WSAENOTCONN);
        return SOCKET_ERROR;
    }
    if (how != SD_RECEIVE) {
        // What was sent before goes out first, as far as the host takes it now.
        winsock::Flush(*object);
        object->writeShut = true;
    }
    if (how != SD_SEND) {
        object->readShut = true;
        if (object->recvOverlapped) {
            winsock::Complete(object->recvOverlapped, 0, 0);
            object->recvOverlapped = nullptr;
        }
    }
    ::shutdown(object->fd, how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR);
    winsock::WakePoller();
    return 0;
}

int WINAPI closesocket(SOCKET s)
{
    std::lock_guard<std::mutex> guard(winsock::lock);
    std::shared_ptr<winsock::Socket> object = winsock::Find(s);
    if (!object)
        return SOCKET_ERROR;
    object->closed = true;
    winsock::AbortPending(*object);
    winsock::Forget(s);
    // The descriptor closes with the object, once the poller lets it go too.
    winsock::WakePoller();
    return 0;
}
