// connection.cpp - reading frames and queueing writes without ever waiting
// on the kernel.
#include "connection.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// Flushes closer together than this share one time: the record of what
// waits stays short however busy the server is.
const double kFlushSpacing = 0.01;
} // namespace

void Connection::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_output.clear();
    m_handedOver.clear();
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
    m_queuedTotal += bytes.size();
    return true;
}

void Connection::Flush(double now)
{
    if (!m_handedOver.empty() && now - m_handedOver.back().second < kFlushSpacing)
        m_handedOver.back().first = m_queuedTotal;
    else if (m_queuedTotal > m_markedTotal)
        m_handedOver.emplace_back(m_queuedTotal, now);
    m_markedTotal = m_queuedTotal;
    size_t sent = 0;
    while (m_fd >= 0 && sent < m_output.size())
    {
        ssize_t n = send(m_fd, m_output.data() + sent, m_output.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break; // the kernel is full (more later), or the client is gone (its close is seen at the next read)
        sent += (size_t)n;
    }
    m_output.erase(m_output.begin(), m_output.begin() + sent);
    ForgetReceived();
}

double Connection::WaitingSince(double now)
{
    ForgetReceived();
    return m_handedOver.empty() ? now : m_handedOver.front().second;
}

void Connection::ForgetReceived()
{
    if (m_handedOver.empty())
        return;
    // The kernel's count covers what it has not sent and what the client
    // has not acknowledged.
    int unacknowledged = 0;
    if (m_fd < 0 || ioctl(m_fd, SIOCOUTQ, &unacknowledged) != 0)
        unacknowledged = 0;
    const uint64_t received = m_queuedTotal - m_output.size() - (uint64_t)unacknowledged;
    while (!m_handedOver.empty() && m_handedOver.front().first <= received)
        m_handedOver.pop_front();
}
