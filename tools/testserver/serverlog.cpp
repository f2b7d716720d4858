// serverlog.cpp - the log's buffer, its writing thread and the count of
// repeats.
#include "serverlog.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace
{
// How long the writer waits for the descriptor to take more before it looks
// whether it should stop; and how long it keeps trying once told to stop.
const int kPatienceMs = 100;
const int kLastPatienceMs = 1000;
} // namespace

ServerLog::ServerLog(int fd, size_t capacity)
    : m_fd(fd), m_capacity(capacity), m_dropped(0), m_stopping(false), m_thread([this] { Write(); })
{
}

ServerLog::~ServerLog()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ServerLog::Say(const char *format, ...)
{
    char line[512] = "testserver: ";
    const size_t prefix = sizeof("testserver: ") - 1;
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(line + prefix, sizeof(line) - prefix - 1, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    size_t size = std::min(prefix + (size_t)length, sizeof(line) - 2);
    line[size++] = '\n';
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_waiting.size() + size > m_capacity)
        {
            ++m_dropped;
            return;
        }
        m_waiting.append(line, size);
    }
    m_wake.notify_one();
}

void ServerLog::Write()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;)
    {
        m_wake.wait(hold, [this] { return m_stopping || !m_waiting.empty() || m_dropped > 0; });
        std::string text;
        text.swap(m_waiting);
        // The count of dropped lines follows the lines written before them.
        if (text.empty() && m_dropped > 0)
        {
            text = "testserver: " + std::to_string(m_dropped) + " log lines dropped: the log was read too slowly\n";
            m_dropped = 0;
        }
        const bool stopping = m_stopping;
        if (text.empty() && stopping)
            return;
        hold.unlock();
        const bool written = WriteOut(text, stopping ? kLastPatienceMs : kPatienceMs);
        hold.lock();
        if (!written && stopping)
            return;
    }
}

bool ServerLog::WriteOut(const std::string &text, int patienceMs)
{
    size_t done = 0;
    while (done < text.size())
    {
        pollfd ready = {m_fd, POLLOUT, 0};
        const int polled = poll(&ready, 1, patienceMs);
        if (polled == 0)
        {
            // Nothing taken for a while: see whether the log is stopping,
            // keeping the rest for the next round.
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_stopping)
                return false;
            continue;
        }
        // Small writes: a blocking descriptor with some room takes them whole.
        const ssize_t n = polled < 0 ? -1 : write(m_fd, text.data() + done, std::min<size_t>(text.size() - done, 512));
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false; // the log is gone: its lines go nowhere
        done += n > 0 ? (size_t)n : 0;
    }
    return true;
}

void RepeatLog::Note(int player, const char *what)
{
    long &repeats = m_repeats[{player, what}];
    if (repeats++ == 0)
        m_log->Say("player %d %s", player, what);
}

void RepeatLog::EndTurn()
{
    for (const auto &entry : m_repeats)
        if (entry.second > 1)
            m_log->Say("player %d %s (%ld more times in the turn)", entry.first.first, entry.first.second,
                       entry.second - 1);
    m_repeats.clear();
}
