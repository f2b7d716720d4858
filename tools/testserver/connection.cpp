// connection.cpp - reading frames and queueing writes without ever waiting
// on the kernel.
#include "connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

void Connection::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_output.clear();
}

Connection::Inflow Connection::Receive(double now, std::vector<Frame> *frames)
{
    uint8_t chunk[8192];
    ssize_t n = recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Inflow::Open;
    if (n <= 0)
        return Inflow::Closed;
    const bool wasPartial = HasPartial();
    m_input.insert(m_input.end(), chunk, chunk + n);
    const size_t before = m_input.size();
    const bool sound = TakeFrames(&m_input, frames);
    // A frame begun in this read began now; one still waiting from an
    // earlier read keeps its time.
    if (!wasPartial || m_input.size() != before)
        m_partialSince = now;
    return sound ? Inflow::Open : Inflow::Broken;
}

bool Connection::Queue(const std::vector<uint8_t> &bytes)
{
    if (m_output.size() + bytes.size() > m_queueLimit)
        return false;
    m_output.insert(m_output.end(), bytes.begin(), bytes.end());
    return true;
}

void Connection::Flush()
{
    size_t sent = 0;
    while (m_fd >= 0 && sent < m_output.size())
    {
        ssize_t n = send(m_fd, m_output.data() + sent, m_output.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break; // the kernel is full (more later), or the client is gone (its close is seen at the next read)
        sent += (size_t)n;
    }
    m_output.erase(m_output.begin(), m_output.begin() + sent);
}
