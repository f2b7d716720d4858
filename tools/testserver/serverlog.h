// serverlog.h - the test server's log, which never holds the server up: a
// line waits in a buffer of bounded size that a thread of the log's own
// writes out, and a line that does not fit is dropped and counted, the
// count told once the writer has caught up. A log read slowly (a pipe, a
// terminal) or not at all costs the server nothing but the lines, and one
// whose reader has gone (a closed pipe) takes them without a signal.
//
// RepeatLog bounds what one peer can make the server say: a line a peer can
// cause again and again is told once per player and turn, with the count of
// its repeats at the turn's end.
#ifndef TOOLS_TESTSERVER_SERVERLOG_H
#define TOOLS_TESTSERVER_SERVERLOG_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

class ServerLog
{
public:
    // Writes to the descriptor (standard error unless given) through a
    // duplicate of its own, holding at most `capacity` bytes waiting.
    explicit ServerLog(int fd = 2, size_t capacity = 64 * 1024);
    // Writes what waits, for a second at most: past that what is left goes
    // unwritten, so that a reader that is stopped or slow holds up nobody's
    // exit.
    ~ServerLog();
    ServerLog(const ServerLog &) = delete;
    ServerLog &operator=(const ServerLog &) = delete;

    // One line, formatted as by printf, "testserver: " before it and a line
    // break after it.
    void Say(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
    // What the log and its writing thread share; the thread's alone once the
    // log has stopped waiting for it.
    struct Shared;
    static void Write(Shared &shared);

    std::shared_ptr<Shared> m_shared;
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
