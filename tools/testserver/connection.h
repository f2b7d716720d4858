// connection.h - one client's socket as the test server keeps it: what comes
// in is taken as whole frames, with the time the unfinished one began; what
// goes out waits in a queue of bounded size, sent once per round of the
// server's loop and only as far as the kernel takes it, so that a client
// that stops reading never makes the server wait. It knows how long the
// oldest byte that has not reached the client has waited.
#ifndef TOOLS_TESTSERVER_CONNECTION_H
#define TOOLS_TESTSERVER_CONNECTION_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "framing.h"

class Connection
{
public:
    enum class Inflow
    {
        Open,
        Closed, // the client closed, or its socket failed
        Broken  // a frame declared a length no frame can have
    };

    Connection(int fd, size_t queueLimit)
        : m_fd(fd), m_queueLimit(queueLimit), m_partialSince(0), m_queuedTotal(0), m_markedTotal(0)
    {
    }

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Reads what the kernel holds and adds its whole frames; the frames
    // before a break are still added.
    Inflow Receive(double now, std::vector<Frame> *frames);
    // Whether the start of a frame waits for its rest, and since when.
    bool HasPartial() const { return !m_input.empty(); }
    double PartialSince() const { return m_partialSince; }

    // False when the bytes would pass the queue's limit: nothing is queued
    // then, and the client has fallen too far behind to be served.
    bool Queue(const std::vector<uint8_t> &bytes);
    // Sends what the kernel takes of the queue; what was queued since the
    // last flush counts as handed over now.
    void Flush(double now);
    bool HasQueued() const { return !m_output.empty(); }
    // Since when the oldest byte the client has not received (the kernel
    // has no acknowledgement of it) has waited; `now` when none waits.
    double WaitingSince(double now);

private:
    // Forgets the flushes whose bytes have all reached the client.
    void ForgetReceived();

    int m_fd;
    size_t m_queueLimit;
    std::vector<uint8_t> m_input;
    double m_partialSince;
    std::vector<uint8_t> m_output;
    uint64_t m_queuedTotal;
    uint64_t m_markedTotal; // m_queuedTotal at the last flush
    // (bytes queued in all up to a flush, the time of that flush), oldest
    // first, for those not yet received; flushes close together share one.
    std::deque<std::pair<uint64_t, double>> m_handedOver;
};

#endif
