// netrun.h - the makings of a network match played by separate processes: the
// test server started as a program on an address of this test run's own
// (port 30000, where the title connects), one folder per client holding the
// game's data and its own server-address file, the lines each client
// writes, and the whole match run with a client or the server killed on the
// way if the plan says so.
#ifndef TESTS_GAME_NET_NETRUN_H
#define TESTS_GAME_NET_NETRUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "childprocess.h"

// A loopback address other test processes are unlikely to use: 127.77.x.y
// from the process id and a count of the addresses handed out before.
std::string RunAddress();

struct ServerSettings
{
    std::string address;
    uint32_t seed = 1;
    float matchLength = 3600.0f;
    float clockRate = 6.0f;
    int paceMs = 1000;
    int matchTurns = 0;
    bool noise = false;
    int graceMs = 5000;
    int owedMs = 20000;
    // More options for the program, as given.
    std::vector<std::string> arguments;
};

// Starts the test server program and waits until it listens; false (the
// program's output is in outputFile) when it does not within a few seconds.
bool StartServer(ChildProcess *server, const std::string &program, const ServerSettings &settings,
                 const std::string &folder, const std::string &outputFile);

// A client's folder: every entry of the data set linked, but for a Data
// folder of its own whose server-address file names the address.
bool MakeClientFolder(const std::string &folder, const std::string &dataSet, const std::string &address);

// The file's lines without their line breaks; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string &path);

// A match played by client processes through the test server program.
// Each client runs `client` (argv) in a folder of its own below `folder`,
// with PILOTUMBO_NET_CLIENT set to the match's number and PILOTUMBO_NET_PLAYERS
// to the number of clients, and writes one line per turn end to "turns.txt"
// in its folder (with a flooder, PILOTUMBO_NET_PLAYERS counts its place
// too). With a leaver, every client has PILOTUMBO_NET_MARKS set to
// `folder`, and the leaver PILOTUMBO_NET_LEAVER.
struct NetMatchPlan
{
    std::vector<std::string> client;
    std::string testServer;
    std::string dataSet;
    std::string folder;
    int clients = 4;
    // More NAME=value entries for every client.
    std::vector<std::string> environment;
    ServerSettings server;
    // A client that leaves the room before the match starts; -1: none. It
    // joins once the host has written "others" in `folder` (every other
    // client is in the room), and leaves once its room counts every client;
    // "left" is written in `folder` when it has exited, and the host starts
    // only then.
    int leaver = -1;
    // Killed (SIGKILL) once client 0 has written this many lines; -1: never.
    int killClientAfter = -1;
    int killedClient = 1;
    int killServerAfter = -1;
    // A flooding peer (NetFlooder) beside the clients, holding a place of
    // its own that the clients count.
    bool flooder = false;
    // Stopped (SIGSTOP) for stallMs every stallEveryMs from the start, and
    // then let go on (SIGCONT); -1: none.
    int stalledClient = -1;
    int stallEveryMs = 25000;
    int stallMs = 3000;
    // Every process is killed past this (the run then failed).
    int timeoutMs = 240000;
};

struct NetClientOutcome
{
    int exit = ChildProcess::STILL_RUNNING;
    std::vector<std::string> lines;
    std::string output; // where its output went
};

struct NetMatchOutcome
{
    bool serverStarted = false;
    bool timedOut = false;
    int stalls = 0;        // times the stalled client was stopped
    long flooded = 0;      // emoticons the flooder sent
    std::vector<NetClientOutcome> clients;
};

NetMatchOutcome RunNetMatch(const NetMatchPlan &plan);

#endif
