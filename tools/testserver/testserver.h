// testserver.h - a game server for tests: it deals player indices in greeting
// order (at most four, none while a match runs), the random start, the map, the wind
// of every turn and the match clock, and relays each client's moves to the
// others only. It closes a client that breaks the protocol. Everything it
// draws comes from its own generator, started from a given value.
//
// Rules beyond plain relaying:
// - A place is taken by a greeting (100), the lowest free one. 101 goes to
//   the joiner, with a 102 for every place above its own that the room was
//   told of; the others hear 102 only of a place new to the room, once.
// - 110 and 120 count from index 0 only. The match is played with every place
//   the room was told of; a place left before the start is a departed player.
// - One 201 once every player of the match has sent 200; one 309 once every
//   connected player has sent 308. A departed player's turn ends with 311 in
//   the same write as the 309 that starts it, unless its throw went out.
// - Turn actions (298 to 306, 310, 312) are relayed only from the player
//   whose turn it is, until its throw or time-out. A stand or aim (298, 304)
//   counts only at a place where that player can stand (its side of the
//   board, corner to corner) within the walk its turn allows from where it
//   began the turn (Whereabouts), and a throw only when its 306 and 312 pass
//   the games' own checks and follow an aim (305) that went out in the turn:
//   the games play a throw only into an aim. Any other is ignored.
// - 307 and 313 go out in one write, so that both reach a client in one step.
// - 331 names the player of the connection its 330 came from.
// - Walks, stands, aims and emoticons are relayed within each sender's
//   `relayBytesPerSecond` and `relayMessagesPerSecond`; the rest is not
//   relayed. The turn's first aim at a sound place always goes out, whatever
//   the sender's walks have spent: the games' throw follows it.
//   Walks, stands and emoticons are not sent to a client that is lagging
//   (`laggingMs`): what its turns depend on keeps its place, and reaches a
//   slow link whatever the others send.
// - 321 goes out only in the write of a 309, once the match clock has run out
//   or `matchTurns` turns have ended.
// - 320 goes out at the server's pace while a turn runs.
// - With `noise`, every write to a player in the match (from its 200 on)
//   starts with messages it must drop (DroppableMessages).
//
// Surviving its clients:
// - Its log never holds it up (ServerLog), and what a player makes it log
//   again and again is told once per player and turn (RepeatLog).
// - Writes never wait: a client whose queue of unsent bytes would pass
//   `queueBytes` is closed, its place freed as when it leaves.
// - At most `joiningPerAddress` connections from one address wait to greet,
//   that address's oldest closed for a newer one, so that a flood of
//   connections from one address closes its own; at most
//   `joiningConnections` from all addresses, the oldest of the address with
//   the most closed for a newer one. One that has not greeted within
//   `joinMs`, or that leaves a message unfinished for longer, is closed.
// - A turn that runs `graceMs` past its `turnMs` without the player's own
//   time-out or throw is ended with 311 for it.
// - A player owes its 200 within `owedMs` of the 121, and its 308 within
//   `owedMs` of the turn's end: its time-out (310 or 311), `turnMs` +
//   `graceMs` from the turn's start without a throw, or `flightMs` after the
//   throw (the longest throw, flight and decision in a slow game). A player
//   late with its 200 is dropped as if it had left, unless nobody has sent
//   it: then the match is over. A player late with its 308 is out of the
//   match, which plays on without it, and keeps its connection as an ended
//   match's players do; unless nobody has sent it: then the games have
//   ended the match (a whole row ends it without a 308): it is over, and a
//   309 with 321 ends it in any game that still waits. Nobody is dropped
//   for being quiet otherwise.
// - When a match ends (EndMatch: 321 sent, every player gone, or the games'
//   end) its players, like those out of it, take no part in what follows,
//   and the server deals places for the next match, started from a new
//   value of its generator.
//   They keep their connections for EndedSeconds, long enough for the
//   slowest game to reach the score screen, which reads nothing; then they
//   are closed.
// - When it runs out of descriptors it stops taking connections, says so
//   once, and serves those it has; it takes newcomers again once one of
//   them closes, or a second later.
#ifndef TOOLS_TESTSERVER_TESTSERVER_H
#define TOOLS_TESTSERVER_TESTSERVER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "connection.h"
#include "framing.h"
#include "relaybudget.h"
#include "rules/whereabouts.h"
#include "serverlog.h"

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
    // How long a player has to send the 200 or 308 it owes.
    int owedMs = 20000;
    // How long after a throw its turn ends, for the 308s: the longest throw
    // (power 100 straight up) takes 745 steps from its relay to the turn
    // end, 12.4 s at the game's 60 steps a second; with `owedMs` a game has
    // a minute, enough at 12.5 steps a second.
    int flightMs = 40000;
    // The most unsent bytes one client may have waiting.
    size_t queueBytes = 256 * 1024;
    // The most connections waiting to greet, from all addresses and from one.
    int joiningConnections = 16;
    int joiningPerAddress = 4;
    // The bytes and the messages of walks, stands, aims and emoticons one
    // player may make the server relay a second (one second's worth at once):
    // a game on its own turn sends some 720 bytes in 60 messages. At 200
    // messages a second, the 4,000 received messages a game keeps for them
    // last a game that stops reading 20 seconds with one such sender, over 6
    // with three.
    double relayBytesPerSecond = 32 * 1024;
    int relayMessagesPerSecond = 200;
    // How long what waits for a client may have waited (in the server's
    // queue, the kernel's, or on the way) before the client is lagging: then
    // the walks, stands and emoticons of others are not sent to it, so that
    // what its turns depend on reaches it in time.
    int laggingMs = 1000;
};

