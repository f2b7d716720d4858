// rawclient.h - a client of the test server made of plain host sockets, for
// the network tests: connect, send frames or raw bytes (a flood without
// waiting for ever), take the frames that come back one by one, see the
// server close. It may connect from another loopback address than
// 127.0.0.1, as a computer of its own, and with a small receive buffer, as
// a slow link that holds little on the way.
#ifndef TESTS_GAME_NET_RAWCLIENT_H
#define TESTS_GAME_NET_RAWCLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "framing.h"

class RawClient
{
public:
    explicit RawClient(uint16_t port, const char *host = "127.0.0.1", const char *from = nullptr,
                       int receiveBuffer = 0)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in own = {};
        own.sin_family = AF_INET;
        const bool bound =
            from == nullptr || (inet_pton(AF_INET, from, &own.sin_addr) == 1 &&
                                ::bind(fd, (sockaddr *)&own, sizeof(own)) == 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        connected = bound && inet_pton(AF_INET, host, &address.sin_addr) == 1 &&
                    ::connect(fd, (sockaddr *)&address, sizeof(address)) == 0;
    }
    ~RawClient() { ::close(fd); }
    void Send(uint16_t id, const std::vector<uint32_t> &fields = {})
    {
        std::vector<uint8_t> bytes = EncodeFrame(id, fields);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void SendRaw(const std::vector<uint8_t> &bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Sends all the bytes; false when the server stops taking them for waitMs.
    bool SendAll(const std::vector<uint8_t> &bytes, int waitMs = 2000)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, waitMs) != 1)
                return false;
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0)
                return false;
            sent += (size_t)n;
        }
        return true;
    }
    // The next frame, or id 0 when none comes within waitMs.
    Frame Next(int waitMs = 2000)
    {
        std::vector<Frame> frames;
        while (queued.empty())
        {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, waitMs) != 1)
                return Frame();
            uint8_t chunk[4096];
            ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
            {
                closed = true;
                return Frame();
            }
            input.insert(input.end(), chunk, chunk + n);
            frames.clear();
            TakeFrames(&input, &frames);
            queued.insert(queued.end(), frames.begin(), frames.end());
        }
        Frame front = queued.front();
        queued.erase(queued.begin());
        return front;
    }
    uint16_t NextId(int waitMs = 2000) { return Next(waitMs).id; }
    // The next frame's id past the match clock (320), which the server sends
    // once a second of a turn: a test that takes longer on a busy machine
    // finds some before what it waits for.
    uint16_t NextIdPastClock(int waitMs = 2000)
    {
        uint16_t id;
        while ((id = NextId(waitMs)) == 320)
        {
        }
        return id;
    }
    bool Closed()
    {
        while (!closed && NextId() != 0)
        {
        }
        return closed;
    }
    // Like Closed, for a flood: what comes first is skipped unread.
    bool ClosedAfterSkipping()
    {
        uint8_t chunk[65536];
        pollfd p = {fd, POLLIN, 0};
        while (!closed && poll(&p, 1, 2000) == 1)
            closed = ::recv(fd, chunk, sizeof(chunk), 0) <= 0;
        return closed;
    }

    int fd;
    bool connected;
    bool closed = false;
    std::vector<uint8_t> input;
    std::vector<Frame> queued;
};

#endif
