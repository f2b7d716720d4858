// netrun.cpp - addresses, the server program, client folders and their
// output.
#include "netrun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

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
    const std::vector<std::string> argv = {program,
                                           "--address", settings.address,
                                           "--port", "30000",
                                           "--seed", std::to_string(settings.seed),
                                           "--match-length", std::to_string(settings.matchLength),
                                           "--clock-rate", std::to_string(settings.clockRate),
                                           "--pace", std::to_string(settings.paceMs),
                                           "--match-turns", std::to_string(settings.matchTurns),
                                           "--noise", settings.noise ? "1" : "0"};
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
    fs::create_directories(fs::path(folder) / "Data", error);
    if (error)
    {
        return false;
    }
    const fs::path set = fs::absolute(dataSet, error);
    for (const fs::directory_entry &entry : fs::directory_iterator(set, error))
    {
        const std::string name = entry.path().filename().string();
        if (name == "Data")
        {
            for (const fs::directory_entry &data : fs::directory_iterator(entry.path(), error))
            {
                if (data.path().filename() != "IPAddress.txt")
                {
                    fs::create_symlink(data.path(), fs::path(folder) / "Data" / data.path().filename(), error);
                }
            }
            continue;
        }
        fs::create_symlink(entry.path(), fs::path(folder) / name, error);
        if (error)
        {
            return false;
        }
    }
    if (error)
    {
        return false;
    }
    std::ofstream file(fs::path(folder) / "Data" / "IPAddress.txt");
    file << address << "\n";
    return (bool)file;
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
    ChildProcess server;
    outcome.serverStarted = StartServer(&server, plan.testServer, plan.server, plan.folder, plan.folder + "/server.txt");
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
        environment.push_back("PILOTUMBO_NET_PLAYERS=" + std::to_string(plan.clients));
        if (!MakeClientFolder(folder, plan.dataSet, plan.server.address) ||
            !clients[k].Start(plan.client, folder, outcome.clients[k].output, environment))
        {
            return outcome;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(plan.timeoutMs);
    bool running = true;
    while (running)
    {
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
        if (running && std::chrono::steady_clock::now() >= deadline)
        {
            outcome.timedOut = true;
            for (ChildProcess &client : clients)
            {
                client.Signal(SIGKILL);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int k = 0; k < plan.clients; ++k)
    {
        outcome.clients[k].lines = ReadLines(plan.folder + "/client" + std::to_string(k) + "/turns.txt");
    }
    server.Signal(SIGTERM);
    server.Wait(5000);
    return outcome;
}
