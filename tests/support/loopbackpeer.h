// loopbackpeer.h - a server end for the network client's tests, made with host
// sockets on 127.0.0.1 and a port of the system's choosing: accept, read and
// write raw bytes, close, or answer no connect at all. Every wait gives up
// after a few seconds.
#ifndef TESTS_SUPPORT_LOOPBACKPEER_H
#define TESTS_SUPPORT_LOOPBACKPEER_H

#include <cstddef>
#include <cstdint>
#include <vector>

class LoopbackPeer
{
public:
    LoopbackPeer();
    ~LoopbackPeer();

    unsigned short Port() const { return m_port; }
    // Accepts the next client; false when none came.
    bool Accept();
    // Reads exactly n bytes from the client; fewer when it closed or went quiet.
    std::vector<uint8_t> Read(size_t n);
    // True when the client closes its end (what it sent before is skipped).
    bool ClientClosed();
    // True when the client sends nothing within waitMs.
    bool Quiet(int waitMs);
    void Write(const std::vector<uint8_t> &bytes);
    void CloseClient();
    // From now on a connect gets no answer and waits (StopAnswering below).
    bool StopAnswering();

private:
    int m_listener;
    int m_client;
    int m_filler;
    unsigned short m_port;
};

// Makes a listening host socket answer no further connect, as a server that
// is down behind a firewall: its queue is cut to one place, which a
// connection of its own takes. That connection's descriptor (to be closed
// with the listener), or -1.
int StopAnswering(int listener);

// A message frame: length, id, then the fields' bytes.
std::vector<uint8_t> Frame(uint16_t id, const std::vector<uint8_t> &body = {});
std::vector<uint8_t> Fields(std::initializer_list<int32_t> values);

#endif
