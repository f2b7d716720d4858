// netrun.cpp - addresses, the server program, client folders, their output,
// and a whole match of client processes with the kills a plan asks for.
#include "netrun.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "netflooder.h"

namespace fs = std::filesystem;

std::string RunAddress()
{
    // The counter lives for the whole process, so each call gets a new id and two runs in one test
    // program get different addresses.
    static int handedOut = 0;
    const unsigned id = (unsigned)getpid() * 7u + (unsigned)handedOut++;
    char address[32];
    // id is pid times 7 plus the call count. The third part is (id / 254) % 256 and the fourth is
    // id % 254 + 1, which is always 1 to 254. For example, pid 1000's first call gives id 7000, so
    // parts 27 and 143.
    std::snprintf(address, sizeof address, "127.77.%u.%u", (id / 254u) % 256u, id % 254u + 1u);
    return address;
}

bool StartServer(ChildProcess *server, const std::string &program, const ServerSettings &settings,
                 const std::string &folder, const std::string &outputFile)
{
    // Every setting goes as a flag and its value. The port is fixed at 30000, the port the
    // flooder's RawClient also uses. settings.arguments are appended after all of them.
    std::vector<std::string> argv = {program,
                                     "--address", settings.address,
                                     "--port", "30000",
                                     "--seed", std::to_string(settings.seed),
                                     "--match-length", std::to_string(settings.matchLength),
                                     "--clock-rate", std::to_string(settings.clockRate),
                                     "--pace", std::to_string(settings.paceMs),
                                     "--match-turns", std::to_string(settings.matchTurns),
                                     "--noise", settings.noise ? "1" : "0",
                                     "--grace-ms", std::to_string(settings.graceMs),
                                     "--owed-ms", std::to_string(settings.owedMs)};
    argv.insert(argv.end(), settings.arguments.begin(), settings.arguments.end());
    if (!server->Start(argv, folder, outputFile))
    {
        return false;
    }
    // Polls for about 5 s in 10 ms steps, rereading the whole output file each time. The server
    // counts as started only once a line holds "listening on". An exit before that, or no such
    // line in time, returns false.
    for (int waited = 0; waited < 5000 && server->Running(); waited += 10)
    {
        for (const std::string &line : ReadLines(outputFile))
        {
            if (line.find("listening on") != std::string::npos)
            {
                return true;
            }
        }
        // Wait(10) doubles as the 10 ms pause between polls.
        if (server->Wait(10) != ChildProcess::STILL_RUNNING)
        {
            return false;
        }
    }
    return false;
}

bool MakeClientFolder(const std::string &folder, const std::string &dataSet, const std::string &address)
{
    std::error_code error;
    const fs::path client(folder);
    // Made absolute because a symlink's relative target would resolve from the client folder, not
    // from here.
    const fs::path set = fs::absolute(dataSet, error);
    // create_directories returns false when Data already exists, so a folder of the same name left
    // from an earlier run fails here.
    if (error || !fs::create_directories(client / "Data", error))
    {
        return false;
    }
    // Everything linked; Data entry by entry, without the set's address file.
    std::vector<std::pair<fs::path, fs::path>> links;
    // Everything at the set's top level except Data is linked whole.
    for (const fs::directory_entry &entry : fs::directory_iterator(set, error))
    {
        if (entry.path().filename() != "Data")
        {
            links.emplace_back(entry.path(), client / entry.path().filename());
        }
    }
    // Data is linked entry by entry, leaving out IPAddress.txt, which is written fresh below with
    // this run's address.
    for (const fs::directory_entry &entry : fs::directory_iterator(set / "Data", error))
    {
        if (entry.path().filename() != "IPAddress.txt")
        {
            links.emplace_back(entry.path(), client / "Data" / entry.path().filename());
        }
    }
    for (const auto &link : links)
    {
        // An error from either listing or from an earlier link stops before the next link. The
        // last link's error is caught by the return.
        if (error)
        {
            return false;
        }
        fs::create_symlink(link.first, link.second, error);
    }
    std::ofstream file(client / "Data" / "IPAddress.txt");
    file << address << "\n";
    return !error && (bool)file;
}

