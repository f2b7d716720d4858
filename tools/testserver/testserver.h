// testserver.h - a game server for tests: it deals player indices in join
// order (at most four, none while a match runs), the random start, the map, the wind
// of every turn and the match clock, and relays each client's moves to the
// others only. It closes a client that breaks the protocol. Everything it
// draws comes from its own generator, started from a given value.
//
// Rules beyond plain relaying:
// - 101 goes to the joiner, 102 to the others; 110 and 120 count from index 0 only.
// - One 201 once every player of the match has sent 200; one 309 once every
//   connected player has sent 308. A departed player's turn ends with 311 in
//   the same write as the 309 that starts it, unless its throw went out.
// - Turn actions (298 to 306, 310, 312) are relayed only from the player
//   whose turn it is, until its throw or time-out.
// - 307 and 313 go out in one write, so that both reach a client in one step.
// - 321 goes out only in the write of a 309, once the match clock has run out
//   or `matchTurns` turns have ended.
// - 320 goes out at the server's pace while a turn runs.
// - With `noise`, every write to a player in the match (from its 200 on)
//   starts with messages it must drop (DroppableMessages).
//
// Surviving its clients:
// - Writes never wait: a client whose queue of unsent bytes would pass
//   `queueBytes` is closed, its place freed as when it leaves.
// - A connection that has not greeted within `joinMs`, or that leaves a
//   message unfinished for longer, is closed.
// - A turn that runs `graceMs` past its `turnMs` without the player's own
//   time-out or throw is ended with 311 for it; a player of a running match
//   silent for `silenceMs` is dropped as if it had left.
// - When a match ends (321 sent, or every player gone) its players keep their
//   connections but take no part in what follows, and the server deals
//   places for the next match, started from a new value of its generator.
#ifndef TOOLS_TESTSERVER_TESTSERVER_H
#define TOOLS_TESTSERVER_TESTSERVER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "connection.h"
#include "framing.h"

struct TestServerOptions
{
    std::string address = "127.0.0.1";
    uint16_t port = 30000; // 0: any free port
    uint32_t seed = 1;
    // World-clock units per second (the game counts 0.1 per step, 60 steps a second).
    float clockRate = 6.0f;
    float matchLength = 3600.0f;
    // Turns after which the match ends whatever the clock says; 0: no limit.
    // A match of so many turns ends alike in every run, however fast it goes.
    int matchTurns = 0;
    int worldTimeIntervalMs = 1000;
    bool noise = false;
    // The time a connection has to send its greeting, and to finish any
    // message it has begun.
    int joinMs = 5000;
    // A turn's own time (the game's 60 units at 0.1 per step, 60 steps a
    // second), and how long past it the server waits for the player's own
    // time-out before it ends the turn itself.
    int turnMs = 10000;
    int graceMs = 5000;
    // A player of a running match, or of an ended one still connected, that
    // sends nothing for this long is dropped.
    int silenceMs = 30000;
    // The most unsent bytes one client may have waiting.
    size_t queueBytes = 256 * 1024;
};

class TestServer
{
public:
    explicit TestServer(const TestServerOptions &options);
    ~TestServer();

    // Binds and listens, then serves on a thread of its own; false when the
    // address cannot be bound.
    bool Start();
    void Stop();
    uint16_t Port() const { return m_port; }

private:
    enum class Stage
    {
        Joining, // connected, not yet greeted
        Room,    // greeted, with a place, waiting for the match
        Match,   // a player of the running match
        Done     // a player of an ended match
    };

    struct Client
    {
        Client(int fd, size_t queueLimit, double now) : link(fd, queueLimit), connectedAt(now), lastHeard(now) {}

        Connection link;
        Stage stage = Stage::Joining;
        int index = -1; // from its 100
        double connectedAt;
        double lastHeard;
        bool behind = false; // its queue overflowed: it is closed once the message at hand is handled
        bool sent200 = false;
        bool sent308 = false;
        std::vector<uint8_t> pendingThrow; // a 307 waiting for its 313
    };

    // testserver.cpp: connections and time.
    static double Now(); // seconds of a steady clock
    void Serve();
    void Accept();
    void Read(Client &client);
    // Closes the client; a player of the running match departs from it.
    void Drop(Client &client);
    void DropThoseBehind();
    // Acts on every time limit that has passed; returns when the next one
    // falls due.
    double RunDue();
    void Send(Client &client, const std::vector<uint8_t> &bytes);
    void SendToOthers(const Client &from, const std::vector<uint8_t> &bytes);
    void SendToAll(const std::vector<uint8_t> &bytes);
    void SendWorldTime();
    float WorldTime() const;

    // testservermatch.cpp: the rules of the room and the match.
    // False when the frame breaks the protocol.
    bool Handle(Client &client, const Frame &frame);
    bool Greet(Client &client);
    bool HandleTurnAction(Client &client, const Frame &frame);
    void Depart(const Client &client);
    void CheckAllReady();
    void CheckTurnEnd();
    // Sends the wind that starts a turn, with the end of the match or the
    // time-out of a departed player's turn in the same write.
    void StartTurn(uint16_t windId, bool matchOver);
    void EndTurnForItsPlayer();
    void EndMatch();
    std::vector<uint8_t> Wind(uint16_t id);
    int Draw();

    TestServerOptions m_options;
    int m_listener;
    int m_wake;     // write end of the pipe that wakes the server thread
    int m_wakeRead; // its read end, closed only after the thread has ended
    uint16_t m_port;
    std::thread m_thread;
    std::atomic<bool> m_running;
    std::vector<Client> m_clients;
    uint32_t m_seed; // the running or next match's starting value
    uint32_t m_random;
    int m_map;
    bool m_matchRunning;
    bool m_started201;
    int m_playerCount;
    int m_turn;
    int m_turnsEnded;
    double m_turnStart;
    bool m_turnSettled; // the turn's throw or time-out went out
    bool m_departed[4];
    double m_clockStart;
    double m_lastWorldTime;
};

#endif
