// loopbackpeer.cpp - the tests' server end over host sockets.
#include "support/loopbackpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace
{
// Each wait in the peer gives up after 3000 ms.
const int kWaitMs = 3000;

// poll returns 1 when the descriptor reports any event, so data, end of stream and errors all
// count as readable; a timeout or a poll failure gives false.
bool WaitReadable(int fd, int waitMs = kWaitMs)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, waitMs) == 1;
}
} // namespace

// The zero-initialised address has port 0, so the system picks a free port, and getsockname reads
// back the port it chose.
LoopbackPeer::LoopbackPeer() : m_listener(-1), m_client(-1), m_filler(-1), m_port(0)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, (sockaddr *)&address, sizeof(address));
    ::listen(m_listener, 4);
    socklen_t size = sizeof(address);
    getsockname(m_listener, (sockaddr *)&address, &size);
    m_port = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer()
{
    CloseClient();
    if (m_filler >= 0)
        ::close(m_filler);
    ::close(m_listener);
}

bool LoopbackPeer::Accept()
{
    // Any earlier client is closed first, so the peer holds at most one client at a time.
    CloseClient();
    if (!WaitReadable(m_listener))
        return false;
    m_client = ::accept(m_listener, nullptr, nullptr);
    return m_client >= 0;
}

std::vector<uint8_t> LoopbackPeer::Read(size_t n)
{
    std::vector<uint8_t> bytes;
    // The loop stops when n bytes have come, when the client stays silent for 3 s, or when recv
    // reports the client closed or an error. Each recv asks for at most 8192 bytes: for n = 10000
    // it reads up to 8192 and then the remaining 1808.
    while (bytes.size() < n && WaitReadable(m_client))
    {
        uint8_t chunk[8192];
        size_t want = n - bytes.size() < sizeof(chunk) ? n - bytes.size() : sizeof(chunk);
        ssize_t got = ::recv(m_client, chunk, want, 0);
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

bool LoopbackPeer::ClientClosed()
{
    // Whatever the client sends is read and thrown away until recv returns 0 or an error, which
    // counts as closed; 3 s of silence before that gives false.
    while (WaitReadable(m_client, kWaitMs))
    {
        uint8_t chunk[256];
        if (::recv(m_client, chunk, sizeof(chunk), 0) <= 0)
            return true;
    }
    return false;
}

// A client that has closed counts as readable, so Quiet is false for it.
bool LoopbackPeer::Quiet(int waitMs) { return !WaitReadable(m_client, waitMs); }

void LoopbackPeer::Write(const std::vector<uint8_t> &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // MSG_NOSIGNAL makes a send to a closed client return an error instead of raising SIGPIPE;
        // the first failed send ends the write and the rest stays unsent.
        ssize_t n = ::send(m_client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += (size_t)n;
    }
}

void LoopbackPeer::CloseClient()
{
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
}

bool LoopbackPeer::StopAnswering()
{
    // The filler connection is made once; later calls keep the same one and report whether it
    // exists.
    if (m_filler < 0)
        m_filler = ::StopAnswering(m_listener);
    return m_filler >= 0;
}

int StopAnswering(int listener)
{
    sockaddr_in address = {};
    socklen_t size = sizeof(address);
    // Calling listen again with a backlog of 0 shrinks the queue of a socket that is already
    // listening, and getsockname gives the address the filler connects to.
    if (::listen(listener, 0) != 0 || getsockname(listener, (sockaddr *)&address, &size) != 0)
        return -1;
    // The one connection the queue holds; the host drops every later one's
    // first packet, so those connects wait.
    int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    // A failed connect leaves no filler, so the function returns -1 and the listener keeps its
    // shortened queue.
    if (filler >= 0 && ::connect(filler, (sockaddr *)&address, sizeof(address)) != 0)
    {
        ::close(filler);
        filler = -1;
    }
    return filler;
}

std::vector<uint8_t> Frame(uint16_t id, const std::vector<uint8_t> &body)
{
    // The length counts the 4-byte header as well, low byte first, then the id low byte first: id
    // 7 with an 8-byte body gives 0C 00 07 00 followed by the body.
    uint16_t size = (uint16_t)(4 + body.size());
    std::vector<uint8_t> bytes = {(uint8_t)size, (uint8_t)(size >> 8), (uint8_t)id, (uint8_t)(id >> 8)};
    bytes.resize(size);
    std::copy(body.begin(), body.end(), bytes.begin() + 4);
    return bytes;
}

std::vector<uint8_t> Fields(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
    {
        uint8_t b[4];
        // Each value's four bytes go out in host byte order, one after another, so two values give
        // 8 bytes.
        memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}