// A missing file gives no lines, which Kill reads as zero turns ended.
std::vector<std::string> ReadLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

namespace
{
using Clock = std::chrono::steady_clock;

// The server program on the plan's address; when another run holds it (the
// addresses of far apart process ids can meet), on the next one.
bool StartPlanServer(const NetMatchPlan &plan, ChildProcess *server, ServerSettings *settings)
{
    // Up to four tries: the plan's address first, then fresh ones from RunAddress. settings keeps
    // the address that worked, which RunNetMatch hands to the clients.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        settings->address = attempt == 0 ? plan.server.address : RunAddress();
        if (StartServer(server, plan.testServer, *settings, plan.folder, plan.folder + "/server.txt"))
        {
            return true;
        }
    }
    return false;
}

// Every client in a folder of its own, with the environment the plan gives it.
bool StartClients(const NetMatchPlan &plan, const std::string &address, std::vector<ChildProcess> *clients,
                  NetMatchOutcome *outcome)
{
    for (int k = 0; k < plan.clients; ++k)
    {
        const std::string folder = plan.folder + "/client" + std::to_string(k);
        outcome->clients[k].output = folder + "/output.txt";
        std::vector<std::string> environment = plan.environment;
        environment.push_back("PILOTUMBO_NET_CLIENT=" + std::to_string(plan.server.seed));
        // The flooder counts as one more place, as in the flooder's own places.
        environment.push_back("PILOTUMBO_NET_PLAYERS=" + std::to_string(plan.clients + (plan.flooder ? 1 : 0)));
        // Every client gets the marks folder when there is a leaver. The host writes "others"
        // there and waits for "left".
        if (plan.leaver >= 0)
        {
            environment.push_back("PILOTUMBO_NET_MARKS=" + plan.folder);
        }
        if (k == plan.leaver)
        {
            environment.push_back("PILOTUMBO_NET_LEAVER=1");
        }
        if (!MakeClientFolder(folder, plan.dataSet, address) ||
            !(*clients)[k].Start(plan.client, folder, outcome->clients[k].output, environment))
        {
            return false;
        }
    }
    return true;
}

// The match as it runs: the stalled client stopped and let go on the plan's
// rhythm, the leaver's exit marked, the kills the plan asks for once client
// 0 has ended so many turns, and every client killed past the time limit.
class MatchWatch
{
public:
    // The first stall falls one stallEveryMs after the watch is made.
    MatchWatch(const NetMatchPlan &plan, ChildProcess *server, std::vector<ChildProcess> *clients,
               NetMatchOutcome *outcome)
        : m_plan(plan), m_server(server), m_clients(*clients), m_outcome(outcome), m_start(Clock::now()),
          m_nextStall(m_start + std::chrono::milliseconds(plan.stallEveryMs))
    {
    }