// The steps a game plays from the longest throw's relay to its turn end
// (sent as its 308), and from the end of a match (321) to its score screen.
constexpr int kLongestTurnEndSteps = 745;
constexpr int kScoreScreenSteps = 501;

// How long the players of an ended match keep their connections: until the
// slowest game the owed times allow (the longest turn end within `flightMs`
// + `owedMs`) has reached its score screen, which reads nothing. A
// connection lost before that would take it to the title instead. A game
// that hears of the end late by its link's delay heard the throws late too,
// and so runs that much faster to send its 308s in time.
double EndedSeconds(const TestServerOptions &options);

class TestServer
{
public:
    explicit TestServer(const TestServerOptions &options);
    ~TestServer();

    // Binds and listens, then serves on a thread of its own; false when it
    // cannot listen, with the system's reason in `why` when given.
    bool Start(std::string *why = nullptr);
    void Stop();
    uint16_t Port() const { return m_port; }

private:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    enum class Stage
    {
        Joining, // connected, not yet greeted
        Room,    // greeted, with a place, waiting for the match
        Match,   // a player of the running match
        Done     // a player of an ended match
    };

    struct Client
    {
        Client(int fd, uint32_t from, size_t queueLimit, double byteRate, double messageRate, double now)
            : link(fd, queueLimit), address(from), connectedAt(now), relays(byteRate, messageRate, now)
        {
        }

        Connection link;
        uint32_t address; // the peer's IPv4 address
        Stage stage = Stage::Joining;
        int index = -1; // from its 100
        double connectedAt;
        double endedAt = kNever; // when its match ended
        RelayBudget relays;
        bool behind = false; // its queue overflowed: it is closed once the message at hand is handled
        bool sent200 = false;
        bool sent308 = false;
        std::vector<uint8_t> pendingThrow; // a 307 waiting for its 313
        Whereabouts whereabouts;           // where the others know it stands
    };

