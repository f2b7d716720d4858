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
    static int handedOut = 0;
    const unsigned id = (unsigned)getpid() * 7u + (unsigned)handedOut++;
    char address[32];
    std::snprintf(address, sizeof address, "127.77.%u.%u", (id / 254u) % 256u, id % 254u + 1u);
    return address;
}

bool StartServer(ChildProcess *server, const std::string &program, const ServerSettings &settings,
                 const std::string &folder, const std::string &outputFile)
{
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
    for (int waited = 0; waited < 5000 && server->Running(); waited += 10)
    {
        for (const std::string &line : ReadLines(outputFile))
        {
            if (line.find("listening on") != std::string::npos)
            {
                return true;
            }
        }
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
    const fs::path set = fs::absolute(dataSet, error);
    if (error || !fs::create_directories(client / "Data", error))
    {
        return false;
    }
    // Everything linked; Data entry by entry, without the set's address file.
    std::vector<std::pair<fs::path, fs::path>> links;
    for (const fs::directory_entry &entry : fs::directory_iterator(set, error))
    {
        if (entry.path().filename() != "Data")
        {
            links.emplace_back(entry.path(), client / entry.path().filename());
        }
    }
    for (const fs::directory_entry &entry : fs::directory_iterator(set / "Data", error))
    {
        if (entry.path().filename() != "IPAddress.txt")
        {
            links.emplace_back(entry.path(), client / "Data" / entry.path().filename());
        }
    }
    for (const auto &link : links)
    {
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

NetMatchOutcome RunNetMatch(const NetMatchPlan &plan)
{
    NetMatchOutcome outcome;
    std::error_code error;
    fs::create_directories(plan.folder, error);
    // Another run may hold the address (the addresses of far apart process
    // ids can meet): then the next one.
    ChildProcess server;
    ServerSettings settings = plan.server;
    for (int attempt = 0; attempt < 4 && !outcome.serverStarted; ++attempt)
    {
        settings.address = attempt == 0 ? plan.server.address : RunAddress();
        outcome.serverStarted = StartServer(&server, plan.testServer, settings, plan.folder, plan.folder + "/server.txt");
    }
    if (!outcome.serverStarted)
    {
        return outcome;
    }
    std::vector<ChildProcess> clients(plan.clients);
    outcome.clients.resize(plan.clients);
    for (int k = 0; k < plan.clients; ++k)
    {
        const std::string folder = plan.folder + "/client" + std::to_string(k);
        outcome.clients[k].output = folder + "/output.txt";
        std::vector<std::string> environment = plan.environment;
        environment.push_back("PILOTUMBO_NET_CLIENT=" + std::to_string(plan.server.seed));
        environment.push_back("PILOTUMBO_NET_PLAYERS=" + std::to_string(plan.clients + (plan.flooder ? 1 : 0)));
        if (plan.leaver >= 0)
        {
            environment.push_back("PILOTUMBO_NET_MARKS=" + plan.folder);
        }
        if (k == plan.leaver)
        {
            environment.push_back("PILOTUMBO_NET_LEAVER=1");
        }
        if (!MakeClientFolder(folder, plan.dataSet, settings.address) ||
            !clients[k].Start(plan.client, folder, outcome.clients[k].output, environment))
        {
            return outcome;
        }
    }
    NetFlooder flooder;
    if (plan.flooder)
    {
        flooder.Start(settings.address, plan.clients + 1);
    }
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(plan.timeoutMs);
    auto nextStall = start + std::chrono::milliseconds(plan.stallEveryMs);
    bool running = true, left = false, stopped = false;
    while (running)
    {
        const auto now = std::chrono::steady_clock::now();
        if (plan.stalledClient >= 0 && !stopped && now >= nextStall)
        {
            clients[plan.stalledClient].Signal(SIGSTOP);
            stopped = true;
            ++outcome.stalls;
        }
        else if (stopped && now >= nextStall + std::chrono::milliseconds(plan.stallMs))
        {
            clients[plan.stalledClient].Signal(SIGCONT);
            stopped = false;
            nextStall += std::chrono::milliseconds(plan.stallEveryMs);
        }
        if (plan.leaver >= 0 && !left && clients[plan.leaver].Wait(0) != ChildProcess::STILL_RUNNING)
        {
            left = (bool)std::ofstream(plan.folder + "/left");
        }
        const size_t turns = ReadLines(plan.folder + "/client0/turns.txt").size();
        if (plan.killClientAfter >= 0 && (int)turns >= plan.killClientAfter)
        {
            clients[plan.killedClient].Signal(SIGKILL);
        }
        if (plan.killServerAfter >= 0 && (int)turns >= plan.killServerAfter)
        {
            server.Signal(SIGKILL);
        }
        running = false;
        for (int k = 0; k < plan.clients; ++k)
        {
            const int exit = clients[k].Wait(0);
            outcome.clients[k].exit = exit;
            running = running || exit == ChildProcess::STILL_RUNNING;
        }
        if (running && now >= deadline)
        {
            outcome.timedOut = true;
            for (ChildProcess &client : clients)
            {
                client.Signal(SIGKILL);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