    // Until every client has ended.
    void Run()
    {
        // Every 20 ms the steps run in this order. Clients killed for time are seen as exited by a
        // later CheckExits, which ends the loop.
        for (bool running = true; running; std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        {
            const Clock::time_point now = Clock::now();
            Stall(now);
            MarkLeaver();
            Kill();
            running = CheckExits();
            // Past the time limit, every client gets SIGKILL each round until all have exited, and
            // timedOut tells the tests.
            if (running && now >= m_start + std::chrono::milliseconds(m_plan.timeoutMs))
            {
                m_outcome->timedOut = true;
                for (ChildProcess &client : m_clients)
                {
                    client.Signal(SIGKILL);
                }
            }
        }
    }

private:
    void Stall(Clock::time_point now)
    {
        if (m_plan.stalledClient < 0)
        {
            return;
        }
        // With 25000 and 3000, the client is stopped from 25 to 28 s, then from 50 to 53 s. Each
        // next stall counts from the previous stall's start, not from its end.
        if (!m_stopped && now >= m_nextStall)
        {
            m_clients[m_plan.stalledClient].Signal(SIGSTOP);
            m_stopped = true;
            ++m_outcome->stalls;
        }
        else if (m_stopped && now >= m_nextStall + std::chrono::milliseconds(m_plan.stallMs))
        {
            m_clients[m_plan.stalledClient].Signal(SIGCONT);
            m_stopped = false;
            m_nextStall += std::chrono::milliseconds(m_plan.stallEveryMs);
        }
    }

    void MarkLeaver()
    {
        // Wait(0) polls without blocking. Once the leaver has exited, "left" is written, and
        // m_left records whether the file opened, so it is written only once if that succeeds.
        if (m_plan.leaver >= 0 && !m_left && m_clients[m_plan.leaver].Wait(0) != ChildProcess::STILL_RUNNING)
        {
            m_left = (bool)std::ofstream(m_plan.folder + "/left");
        }
    }

    void Kill()
    {
        // Client 0's turn lines are recounted every round. Once the count is reached, the same
        // kill is sent again each round.
        const int turns = (int)ReadLines(m_plan.folder + "/client0/turns.txt").size();
        if (m_plan.killClientAfter >= 0 && turns >= m_plan.killClientAfter)
        {
            m_clients[m_plan.killedClient].Signal(SIGKILL);
        }
        if (m_plan.killServerAfter >= 0 && turns >= m_plan.killServerAfter)
        {
            m_server->Signal(SIGKILL);
        }
    }

    // Whether a client still runs; every client's exit so far is noted.
    bool CheckExits()
    {
        bool running = false;
        // Each client's exit is overwritten every round, STILL_RUNNING included, so the outcome
        // holds the last value seen.
        for (int k = 0; k < m_plan.clients; ++k)
        {
            const int exit = m_clients[k].Wait(0);
            m_outcome->clients[k].exit = exit;
            running = running || exit == ChildProcess::STILL_RUNNING;
        }
        return running;
    }

    // The plan and clients are held by reference, so the watch must not outlive them. RunNetMatch
    // uses it only as a temporary.
    const NetMatchPlan &m_plan;
    ChildProcess *m_server;
    std::vector<ChildProcess> &m_clients;
    NetMatchOutcome *m_outcome;
    const Clock::time_point m_start;
    Clock::time_point m_nextStall;
    bool m_stopped = false;
    bool m_left = false;
};
} // namespace

// The order is: server, clients, then flooder; the watch runs until every client ends. The flooder
// stops after that, the turn lines are read, and the server gets SIGTERM and up to 5 s to exit.
NetMatchOutcome RunNetMatch(const NetMatchPlan &plan)
{
    NetMatchOutcome outcome;
    std::error_code error;
    fs::create_directories(plan.folder, error);
    ChildProcess server;
    ServerSettings settings = plan.server;
    outcome.serverStarted = StartPlanServer(plan, &server, &settings);
    if (!outcome.serverStarted)
    {
        return outcome;
    }
    std::vector<ChildProcess> clients(plan.clients);
    outcome.clients.resize(plan.clients);
    if (!StartClients(plan, settings.address, &clients, &outcome))
    {
        return outcome;
    }
    NetFlooder flooder;
    if (plan.flooder)
    {
        // clients + 1 places, matching the PILOTUMBO_NET_PLAYERS each client was given.
        flooder.Start(settings.address, plan.clients + 1);
    }
    MatchWatch(plan, &server, &clients, &outcome).Run();
    // Stop is called even without a flooder. With no thread started it only clears the flag, and
    // Sent stays 0.
    flooder.Stop();
    outcome.flooded = flooder.Sent();
    for (int k = 0; k < plan.clients; ++k)
    {
        outcome.clients[k].lines = ReadLines(plan.folder + "/client" + std::to_string(k) + "/turns.txt");
    }
    server.Signal(SIGTERM);
    server.Wait(5000);
    return outcome;
}
