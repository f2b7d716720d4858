// serverlog.h - the test server's log, which never holds the server up: a
// line waits in a buffer of bounded size that a thread of the log's own
// writes out, and a line that does not fit is dropped and counted, the
// count told once the writer has caught up. A log read slowly (a pipe, a
// terminal) or not at all costs the server nothing but the lines.
//
// RepeatLog bounds what one peer can make the server say: a line a peer can
// cause again and again is told once per player and turn, with the count of
// its repeats at the turn's end.
#ifndef TOOLS_TESTSERVER_SERVERLOG_H
#define TOOLS_TESTSERVER_SERVERLOG_H

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class ServerLog
{
public:
    // Writes to the descriptor (standard error unless given), holding at
    // most `capacity` bytes waiting.
    explicit ServerLog(int fd = 2, size_t capacity = 64 * 1024);
    // Writes what waits while the descriptor takes it, then stops.
    ~ServerLog();
    ServerLog(const ServerLog &) = delete;
    ServerLog &operator=(const ServerLog &) = delete;

    // One line, formatted as by printf, "testserver: " before it and a line
    // break after it.
    void Say(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
    void Write();
    // Writes the text, waiting for the descriptor at most `patienceMs` at a
    // time; false when it gave up.
    bool WriteOut(const std::string &text, int patienceMs);

    int m_fd;
    size_t m_capacity;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_waiting;
    long m_dropped;
    bool m_stopping;
    std::thread m_thread;
};

class RepeatLog
{
public:
    explicit RepeatLog(ServerLog *log) : m_log(log) {}

    // Player `player` did `what` (a fixed text, one per kind of line, such as
    // "threw without aiming: ignored"): told at once the first time in the
    // turn, counted after that.
    void Note(int player, const char *what);
    // Tells the repeats of the turn, and starts counting anew.
    void EndTurn();

private:
    ServerLog *m_log;
    // Keyed by the text's address: each kind of line has a text of its own.
    std::map<std::pair<int, const char *>, long> m_repeats;
};

#endif
