// serverlog.cpp - the log's buffer, its writing thread and the count of
// repeats.
#include "serverlog.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace
{
// How long the log waits for its writer once told to stop.
const int kGraceMs = 1000;

// Writes the whole text unless the log is gone.
void WriteOut(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n >= 0)
            done += (size_t)n;
        else if (errno == EAGAIN)
        {
            // A descriptor another program made non-blocking.
            pollfd ready = {fd, POLLOUT, 0};
            poll(&ready, 1, -1);
        }
        else if (errno != EINTR)
            return; // the log is gone: its lines go nowhere
    }
}
} // namespace

struct ServerLog::Shared
{
    // A descriptor of the log's own: one its writer is still blocked on
    // after the log gave up waiting can never come to name another file.
    Shared(int logFd, size_t size) : fd(fcntl(logFd, F_DUPFD_CLOEXEC, 3)), capacity(size) {}
    ~Shared()
    {
        if (fd >= 0)
            close(fd);
    }

    const int fd;
    const size_t capacity;
    std::mutex lock;
    std::condition_variable wake;  // lines wait, or the log stops
    std::condition_variable ended; // the writer has written all it will
    std::string waiting;
    long dropped = 0;
    bool stopping = false;
    bool done = false;
};

ServerLog::ServerLog(int fd, size_t capacity)
    : m_shared(std::make_shared<Shared>(fd, capacity)), m_thread([shared = m_shared] { Write(*shared); })
{
}

ServerLog::~ServerLog()
{
    std::unique_lock<std::mutex> hold(m_shared->lock);
    m_shared->stopping = true;
    m_shared->wake.notify_one();
    const bool done =
        m_shared->ended.wait_for(hold, std::chrono::milliseconds(kGraceMs), [this] { return m_shared->done; });
    hold.unlock();
    // A writer blocked on a reader that does not read is left to the end of
    // the process, holding what it shares.
    if (done)
        m_thread.join();
    else
        m_thread.detach();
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
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_shared->waiting.size() + size > m_shared->capacity)
        {
            ++m_shared->dropped;
            return;
        }
        m_shared->waiting.append(line, size);
    }
    m_shared->wake.notify_one();
}

void ServerLog::Write(Shared &shared)
{
    // A reader gone makes a write fail (EPIPE) instead of ending the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;)
    {
        shared.wake.wait(hold, [&] { return shared.stopping || !shared.waiting.empty() || shared.dropped > 0; });
        std::string text;
        text.swap(shared.waiting);
        // The count of dropped lines follows the lines written before them.
        if (text.empty() && shared.dropped > 0)
        {
            text = "testserver: " + std::to_string(shared.dropped) +
                   " log lines dropped: the log was read too slowly\n";
            shared.dropped = 0;
        }
        if (text.empty())
            break; // stopping, with all written
        hold.unlock();
        WriteOut(shared.fd, text);
        hold.lock();
    }
    shared.done = true;
    shared.ended.notify_one();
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
