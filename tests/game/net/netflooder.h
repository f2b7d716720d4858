// netflooder.h - a peer of the test server that floods a match beside the
// games: it takes a place of its own (and as the host starts the match once
// every place is taken), sends its 200, ends its own turns at once with a
// time-out and every other turn's end in advance, and sends emoticons at a
// steady 32 KB a second from the match's start to its end, on a thread of its
// own.
#ifndef TESTS_GAME_NET_NETFLOODER_H
#define TESTS_GAME_NET_NETFLOODER_H

#include <atomic>
#include <string>
#include <thread>

class NetFlooder
{
public:
    NetFlooder() = default;
    ~NetFlooder() { Stop(); }
    NetFlooder(const NetFlooder &) = delete;
    NetFlooder &operator=(const NetFlooder &) = delete;

    // Connects to the server on port 30000 and greets it; `places` is the
    // number of places the host waits for.
    void Start(const std::string &address, int places);
    void Stop();
    // Emoticons sent so far.
    long Sent() const { return m_sent; }

private:
    void Run(const std::string &address, int places);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<long> m_sent{0};
};

#endif
