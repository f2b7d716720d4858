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
// - 307 and 313 go out in one write, so that both reach a client in one step.
// - 321 goes out only in the write of a 309, once the match clock has run out
//   or `matchTurns` turns have ended.
// - 320 goes out at the server's pace while a turn runs.
// - With `noise`, every write to a player in the match (from its 200 on)
//   starts with messages it must drop (DroppableMessages).
#ifndef TOOLS_TESTSERVER_TESTSERVER_H
#define TOOLS_TESTSERVER_TESTSERVER_H

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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
    struct Client
    {
        int fd = -1;
        int index = -1; // -1 until its 100
        std::vector<uint8_t> input;
        bool inMatch = false;
        bool sent200 = false;
        bool sent308 = false;
        std::vector<uint8_t> pendingThrow; // a 307 waiting for its 313
    };

    void Serve();
    void Accept();
    void Read(Client &client);
    // False when the frame breaks the protocol.
    bool Handle(Client &client, const Frame &frame);
    void Drop(Client &client);
    void Send(Client &client, const std::vector<uint8_t> &bytes);
    void SendToOthers(const Client &from, const std::vector<uint8_t> &bytes);
    void SendToAll(const std::vector<uint8_t> &bytes);
    void CheckAllReady();
    void CheckTurnEnd();
    std::vector<uint8_t> Wind(uint16_t id);
    int Draw();
    float WorldTime() const;
    void SendWorldTime();

    TestServerOptions m_options;
    int m_listener;
    int m_wake;     // write end of the pipe that wakes the server thread
    int m_wakeRead; // its read end, closed only after the thread has ended
    uint16_t m_port;
    std::thread m_thread;
    std::atomic<bool> m_running;
    std::vector<Client> m_clients;
    uint32_t m_random;
    int m_map;
    bool m_matchRunning;
    bool m_started201;
    int m_playerCount;
    int m_turn;
    int m_turnsEnded;
    bool m_thrown;
    bool m_departed[4];
    double m_clockStart;
    double m_lastWorldTime;
};

#endif