    // testserver.cpp: connections and time.
    static double Now(); // seconds of a steady clock
    void Serve();
    void Accept();
    // Closes the connections of ended matches whose time has come; returns
    // when the next one falls due.
    double CloseEnded();
    void Read(Client &client);
    // Closes the client; a player of the running match departs from it.
    void Drop(Client &client);
    // The player departs from the running match and is done with it, its
    // connection kept like an ended match's players'.
    void TakeOutOfMatch(Client &client);
    void DropThoseBehind();
    void Send(Client &client, const std::vector<uint8_t> &bytes);
    // Sends the others the bytes; a cosmetic message (a walk, stand or
    // emoticon) not to those lagging.
    void SendToOthers(const Client &from, const std::vector<uint8_t> &bytes, bool cosmetic = false);
    bool IsLagging(Client &client, double now);
    // Sends the others the frame, when the sender's relay budget covers it;
    // false when it went to nobody.
    bool RelayWithinBudget(Client &from, const std::vector<uint8_t> &frame);
    void SendToAll(const std::vector<uint8_t> &bytes);
    void SendWorldTime();
    float WorldTime() const;

    // testserverdue.cpp: the time limits. Acts on every one that has passed;
    // returns when the next one falls due.
    double RunDue();
    // The players of the match whose flag `sent` is clear, with the number
    // of those whose flag is set.
    std::vector<Client *> LatePlayers(bool Client::*sent, size_t *sentCount);
    // Drops the players that have not sent their 200, or ends the match
    // when nobody has.
    void DropThoseLateToStart();
    // Takes the players that have not sent their 308 out of the match, or
    // ends the match when nobody has.
    void TakeOutThoseLateToEndTurn();

    // testserverroom.cpp: places, the host's map and start.
    // Makes room for a new connection from the address; false when it is
    // refused.
    bool AdmitConnection(uint32_t address);
    bool Greet(Client &client);
    void ChooseMap(const Client &client, int map);
    void StartMatch(const Client &client);
    // A player left the room.
    void LeaveRoom();

    // testservermatch.cpp: the rules of the match.
    // False when the frame breaks the protocol.
    bool Handle(Client &client, const Frame &frame);
    // The turn player's moves: each relayed where the games would follow it.
    void HandleTurnAction(Client &client, const Frame &frame);
    // A stand or aim (298, 304), taken only where the player can stand and
    // its turn's walk reaches.
    void TakePlace(Client &client, const Frame &frame);
    // A throw (306), held until its creature (312) relays both.
    void TakeThrow(Client &client, const Frame &frame);
    void TakeCreature(Client &client, const Frame &frame);
    void Depart(const Client &client);
    void CheckAllReady();
    void CheckTurnEnd();
    // Sends the wind that starts a turn, with the end of the match or the
    // time-out of a departed player's turn in the same write.
    void StartTurn(uint16_t windId, bool matchOver);
    void EndTurnForItsPlayer();
    // The turn's end comes at `at` (from it on, every player owes its 308).
    void TurnEnds(double at);
    // The match is over for the server: its players are done with it
    // (Stage::Done), and the next match takes places.
    void EndMatch();
    std::vector<uint8_t> Wind(uint16_t id);
    int Draw();

    TestServerOptions m_options;
    ServerLog m_log;
    RepeatLog m_repeats; // a turn's refusals, and its relays not sent to those lagging
    int m_listener;
    int m_wake;     // write end of the pipe that wakes the server thread
    int m_wakeRead; // its read end, closed only after the thread has ended
    uint16_t m_port;
    std::thread m_thread;
    std::atomic<bool> m_running;
    std::vector<Client> m_clients;
    double m_acceptAgainAt; // while descriptors are short, when accepting is tried again
    bool m_toldShort;       // the shortage was told, and newcomers have waited since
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
    bool m_aimBegun;    // the turn player's aim (305) went out this turn
    bool m_departed[4];
    int m_placesTold; // places 0 to this one less, told of in the room
    double m_readyBy; // when every 200 is owed
    double m_turnEnd; // the running turn's end, when it has come
    double m_clockStart;
    double m_lastWorldTime;
};

#endif
